// A fake package that requires the fake package FAKEPKG (found beside it, not linked to it).
#include "FakeUnits.h"

namespace {
FAKE_UNIT(FakeDep);
System::PackageUnitEntry Entries[] = {FakeDepEntry};
System::PackageInfoTable Table = {1, Entries};
}  // namespace

extern "C" FAKE_API void Initialize() {
  PackageLoad(&Table);
}
extern "C" FAKE_API void Finalize() {
  PackageUnload(&Table);
}
