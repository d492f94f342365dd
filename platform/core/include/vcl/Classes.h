// The Classes unit: persistent objects, components with owners and names, string lists, the
// class registry, the component palette registry and components in text form.
#pragma once

#include <vector>

#include "vcl/Callable.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

namespace Classes {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;
using namespace Sysutils;
using namespace Typinfo;

VCL_DECLARE_EXCEPTION(EFilerError, Sysutils::Exception);
VCL_DECLARE_EXCEPTION(EReadError, EFilerError);
VCL_DECLARE_EXCEPTION(EWriteError, EFilerError);
VCL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
VCL_DECLARE_EXCEPTION(EComponentError, Sysutils::Exception);
VCL_DECLARE_EXCEPTION(EStringListError, Sysutils::Exception);
VCL_DECLARE_EXCEPTION(EListError, Sysutils::Exception);

typedef System::TMetaClass* TPersistentClass;
typedef System::TMetaClass* TComponentClass;

typedef System::TCallable<void(System::TObject* Sender)> TNotifyEvent;

// An object that can be assigned from another of its kind and whose published properties can be
// stored in a text form.
class VCL_API TPersistent : public System::TObject {
  VCL_DECLARE_CLASS(TPersistent)
 public:
  TPersistent() noexcept = default;
  // Copies Source into this object; raises EConvertError when the classes do not match.
  virtual void Assign(const TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest) const;
};

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups
};

class VCL_API TComponentState {
 public:
  bool Contains(TComponentStateItem Item) const noexcept { return (FBits >> Item) & 1u; }
  void Include(TComponentStateItem Item) noexcept { FBits |= 1u << Item; }
  void Exclude(TComponentStateItem Item) noexcept { FBits &= ~(1u << Item); }
  bool Empty() const noexcept { return FBits == 0; }

 private:
  unsigned FBits = 0;
};

// A component is owned by another component (or by nobody) and frees the components it owns,
// the last one first, when it is destroyed. Names are identifiers, unique among the owner's
// components regardless of case; the empty name is allowed.
class VCL_API TComponent : public TPersistent {
  VCL_DECLARE_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* GetOwner() const noexcept { return FOwner; }
  const AnsiString& GetName() const noexcept { return FName; }
  virtual void SetName(const AnsiString& NewName);
  int GetTag() const noexcept { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  int GetComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  TComponent* GetComponent(int Index) const;
  int GetComponentIndex() const;
  TComponent* FindComponent(const AnsiString& AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  // Parent links of the text form: a component nested inside another in a stored form is owned
  // by the form's root and told its enclosing component through SetParentComponent (a field
  // nested in a dataset joins that dataset). GetChildren lists what a stored form nests inside
  // this component when Root is written; by default the root lists the components it owns that
  // have no parent, and any other component lists nothing.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value);
  virtual void GetChildren(std::vector<TComponent*>& Children, const TComponent* Root) const;

  const TComponentState& GetComponentState() const noexcept { return FComponentState; }
  // Loading protocol used by the text-form reader: Loading() before the properties are applied,
  // Loaded() once the whole tree is read.
  void Loading() { FComponentState.Include(csLoading); }
  virtual void Loaded();
  void SetDesigning(bool Value);

 protected:
  // Called on an owner when a component it owns is inserted or about to be removed.
  enum TOperation { opInsert, opRemove };
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  TComponentState FComponentState;

 private:
  TComponent* FOwner = nullptr;
  AnsiString FName;
  int FTag = 0;
  std::vector<TComponent*> FComponents;
};

// An ordered list of 8-bit lines.
class VCL_API TStrings : public TPersistent {
  VCL_DECLARE_CLASS(TStrings)
 public:
  virtual int Count() const = 0;
  virtual AnsiString Get(int Index) const = 0;
  virtual void Put(int Index, const AnsiString& S) = 0;
  virtual void Insert(int Index, const AnsiString& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  int Add(const AnsiString& S);
  int IndexOf(const AnsiString& S) const;
  void AddStrings(const TStrings* Strings);

  // The lines joined, each followed by a line break; setting it splits at CR, LF or CR LF.
  AnsiString GetText() const;
  void SetText(const AnsiString& Value);
  void Assign(const TPersistent* Source) override;

  void BeginUpdate();
  void EndUpdate();

 protected:
  // Called after every change, unless inside BeginUpdate/EndUpdate (then once at the end).
  virtual void Changed() {}
  int UpdateCount() const noexcept { return FUpdateCount; }

 private:
  int FUpdateCount = 0;
};

class VCL_API TStringList : public TStrings {
  VCL_DECLARE_CLASS(TStringList)
 public:
  TStringList() = default;

  int Count() const override { return static_cast<int>(FItems.size()); }
  AnsiString Get(int Index) const override;
  void Put(int Index, const AnsiString& S) override;
  void Insert(int Index, const AnsiString& S) override;
  void Delete(int Index) override;
  void Clear() override;

  TNotifyEvent OnChange;

 protected:
  void Changed() override;

 private:
  void CheckIndex(int Index, int Limit) const;
  std::vector<AnsiString> FItems;
};

// Class registry: classes that a stored form may name. Registering a class registers its
// ancestors; registering the same class again does nothing; another class under a registered
// name raises EFilerError. Look-ups ignore case.
VCL_API void RegisterClass(TPersistentClass AClass);
VCL_API void RegisterClasses(TPersistentClass const* AClasses, int AClasses_Size);
VCL_API void UnRegisterClass(TPersistentClass AClass);
VCL_API TPersistentClass GetClass(const AnsiString& ClassName);
VCL_API TPersistentClass FindClass(const AnsiString& ClassName);  // EClassNotFound when unknown
// Every registered class, in no particular order (a host uses it to drop a module's classes).
VCL_API std::vector<TPersistentClass> GetRegisteredClasses();

// Component palette registry: ComponentClasses_Size is the highest index of the array, as in the
// framework. Pages are created on first use.
VCL_API void RegisterComponents(const AnsiString& Page, TComponentClass const* ComponentClasses,
                                int ComponentClasses_Size);
VCL_API void RegisterNoIcon(TComponentClass const* ComponentClasses, int ComponentClasses_Size);
// Forgets every registered class, palette button and no-icon entry whose class lives in Module;
// pages left empty disappear. The package loader calls it before a package is unloaded.
VCL_API void UnRegisterModuleClasses(Windows::HMODULE Module);

// Components in text form:
//
//   object Query1: TQuery
//     SQL.Strings = (
//       'select 1')
//     object Query1ID: TIntegerField
//       FieldName = 'ID'
//     end
//   end
//
// ReadComponentText builds the tree the text describes. Each class is found with FindClass and
// built with its virtual constructor; the root is owned by Owner (or by the caller when Owner is
// null) and every nested object by the root, as a form owns everything on it. Each component is
// in the loading state while it is read: its name is set, its properties are applied through
// their writers in file order, its nested objects are read, and then it is told its enclosing
// object with SetParentComponent. Once the whole tree is read, Loaded() is called on every
// component in reading order. Malformed text, an unknown property or a bad value raises
// EReadError, an unregistered class EClassNotFound, both naming the line ("Line 3: ..."); an
// exception raised by a writer, a constructor or Loaded() reaches the caller unchanged. On any
// error everything created so far is freed. Objects nested more than 64 deep are refused.
VCL_API TComponent* ReadComponentText(const AnsiString& Text, TComponent* Owner);

// Writes Root and the components its GetChildren lists (recursively) in text form: published
// properties in declaration order, leaving out read-only ones, ordinals equal to their declared
// default, empty strings and lists, and zero floats. Strings keep their 8-bit bytes inside quotes
// and write control characters as #nnn; strings longer than 64 characters are split into pieces
// joined with '+'. EWriteError for what a reader could not build again: a null root, a
// non-finite float, an enumeration or set value without a name, nesting deeper than 64 levels.
VCL_API AnsiString WriteComponentText(const TComponent* Root);

}  // namespace Classes

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Classes;
#endif
