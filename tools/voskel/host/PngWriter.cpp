// PNG output: the signature, then IHDR, one IDAT holding the zlib stream of the rows (each led by
// filter type 0) and IEND, every chunk with its CRC. zlib does the compression and the CRC, so
// the one writer serves every system the program builds for.
#include "PngWriter.h"

#include <zlib.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Console.h"
#include "FileReplacement.h"
#include "SystemLibrary.h"

namespace cli {

namespace {

// zlib, loaded by the first picture written rather than with the program, which no other
// command needs; Windows links it.
#define CLI_ZLIB_FUNCTIONS(X) X(crc32) X(compressBound) X(compress2) X(zError)

struct TZlib {
#define CLI_ZLIB_POINTER(Name) decltype(&::Name) Name = nullptr;
  CLI_ZLIB_FUNCTIONS(CLI_ZLIB_POINTER)
#undef CLI_ZLIB_POINTER
};

const TZlib& Zlib() {
  static const TZlib lib = [] {
    TZlib loaded;
#if defined(_WIN32)
#define CLI_ZLIB_RESOLVE(Name) loaded.Name = &::Name;
#else
    void* library = LoadSystemLibrary(CLI_ZLIB_SONAME, "writing a PNG picture");
#define CLI_ZLIB_RESOLVE(Name) \
  loaded.Name =                \
      reinterpret_cast<decltype(&::Name)>(SystemLibrarySymbol(library, CLI_ZLIB_SONAME, #Name));
#endif
    CLI_ZLIB_FUNCTIONS(CLI_ZLIB_RESOLVE)
#undef CLI_ZLIB_RESOLVE
    return loaded;
  }();
  return lib;
}

void AppendBigEndian(std::string& Out, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out += static_cast<char>(Value >> shift & 0xFF);
}

void AppendChunk(std::string& Out, const char* Type, const std::string& Data) {
  AppendBigEndian(Out, static_cast<std::uint32_t>(Data.size()));
  const std::string typed = std::string(Type, 4) + Data;
  Out += typed;
  const TZlib& zlib = Zlib();
  uLong crc = zlib.crc32(0L, Z_NULL, 0);
  // The CRC is fed in pieces that uInt can always count.
  for (std::size_t at = 0; at < typed.size();) {
    const std::size_t n = std::min<std::size_t>(typed.size() - at, 1u << 30);
    crc = zlib.crc32(crc, reinterpret_cast<const Bytef*>(typed.data() + at), static_cast<uInt>(n));
    at += n;
  }
  AppendBigEndian(Out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string EncodePng(const Dsgnintf::TRgbaImage& Image, const std::string& Path) {
  const std::string damaged = "cannot write " + Path + ": the picture is empty or damaged";
  if (Image.Width <= 0 || Image.Height <= 0) throw Failure(damaged);
  const auto width = static_cast<std::size_t>(Image.Width);
  const auto height = static_cast<std::size_t>(Image.Height);
  const std::size_t limit = std::numeric_limits<uLong>::max();
  // A row is a filter byte and four bytes a pixel; the whole must fit what zlib can count.
  if (width > (limit - 1) / 4 || height > limit / (1 + 4 * width)) throw Failure(damaged);
  const std::size_t stride = 4 * width;
  if (Image.Pixels.size() != stride * height) throw Failure(damaged);
  std::vector<Bytef> raw;
  raw.reserve(height * (1 + stride));
  for (std::size_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type None
    raw.insert(raw.end(), Image.Pixels.begin() + static_cast<std::ptrdiff_t>(y * stride),
               Image.Pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  const TZlib& zlib = Zlib();
  uLongf packedSize = zlib.compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  const int rc = zlib.compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, raw.data(),
                                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  if (rc != Z_OK)
    throw Failure("cannot write " + Path + ": " +
                  (rc == Z_MEM_ERROR ? "out of memory" : zlib.zError(rc)));
  packed.resize(packedSize);

  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", std::string());
  return png;
}

void WritePng(const Dsgnintf::TRgbaImage& Image, const std::string& Path) {
  ReplaceFileContents(Path, EncodePng(Image, Path));
}

}  // namespace cli
