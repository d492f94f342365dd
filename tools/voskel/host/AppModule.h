// The application module: the part of voskel that is linked with the package, as an
// application built with run-time packages is. The program loads it only for the application
// commands, so that the palette command meets the package the way a design environment does,
// loading it itself.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Loads the module found next to the program and runs Command there.
int RunApplicationCommand(const std::string& Command, const std::vector<std::string>& Args);

}  // namespace cli
