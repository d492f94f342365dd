/*
 * Replaces a raw data resource in a module file and maps a module for reading only; a failed
 * replacement throws, while a failed mapping comes back as null for the caller to check.
 */
#if defined(_WIN32)
#include <windows.h>

#include <stdexcept>

#include "ModuleFiles.h"

namespace voskel_test {

void ReplaceRcData(const std::string& Path, const char* Name,
                   const std::vector<std::uint8_t>& Data) {
  HANDLE update = BeginUpdateResourceA(Path.c_str(), FALSE);
  if (!update) throw std::runtime_error("BeginUpdateResource failed for " + Path);
  // A null pointer would delete the resource instead of making it empty.
  static std::uint8_t none = 0;
  void* bytes = Data.empty() ? &none : const_cast<std::uint8_t*>(Data.data());
  const bool replaced =
      UpdateResourceA(update, RT_RCDATA, Name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), bytes,
                      static_cast<DWORD>(Data.size()));
  // EndUpdateResourceA stands first so that it runs on both outcomes and closes the handle; its
  // true argument discards the pending change.
  if (!EndUpdateResourceA(update, !replaced) || !replaced)
    throw std::runtime_error(std::string("Cannot replace resource ") + Name + " in " + Path);
}

void* LoadAsData(const std::string& Path) {
  return LoadLibraryExA(Path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

void ReleaseModule(void* Module) {
  FreeLibrary(static_cast<HMODULE>(Module));
}

}  // namespace voskel_test

#endif  // _WIN32
