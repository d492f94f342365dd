// The system's text for a Windows error code (GetLastError), as one line without the final stop.
#pragma once

#include <string>

namespace cli {

std::string WindowsErrorText(unsigned long Code);

}  // namespace cli
