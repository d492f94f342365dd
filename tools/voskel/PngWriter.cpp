// PNG output. The simplified API reports errors in the image structure instead of through
// longjmp, so no C++ object is ever skipped over.
#include "PngWriter.h"

#include <png.h>

#include <cstring>

#include "Console.h"

namespace cli {

void WritePng(const Dsgnintf::TRgbaImage& Image, const std::string& Path) {
  if (Image.Width <= 0 || Image.Height <= 0 ||
      Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 4)
    throw Failure("cannot write " + Path + ": the picture is empty or damaged");
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(Image.Width);
  png.height = static_cast<png_uint_32>(Image.Height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, Path.c_str(), 0, Image.Pixels.data(), 0, nullptr)) {
    const std::string reason = png.message;
    png_image_free(&png);
    throw Failure("cannot write " + Path + ": " + reason);
  }
  png_image_free(&png);
}

}  // namespace cli
