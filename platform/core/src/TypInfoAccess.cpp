// Run-time access to published properties through their descriptions, with kind checks so a
// wrong call raises instead of calling an empty function object.
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

namespace Typinfo {

namespace {

// Picks one function object out of the description by member pointer. The reference returned
// points into PropInfo, so it lives no longer than the description. What only completes the
// message, as in "Property Width has no ordinal writer".
template <class F>
const F& Accessor(const TPropInfo* PropInfo, const F TPropInfo::*Member, const char* What) {
  if (!PropInfo) throw EPropertyError("No property given");
  const F& f = PropInfo->*Member;
  if (!f) throw EPropertyError("Property " + PropInfo->Name + " has no " + What);
  return f;
}

System::TObject& Object(System::TObject* Instance) {
  if (!Instance) throw EPropertyError("No object given");
  return *Instance;
}

// The const overload lets the readers pass their object on without casting constness away.
const System::TObject& Object(const System::TObject* Instance) {
  if (!Instance) throw EPropertyError("No object given");
  return *Instance;
}

}  // namespace

// A null class or an unknown name gives null instead of raising, so this can be used to test
// whether a property exists. Handing that null to a reader or writer below raises EPropertyError.
const TPropInfo* GetPropInfo(const System::TMetaClass* AClass, const AnsiString& PropName) {
  return AClass ? AClass->FindProperty(PropName) : nullptr;
}

const TPropInfo* GetPropInfo(const System::TObject* Instance, const AnsiString& PropName) {
  return Instance ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

std::int64_t GetOrdProp(const System::TObject* Instance, const TPropInfo* PropInfo) {
  return Accessor(PropInfo, &TPropInfo::GetOrd, "ordinal reader")(Object(Instance));
}

void SetOrdProp(System::TObject* Instance, const TPropInfo* PropInfo, std::int64_t Value) {
  // Fetched before the range check because this call also rules out a null PropInfo, which the
  // next lines dereference.
  const auto& set = Accessor(PropInfo, &TPropInfo::SetOrd, "ordinal writer");
  // Outside the type's range the conversion to the property's type would be undefined.
  if (Value < PropInfo->MinValue || Value > PropInfo->MaxValue)
    throw EPropertyError("Value " + Sysutils::IntToStr(Value) + " is out of range for property " +
                         PropInfo->Name);
  set(Object(Instance), Value);
}

AnsiString GetStrProp(const System::TObject* Instance, const TPropInfo* PropInfo) {
  return Accessor(PropInfo, &TPropInfo::GetStr, "string reader")(Object(Instance));
}

void SetStrProp(System::TObject* Instance, const TPropInfo* PropInfo, const AnsiString& Value) {
  Accessor(PropInfo, &TPropInfo::SetStr, "string writer")(Object(Instance), Value);
}

double GetFloatProp(const System::TObject* Instance, const TPropInfo* PropInfo) {
  return Accessor(PropInfo, &TPropInfo::GetFloat, "float reader")(Object(Instance));
}

void SetFloatProp(System::TObject* Instance, const TPropInfo* PropInfo, double Value) {
  Accessor(PropInfo, &TPropInfo::SetFloat, "float writer")(Object(Instance), Value);
}

System::TObject* GetObjectProp(const System::TObject* Instance, const TPropInfo* PropInfo) {
  return Accessor(PropInfo, &TPropInfo::GetObject, "object reader")(Object(Instance));
}

// Value is an index into EnumNames, counted from zero. The test for a negative value has to come
// before the cast, which would turn -1 into a huge index. A property without names gives an empty
// string for every value.
AnsiString GetEnumName(const TPropInfo* PropInfo, int Value) {
  if (!PropInfo || Value < 0 || static_cast<std::size_t>(Value) >= PropInfo->EnumNames.size())
    return AnsiString();
  return PropInfo->EnumNames[static_cast<std::size_t>(Value)];
}

// The inverse of GetEnumName, ignoring case: the first matching position is returned, and -1 means
// no match or no property.
int GetEnumValue(const TPropInfo* PropInfo, const AnsiString& Name) {
  if (!PropInfo) return -1;
  for (std::size_t i = 0; i < PropInfo->EnumNames.size(); ++i)
    if (Sysutils::SameText(PropInfo->EnumNames[i], Name)) return static_cast<int>(i);
  return -1;
}

}  // namespace Typinfo
