// Module files for the loader tests on Windows, made and read with the system's own calls
// (ModuleFilesWindows.cpp keeps <windows.h> away from the framework's headers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voskel_test {

// Replaces the language-neutral RCDATA resource Name of the module file at Path with Data, as a
// resource compiler would have written it; throws std::runtime_error when it cannot.
void ReplaceRcData(const std::string& Path, const char* Name,
                   const std::vector<std::uint8_t>& Data);
// The module at Path mapped as data: its resources can be read and none of its code runs. Null
// when it cannot be mapped.
void* LoadAsData(const std::string& Path);
void ReleaseModule(void* Module);

}  // namespace voskel_test
