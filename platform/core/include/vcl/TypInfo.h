// The TypInfo unit: run-time class information. Each framework class has one TMetaClass that
// names it, links to its parent, constructs components virtually and lists the published
// properties with their type, reader, writer and declared default.
//
// A class declares itself with VCL_DECLARE_CLASS inside its body and describes its published
// properties in its source file:
//
//   class TMyField : public TBCDField {
//     VCL_DECLARE_CLASS(TMyField)
//    public:
//     explicit TMyField(TComponent* AOwner);
//     void SetScale(unsigned int Value);
//    private:
//     unsigned int FScale;
//   };
//
//   VCL_IMPLEMENT_CLASS(TMyField, TBCDField) {
//     d.Property("Scale", &TMyField::FScale, &TMyField::SetScale, 2u);
//   }
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "vcl/Callable.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"

namespace Typinfo {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;
using namespace Sysutils;

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant
};

// One published property. Ordinal kinds (integers, enumerations, Boolean) travel as int64 through
// GetOrd/SetOrd, floats as double, strings as AnsiString; a class-typed property hands out the
// object it owns through GetObject (its own published properties are streamed as "Prop.Sub").
struct VCL_API TPropInfo {
  AnsiString Name;
  TTypeKind Kind = tkUnknown;
  AnsiString TypeName;  // "Integer", "Cardinal", "Boolean", "AnsiString", an enum or class name
  std::int64_t MinValue = 0;  // ordinals: the range of the type
  std::int64_t MaxValue = 0;
  std::vector<AnsiString> EnumNames;  // tkEnumeration, in value order (Boolean: False, True)
  bool HasDefault = false;            // ordinals only, as in the framework
  std::int64_t Default = 0;
  System::TMetaClass* ObjectClass = nullptr;  // tkClass

  System::TCallable<std::int64_t(const System::TObject&)> GetOrd;
  System::TCallable<void(System::TObject&, std::int64_t)> SetOrd;
  System::TCallable<double(const System::TObject&)> GetFloat;
  System::TCallable<void(System::TObject&, double)> SetFloat;
  System::TCallable<AnsiString(const System::TObject&)> GetStr;
  System::TCallable<void(System::TObject&, const AnsiString&)> SetStr;
  System::TCallable<System::TObject*(const System::TObject&)> GetObject;

  bool IsReadOnly() const { return !SetOrd && !SetFloat && !SetStr; }
};

}  // namespace Typinfo

namespace System {

class VCL_API TMetaClass {
 public:
  typedef Classes::TComponent* (*TCreateProc)(Classes::TComponent* AOwner);

  TMetaClass(const char* Name, TMetaClass* Parent, TCreateProc Create);
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;

  const AnsiString& ClassName() const noexcept { return FName; }
  TMetaClass* ClassParent() const noexcept { return FParent; }
  bool InheritsFrom(const TMetaClass* Ancestor) const noexcept;

  // The virtual constructor: builds an object of this class owned by AOwner. Raises
  // EClassNotFound-style Exception for a class that cannot be constructed (abstract, or not a
  // component).
  bool CanCreate() const noexcept { return FCreate != nullptr; }
  Classes::TComponent* Create(Classes::TComponent* AOwner) const;

  // Published properties: the parent's first, then this class's own in declaration order; a
  // property redeclared under the same name (case-insensitive) hides the inherited one.
  const std::vector<const Typinfo::TPropInfo*>& Properties() const;
  const Typinfo::TPropInfo* FindProperty(const AnsiString& Name) const;

  void AddProperty(Typinfo::TPropInfo Info);

 private:
  AnsiString FName;
  TMetaClass* FParent;
  TCreateProc FCreate;
  std::vector<std::unique_ptr<Typinfo::TPropInfo>> FOwn;
  mutable std::vector<const Typinfo::TPropInfo*> FAll;
  mutable bool FAllBuilt = false;
};

}  // namespace System

namespace Typinfo {

namespace detail {

template <class T>
System::TMetaClass::TCreateProc CreateProcOf() {
  if constexpr (std::is_abstract_v<T> || !std::is_constructible_v<T, Classes::TComponent*>) {
    return nullptr;
  } else {
    return [](Classes::TComponent* AOwner) -> Classes::TComponent* { return new T(AOwner); };
  }
}

template <class V>
void DescribeOrdinal(TPropInfo& info) {
  if constexpr (std::is_same_v<V, bool>) {
    info.Kind = tkEnumeration;
    info.TypeName = "Boolean";
    info.MinValue = 0;
    info.MaxValue = 1;
    info.EnumNames = {"False", "True"};
  } else if constexpr (std::is_enum_v<V>) {
    info.Kind = tkEnumeration;
  } else {
    static_assert(std::is_integral_v<V> && sizeof(V) <= 4, "published integers are 32-bit");
    info.Kind = tkInteger;
    info.TypeName = std::is_signed_v<V> ? "Integer" : "Cardinal";
    // The bounds of an integer of at most 32 bits, in 64 bits (<limits> costs every includer).
    constexpr int bits = 8 * sizeof(V) - (std::is_signed_v<V> ? 1 : 0);
    info.MinValue = std::is_signed_v<V> ? -(std::int64_t{1} << bits) : 0;
    info.MaxValue = (std::int64_t{1} << bits) - 1;
  }
}

template <class V>
constexpr bool IsOrdinal = std::is_integral_v<V> || std::is_enum_v<V>;

}  // namespace detail

// Collects the published properties of class T while its metaclass is built. The reader is a
// data member or a const getter; the writer is a member function taking the value (by value or
// const reference), or absent for a read-only property.
template <class T>
class TClassDescription {
 public:
  explicit TClassDescription(System::TMetaClass& Meta) : FMeta(Meta) {}

  template <class R, class W>
  TClassDescription& Property(const char* Name, R Read, W Write) {
    static_assert(!std::is_enum_v<std::decay_t<decltype(Get(std::declval<const T&>(), Read))>>,
                  "describe an enumeration with EnumProperty");
    TPropInfo info = Make(Name, Read, Write);
    FMeta.AddProperty(std::move(info));
    return *this;
  }

  // An ordinal property with a declared default: a stored form leaves it out at that value.
  template <class R, class W, class D>
  TClassDescription& Property(const char* Name, R Read, W Write, D Default) {
    static_assert(!std::is_enum_v<std::decay_t<decltype(Get(std::declval<const T&>(), Read))>>,
                  "describe an enumeration with EnumProperty");
    TPropInfo info = Make(Name, Read, Write);
    info.HasDefault = true;
    info.Default = static_cast<std::int64_t>(Default);
    FMeta.AddProperty(std::move(info));
    return *this;
  }

  // An enumerated property: Names are the identifiers of the values 0, 1, 2, ...
  template <class R, class W, class E>
  TClassDescription& EnumProperty(const char* Name, const char* TypeName, R Read, W Write,
                                  std::initializer_list<const char*> Names, E Default) {
    TPropInfo info = Make(Name, Read, Write);
    info.TypeName = TypeName;
    info.MinValue = 0;
    info.MaxValue = static_cast<std::int64_t>(Names.size()) - 1;
    for (const char* n : Names) info.EnumNames.emplace_back(n);
    info.HasDefault = true;
    info.Default = static_cast<std::int64_t>(Default);
    FMeta.AddProperty(std::move(info));
    return *this;
  }

  // A set property held as a bit mask: bit i stands for Names[i] (at most 32 elements).
  template <class R, class W, class D>
  TClassDescription& SetProperty(const char* Name, const char* TypeName, R Read, W Write,
                                 std::initializer_list<const char*> Names, D Default) {
    if (Names.size() > 32) throw Sysutils::Exception("A set has at most 32 elements");
    TPropInfo info = Make(Name, Read, Write);
    info.Kind = tkSet;
    info.TypeName = TypeName;
    info.MinValue = 0;
    info.MaxValue = static_cast<std::int64_t>((std::uint64_t{1} << Names.size()) - 1);
    for (const char* n : Names) info.EnumNames.emplace_back(n);
    info.HasDefault = true;
    info.Default = static_cast<std::int64_t>(Default);
    FMeta.AddProperty(std::move(info));
    return *this;
  }

  // A property whose value is an object that T owns (for example a TStrings); the object's own
  // published properties are read and written in its place.
  template <class O>
  TClassDescription& ObjectProperty(const char* Name, O* (T::*Getter)() const) {
    TPropInfo info;
    info.Name = Name;
    info.Kind = tkClass;
    info.ObjectClass = O::StaticClass();
    info.TypeName = info.ObjectClass->ClassName();
    info.GetObject = [Getter](const System::TObject& o) -> System::TObject* {
      return (static_cast<const T&>(o).*Getter)();
    };
    FMeta.AddProperty(std::move(info));
    return *this;
  }

 private:
  template <class R, class W>
  TPropInfo Make(const char* Name, R Read, W Write) {
    using V = std::decay_t<decltype(Get(std::declval<const T&>(), Read))>;
    TPropInfo info;
    info.Name = Name;
    if constexpr (detail::IsOrdinal<V>) {
      detail::DescribeOrdinal<V>(info);
      info.GetOrd = [Read](const System::TObject& o) {
        return static_cast<std::int64_t>(Get(static_cast<const T&>(o), Read));
      };
      if constexpr (!std::is_same_v<W, std::nullptr_t>) {
        info.SetOrd = [Write](System::TObject& o, std::int64_t v) {
          (static_cast<T&>(o).*Write)(static_cast<V>(v));
        };
      }
    } else if constexpr (std::is_floating_point_v<V>) {
      info.Kind = tkFloat;
      info.TypeName = "Double";
      info.GetFloat = [Read](const System::TObject& o) {
        return static_cast<double>(Get(static_cast<const T&>(o), Read));
      };
      if constexpr (!std::is_same_v<W, std::nullptr_t>) {
        info.SetFloat = [Write](System::TObject& o, double v) {
          (static_cast<T&>(o).*Write)(static_cast<V>(v));
        };
      }
    } else {
      static_assert(std::is_same_v<V, AnsiString>, "unsupported published property type");
      info.Kind = tkLString;
      info.TypeName = "AnsiString";
      info.GetStr = [Read](const System::TObject& o) {
        return Get(static_cast<const T&>(o), Read);
      };
      if constexpr (!std::is_same_v<W, std::nullptr_t>) {
        info.SetStr = [Write](System::TObject& o, const AnsiString& v) {
          (static_cast<T&>(o).*Write)(v);
        };
      }
    }
    return info;
  }

  template <class V, class C>
  static const V& Get(const T& obj, V C::*field) {
    return obj.*field;
  }
  template <class V, class C>
  static V Get(const T& obj, V (C::*getter)() const) {
    return (obj.*getter)();
  }

  System::TMetaClass& FMeta;
};

}  // namespace Typinfo

namespace Typinfo {

VCL_DECLARE_EXCEPTION(EPropertyError, Sysutils::Exception);

// Run-time access to published properties by description. The getters and setters raise
// EPropertyError when the property is of another kind or has no writer; SetOrdProp also when the
// value is outside the property's range.
VCL_API const TPropInfo* GetPropInfo(const System::TMetaClass* AClass, const AnsiString& PropName);
VCL_API const TPropInfo* GetPropInfo(const System::TObject* Instance, const AnsiString& PropName);
VCL_API std::int64_t GetOrdProp(const System::TObject* Instance, const TPropInfo* PropInfo);
VCL_API void SetOrdProp(System::TObject* Instance, const TPropInfo* PropInfo, std::int64_t Value);
VCL_API AnsiString GetStrProp(const System::TObject* Instance, const TPropInfo* PropInfo);
VCL_API void SetStrProp(System::TObject* Instance, const TPropInfo* PropInfo,
                        const AnsiString& Value);
VCL_API double GetFloatProp(const System::TObject* Instance, const TPropInfo* PropInfo);
VCL_API void SetFloatProp(System::TObject* Instance, const TPropInfo* PropInfo, double Value);
VCL_API System::TObject* GetObjectProp(const System::TObject* Instance, const TPropInfo* PropInfo);

// Names of enumeration values and set elements: the name of Value, or "" outside the type;
// the value of Name (case-insensitive), or -1 when the type has no such name.
VCL_API AnsiString GetEnumName(const TPropInfo* PropInfo, int Value);
VCL_API int GetEnumValue(const TPropInfo* PropInfo, const AnsiString& Name);

}  // namespace Typinfo

// Inside a class body: declares the metaclass accessors. Leaves the access at private.
#define VCL_DECLARE_CLASS(T)                         \
 public:                                             \
  static ::System::TMetaClass* StaticClass();        \
  ::System::TMetaClass* ClassType() const override { \
    return T::StaticClass();                         \
  }                                                  \
                                                     \
 private:                                            \
  friend class ::Typinfo::TClassDescription<T>;      \
  static void DescribeClass(::Typinfo::TClassDescription<T>& d);

// In the class's source file, followed by the body that describes the published properties.
#define VCL_IMPLEMENT_CLASS(T, Parent)                                      \
  ::System::TMetaClass* T::StaticClass() {                                  \
    static ::System::TMetaClass meta(#T, Parent::StaticClass(),             \
                                     ::Typinfo::detail::CreateProcOf<T>()); \
    static const bool described = [] {                                      \
      ::Typinfo::TClassDescription<T> d(meta);                              \
      DescribeClass(d);                                                     \
      return true;                                                          \
    }();                                                                    \
    (void)described;                                                        \
    return &meta;                                                           \
  }                                                                         \
  void T::DescribeClass([[maybe_unused]] ::Typinfo::TClassDescription<T>& d)

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Typinfo;
#endif
