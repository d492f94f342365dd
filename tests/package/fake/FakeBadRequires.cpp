// A fake package that requires a package no one has built.
#include "FakeUnits.h"

extern "C" FAKE_API void Initialize() {}
extern "C" FAKE_API void Finalize() {}
