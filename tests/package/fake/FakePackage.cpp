// A fake package for the loader tests: three traced units, a component for "Data Access" with a
// palette bitmap, and a class registered without a button.
#include "FakeUnits.h"
#include "vcl/Classes.h"

class TFakeDbQuery : public TComponent {
  VCL_DECLARE_CLASS(TFakeDbQuery)
 public:
  explicit TFakeDbQuery(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TFakeDbQuery, TComponent) {}

class TFakeDbField : public TComponent {
  VCL_DECLARE_CLASS(TFakeDbField)
 public:
  explicit TFakeDbField(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TFakeDbField, TComponent) {}

namespace Fakequery {
FAKE_API void Register() {
  TComponentClass classes[] = {TFakeDbQuery::StaticClass()};
  RegisterComponents("Data Access", classes, 0);
}
}  // namespace Fakequery

namespace Fakefield {
FAKE_API void Register() {
  RegisterClass(TFakeDbField::StaticClass());
  TComponentClass classes[] = {TFakeDbField::StaticClass()};
  RegisterNoIcon(classes, 0);
}
}  // namespace Fakefield

namespace {
FAKE_UNIT(FakePkg);
FAKE_UNIT(FakeQuery);
FAKE_UNIT(FakeField);
System::PackageUnitEntry Entries[] = {FakePkgEntry, FakeQueryEntry, FakeFieldEntry};
System::PackageInfoTable Table = {3, Entries};
}  // namespace

extern "C" FAKE_API void Initialize() {
  PackageLoad(&Table);
}
extern "C" FAKE_API void Finalize() {
  PackageUnload(&Table);
}
