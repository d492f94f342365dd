// Fixes the locale settings that texts read to the US defaults for the life of the object, and
// restores them afterwards.
#pragma once

#include "vcl/SysUtils.h"

namespace voskel::test {

class UsLocale {
 public:
  UsLocale() : FSaved(Sysutils::TFormatSettings::Current()) {
    Sysutils::TFormatSettings().MakeCurrent();
  }
  ~UsLocale() { FSaved.MakeCurrent(); }
  UsLocale(const UsLocale&) = delete;
  UsLocale& operator=(const UsLocale&) = delete;

 private:
  Sysutils::TFormatSettings FSaved;
};

}  // namespace voskel::test
