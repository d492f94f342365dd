// The component palette's state, shared by the Classes registration routines that fill it and the
// design-host routines that list it. Internal to vcl35.
#pragma once

#include <mutex>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Windows.h"

namespace Classes {
namespace detail {

struct TButtonEntry {
  TComponentClass ComponentClass;
  Windows::HMODULE Module;
  Windows::HRSRC Bitmap;
};

struct TPageEntry {
  AnsiString Name;
  std::vector<TButtonEntry> Buttons;
};

struct TNoIconEntry {
  TComponentClass ComponentClass;
  Windows::HMODULE Module;
};

struct TPalette {
  // Recursive: a Register procedure may call into the palette while a host lists it.
  std::recursive_mutex Lock;
  std::vector<TPageEntry> Pages;
  std::vector<TNoIconEntry> NoIcon;
};

TPalette& Palette();

}  // namespace detail
}  // namespace Classes
