// Palette bitmaps and icon images decoded from arbitrary bytes: pixels of the stated size or
// EInvalidGraphic, and never a read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vcl/DsgnIntf.h"

namespace {

void Check(const Dsgnintf::TRgbaImage& Image) {
  if (Image.Width <= 0 || Image.Height <= 0 ||
      Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 4)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  for (bool clear : {false, true}) {
    try {
      Check(Dsgnintf::DecodeBitmap(Data, Size, clear));
    } catch (const Dsgnintf::EInvalidGraphic&) {
    }
  }
  try {
    Check(Dsgnintf::DecodeIconImage(Data, Size));
  } catch (const Dsgnintf::EInvalidGraphic&) {
  }
  return 0;
}
