// The system's module services as the program uses them: the file of the running program, and a
// private module loaded to call one of its entry points. SystemModules.cpp (dlopen) and
// SystemModulesWindows.cpp (LoadLibrary).
#pragma once

#include <string>

namespace cli {

// The running program's own file; empty when the system does not say.
std::string ProgramFile();

// Loads the module at Path for good (it stays until the program exits) and returns the address
// of its exported Symbol, or null when it has none; Failure "cannot load PATH: reason" when the
// module does not load.
void* LoadModuleSymbol(const std::string& Path, const char* Symbol);

}  // namespace cli
