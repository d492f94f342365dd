// Where the program finds the modules it loads: next to itself, in ../lib as the build tree and
// a /usr/local style install lay them out, or in the install's library directory.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The directory of the running program, without a trailing slash.
std::string ProgramDirectory();

// The file names of the package module and of the application module (under the library
// directory), as this system names them.
std::vector<std::string> PackageFileNames();
std::string ApplicationModuleName();

// The first existing file among FileNames in the library directories; Failure saying where it
// looked (What names the module: "the package", ...) when none exists.
std::string FindLibrary(const std::vector<std::string>& FileNames, const std::string& What);

}  // namespace cli
