// Writing a decoded picture as a PNG file: 8-bit RGBA, compressed with zlib.
#pragma once

#include <string>

#include "vcl/DsgnIntf.h"

namespace cli {

// Image (RGBA rows from the top) as the bytes of a PNG file; Failure naming Path when the picture
// is empty or damaged.
std::string EncodePng(const Dsgnintf::TRgbaImage& Image, const std::string& Path);

// Writes Image to Path through ReplaceFileContents; Failure with the reason when it cannot.
void WritePng(const Dsgnintf::TRgbaImage& Image, const std::string& Path);

}  // namespace cli
