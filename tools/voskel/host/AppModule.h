// The application module: the part of voskel that is linked with the package, as an
// application built with run-time packages is. The program loads it only for the application
// commands, so that the palette command meets the package the way a design environment does,
// loading it itself.
#pragma once

#include <string>
#include <vector>

// The module's one entry point: runs Command with its arguments and returns the exit code. Its
// name carries the version of this interface, so a program and a module that do not belong
// together fail to load instead of misbehaving.
#define VOSKEL_APPLICATION_ENTRY "VoskelApplicationMain1"
typedef int (*VoskelApplicationEntry)(const char* Command, int Argc, const char* const* Argv);

namespace cli {

// Loads the module found next to the program and runs Command there.
int RunApplicationCommand(const std::string& Command, const std::vector<std::string>& Args);

}  // namespace cli
