// What the fake package modules share: their units leave a trace of their start and stop in the
// environment (it outlives the unloaded module), and a unit named in FAKE_PACKAGE_FAIL refuses to
// start.
#pragma once

#include <cstdlib>
#include <string>

#include "../../PosixCompat.h"
#include "vcl/SysUtils.h"

#define FAKE_API __attribute__((visibility("default")))

namespace fake {

inline void Trace(const std::string& Event) {
  const char* old = std::getenv("FAKE_PACKAGE_TRACE");
  std::string trace = old ? old : "";
  trace += Event + " ";
  setenv("FAKE_PACKAGE_TRACE", trace.c_str(), 1);
}

inline void StartUnit(const char* Unit) {
  const char* fail = std::getenv("FAKE_PACKAGE_FAIL");
  if (fail && std::string(fail) == Unit)
    throw Sysutils::Exception(std::string(Unit) + " cannot start");
  Trace(std::string("+") + Unit);
}

inline void StopUnit(const char* Unit) {
  Trace(std::string("-") + Unit);
}

}  // namespace fake

// A unit of the start-up table: FAKE_UNIT(Name) gives Name##Entry.
#define FAKE_UNIT(Name)     \
  void Name##Init() {       \
    fake::StartUnit(#Name); \
  }                         \
  void Name##FInit() {      \
    fake::StopUnit(#Name);  \
  }                         \
  const System::PackageUnitEntry Name##Entry = {Name##Init, Name##FInit}
