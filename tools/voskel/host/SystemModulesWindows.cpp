// The program's file from GetModuleFileName; modules through LoadLibrary with their whole path.
// The standard search finds the module's dependencies (the package, the platform) beside the
// program, where they are installed; an altered search path would look beside the module only.
#if defined(_WIN32)
#include <windows.h>

#include <vector>

#include "Console.h"
#include "SystemModules.h"
#include "WindowsErrorText.h"

namespace cli {

std::string ProgramFile() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    if (buffer.size() >= 32768) return std::string();  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

void* LoadModuleSymbol(const std::string& Path, const char* Symbol) {
  HMODULE module = LoadLibraryA(Path.c_str());
  if (!module) throw Failure("cannot load " + Path + ": " + WindowsErrorText(GetLastError()));
  return reinterpret_cast<void*>(GetProcAddress(module, Symbol));
}

}  // namespace cli

#endif  // _WIN32
