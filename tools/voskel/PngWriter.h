// Writing a decoded picture as a PNG file, through libpng's simplified API.
#pragma once

#include <string>

#include "vcl/DsgnIntf.h"

namespace cli {

// Writes Image (RGBA rows from the top) to Path; Failure with libpng's message when it cannot.
void WritePng(const Dsgnintf::TRgbaImage& Image, const std::string& Path);

}  // namespace cli
