// Writing a whole file in place of another, safely: the bytes go to a fresh file of a temporary
// name beside the target, which then takes the target's name. A reader never sees half a file,
// and no link at the target is followed. The system's own calls are behind this interface
// (FileReplacement.cpp for POSIX systems, FileReplacementWindows.cpp).
#pragma once

#include <string>

namespace cli {

// Writes Bytes as the file Path. A regular file there is replaced; anything else (a symbolic
// link, a directory) is refused. Failure "cannot write PATH: reason" when it cannot; then no
// temporary file is left behind and the target is unchanged.
void ReplaceFileContents(const std::string& Path, const std::string& Bytes);

}  // namespace cli
