// The metaclass: class identity, inheritance, the virtual constructor and published properties.
#include "vcl/TypInfo.h"

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace System {

TMetaClass::TMetaClass(const char* Name, TMetaClass* Parent, TCreateProc Create)
    : FName(Name), FParent(Parent), FCreate(Create) {}

// A class counts as its own ancestor. A null Ancestor gives false, because the walk stops before
// null is ever compared.
bool TMetaClass::InheritsFrom(const TMetaClass* Ancestor) const noexcept {
  for (const TMetaClass* c = this; c; c = c->FParent)
    if (c == Ancestor) return true;
  return false;
}

Classes::TComponent* TMetaClass::Create(Classes::TComponent* AOwner) const {
  if (!FCreate) throw Sysutils::Exception("Cannot create an instance of class " + FName);
  return FCreate(AOwner);
}

// The merged list is built on first use, ancestors first. A property that redeclares an inherited
// one, ignoring case, replaces it and moves to the end: inherited A, B with own "a" gives B, a.
const std::vector<const Typinfo::TPropInfo*>& TMetaClass::Properties() const {
  if (!FAllBuilt) {
    std::vector<const Typinfo::TPropInfo*> all;
    if (FParent) all = FParent->Properties();
    for (const auto& own : FOwn) {
      for (auto it = all.begin(); it != all.end(); ++it) {
        if (Sysutils::SameText((*it)->Name, own->Name)) {
          all.erase(it);
          break;
        }
      }
      // The list holds plain pointers into FOwn; each description has its own allocation, so
      // growth of that vector does not move it.
      all.push_back(own.get());
    }
    FAll = std::move(all);
    FAllBuilt = true;
  }
  return FAll;
}

const Typinfo::TPropInfo* TMetaClass::FindProperty(const AnsiString& Name) const {
  for (const Typinfo::TPropInfo* p : Properties())
    if (Sysutils::SameText(p->Name, Name)) return p;
  return nullptr;
}

void TMetaClass::AddProperty(Typinfo::TPropInfo Info) {
  FOwn.push_back(std::make_unique<Typinfo::TPropInfo>(std::move(Info)));
  // The next call to Properties merges again and so picks up the addition.
  FAllBuilt = false;
}

}  // namespace System
