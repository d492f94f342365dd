// A module with package information but without the package entry points.
#include "FakeUnits.h"

extern "C" FAKE_API int FakeNoEntryPointsMarker() {
  return 1;
}
