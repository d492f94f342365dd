// A module whose package information the test sets at will, to show that damaged information is
// refused. Its resource table is written by hand instead of by the generator.
#include <vector>

#include "FakeUnits.h"
#include "vcl/Windows.h"

namespace {
std::vector<Windows::BYTE> info;
Windows::TResourceEntry entries[] = {{nullptr, 10, "PACKAGEINFO", 0, 0, nullptr, 0}};
}  // namespace

VCL_MODULE_RESOURCES = {Windows::VclResourceSignature, 1, entries};

extern "C" FAKE_API void SetPackageInfo(const unsigned char* Data, unsigned Size) {
  info.assign(Data, Data + Size);
  entries[0].Data = info.data();
  entries[0].Size = Size;
}

extern "C" FAKE_API void Initialize() {}
extern "C" FAKE_API void Finalize() {}
