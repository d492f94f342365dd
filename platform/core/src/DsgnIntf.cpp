// The design host's routines: listing the palette, registering a package through the Register
// procedures of its units, and decoding palette bitmaps.
#include "vcl/DsgnIntf.h"

#include <cctype>
#include <string>

#include "PaletteRegistry.h"

namespace Dsgnintf {

namespace {

using Classes::detail::Palette;
using Classes::detail::TPalette;

// The units GetPackageInfo reports are gathered here first, each with its flags, so
// RegisterPackage runs their Register procedures only after the enumeration has returned.
struct TUnitList {
  std::vector<std::pair<AnsiString, unsigned char>> Units;
};

// Callback for GetPackageInfo; Param must be the TUnitList that RegisterPackage handed over. Names
// of other kinds than contained units are dropped.
void CollectUnit(const AnsiString& Name, TNameType NameType, unsigned char Flags, void* Param) {
  if (NameType == ntContainsUnit) static_cast<TUnitList*>(Param)->Units.emplace_back(Name, Flags);
}

// The symbol of <Unit>::Register() as the C++ compiler names it; empty when the unit name cannot
// be a namespace.
std::string RegisterSymbol(const AnsiString& Unit) {
  std::string ns = Unit.str();
  if (ns.empty()) return {};
  for (std::size_t i = 0; i < ns.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(ns[i]);
    // The test for 0x80 and above is needed because isalpha may accept such bytes in some locales.
    // A dot, or a digit in first place, also gives an empty symbol.
    if (!(std::isalpha(c) || c == '_' || (i > 0 && std::isdigit(c))) || c >= 0x80) return {};
    // The namespace is spelt with one capital and the rest small, whatever the case of the
    // package's entry: "MYCTRLS" gives "_ZN7Myctrls8RegisterEv", where 7 is the length of the
    // name.
    ns[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return "_ZN" + std::to_string(ns.size()) + ns + "8RegisterEv";
}

}  // namespace

std::vector<AnsiString> GetPalettePages() {
  TPalette& p = Palette();
  // Held until the names are copied, so the list cannot change during the walk and the result
  // needs no lock afterwards.
  std::lock_guard<std::recursive_mutex> guard(p.Lock);
  std::vector<AnsiString> pages;
  for (const auto& page : p.Pages) pages.push_back(page.Name);
  return pages;
}

std::vector<TPaletteButton> GetPaletteButtons(const AnsiString& Page) {
  TPalette& p = Palette();
  std::lock_guard<std::recursive_mutex> guard(p.Lock);
  std::vector<TPaletteButton> buttons;
  for (const auto& page : p.Pages) {
    // The search goes on after a match, so every page whose name matches adds its buttons; an
    // unknown page gives an empty list.
    if (!SameText(page.Name, Page)) continue;
    for (const auto& b : page.Buttons)
      buttons.push_back({b.ComponentClass, b.Module,
                         Windows::LockResource(Windows::LoadResource(b.Module, b.Bitmap)),
                         Windows::SizeofResource(b.Module, b.Bitmap)});
  }
  return buttons;
}

std::vector<Classes::TComponentClass> GetNoIconClasses() {
  TPalette& p = Palette();
  std::lock_guard<std::recursive_mutex> guard(p.Lock);
  std::vector<Classes::TComponentClass> classes;
  for (const auto& e : p.NoIcon) classes.push_back(e.ComponentClass);
  return classes;
}

void RegisterPackage(Windows::HMODULE Module) {
  TUnitList list;
  int flags = 0;
  GetPackageInfo(Module, &list, flags, CollectUnit);
  try {
    for (const auto& unit : list.Units) {
      // Weak units are passed over before any symbol is looked up.
      if (unit.second & ufWeakUnit) continue;
      const std::string symbol = RegisterSymbol(unit.first);
      if (symbol.empty()) continue;
      void* proc = Windows::GetProcAddress(Module, symbol.c_str());
      // A unit that exports no such symbol has nothing to register and is skipped. The cast holds
      // only for a procedure without parameters or result, which is what the "Ev" ending of the
      // symbol stands for.
      if (proc) reinterpret_cast<void (*)()>(proc)();
    }
  } catch (...) {
    // If one Register throws, the classes that earlier units of this module registered are taken
    // out too, so a package is never left half registered; the caller still gets the exception.
    Classes::UnRegisterModuleClasses(Module);
    throw;
  }
}

void UnregisterPackage(Windows::HMODULE Module) {
  Classes::UnRegisterModuleClasses(Module);
}

namespace {

std::uint32_t Read32(const std::uint8_t* p) {
  // Put together byte by byte, so the data needs no alignment. Each byte is widened before its
  // shift, since a high byte shifted by 24 would not fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The largest side a palette picture may have; bounds every size computed below.
constexpr std::int64_t MaxSide = 4096;

// Only the palette is copied. Pixels and Mask point into the data given to ParseDib, so a TDib
// must not outlive that data.
struct TDib {
  int Width = 0;
  int Height = 0;  // rows of colour pixels
  bool TopDown = false;
  int BitCount = 0;
  std::vector<std::uint8_t> Palette;  // R, G, B per entry
  const std::uint8_t* Pixels = nullptr;
  std::size_t RowBytes = 0;
  const std::uint8_t* Mask = nullptr;  // icons only
  std::size_t MaskRowBytes = 0;
};

[[noreturn]] void Invalid(const char* Why) {
  throw EInvalidGraphic(AnsiString("Invalid bitmap: ") + Why);
}

TDib ParseDib(const void* Data, std::size_t Size, bool Icon) {
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  if (!bytes || Size < 40) Invalid("too short for its header");
  const std::uint32_t headerSize = Read32(bytes);
  if (headerSize < 40 || headerSize > Size) Invalid("bad header size");
  // Read as signed 32 bits, then widened to 64, so that negating even the lowest height below
  // cannot overflow.
  const std::int64_t width = static_cast<std::int32_t>(Read32(bytes + 4));
  std::int64_t height = static_cast<std::int32_t>(Read32(bytes + 8));
  const unsigned planes = Read16(bytes + 12);
  const unsigned bitCount = Read16(bytes + 14);
  const std::uint32_t compression = Read32(bytes + 16);
  const std::uint32_t colorsUsed = Read32(bytes + 32);
  if (planes != 1) Invalid("not one plane");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8) Invalid("not 1, 4 or 8 bits per pixel");
  if (compression != 0) Invalid("compressed");
  TDib dib;
  dib.TopDown = height < 0;
  if (Icon) {
    // An icon's height counts the colour rows and the mask rows together: 64 stands for a picture
    // of 32 rows. A top-down icon is refused here.
    if (height <= 0 || height % 2 != 0) Invalid("icon height is not doubled");
    height /= 2;
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) Invalid("bad size");
  const std::uint32_t maxColors = 1u << bitCount;
  // Zero means a full palette, such as 16 entries at 4 bits per pixel.
  const std::uint32_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
  if (colors > maxColors) Invalid("too many colours");
  dib.Width = static_cast<int>(width);
  dib.Height = static_cast<int>(height);
  dib.BitCount = static_cast<int>(bitCount);
  // Every size below is bounded by MaxSide, so none of these sums can overflow.
  std::size_t offset = headerSize;
  // Size - offset is unsigned but cannot wrap: headerSize was checked against Size, and offset
  // advances only past parts already found to fit.
  if (Size - offset < colors * 4u) Invalid("palette cut short");
  for (std::uint32_t i = 0; i < colors; ++i) {
    const std::uint8_t* q = bytes + offset + 4u * i;
    // Entries are stored as blue, green, red and a spare byte; they are turned round here and the
    // spare is dropped.
    dib.Palette.insert(dib.Palette.end(), {q[2], q[1], q[0]});
  }
  offset += colors * 4u;
  // Rows are padded to whole 32-bit words: 10 pixels at 4 bits are 40 bits, which take two words,
  // so 8 bytes.
  dib.RowBytes = static_cast<std::size_t>((width * bitCount + 31) / 32 * 4);
  const std::size_t pixelBytes = dib.RowBytes * static_cast<std::size_t>(height);
  if (Size - offset < pixelBytes) Invalid("pixels cut short");
  dib.Pixels = bytes + offset;
  offset += pixelBytes;
  if (Icon) {
    dib.MaskRowBytes = static_cast<std::size_t>((width + 31) / 32 * 4);
    if (Size - offset < dib.MaskRowBytes * static_cast<std::size_t>(height))
      Invalid("icon mask cut short");
    dib.Mask = bytes + offset;
  }
  return dib;
}

// The leftmost pixel sits in the highest bits of its byte. At 4 bits, X = 3 starts at bit 12, so
// it is byte 1 with shift 0, the low half. X is not checked; callers keep it below Width.
unsigned IndexAt(const TDib& Dib, const std::uint8_t* Row, int X) {
  const int bit = X * Dib.BitCount;
  const unsigned byte = Row[bit / 8];
  const int shift = 8 - Dib.BitCount - bit % 8;
  return (byte >> shift) & ((1u << Dib.BitCount) - 1u);
}

TRgbaImage Render(const TDib& Dib, bool TransparentBottomLeft) {
  auto row = [&](const std::uint8_t* base, std::size_t rowBytes, int y) {
    // Bottom-up pictures store their last row first: with 16 rows, y = 0 is stored row 15. The
    // mask rows go through the same mapping.
    const int stored = Dib.TopDown ? y : Dib.Height - 1 - y;
    return base + rowBytes * static_cast<std::size_t>(stored);
  };
  const std::size_t colors = Dib.Palette.size() / 3;
  // Above any index of 8 bits or fewer, so no pixel matches unless the corner pixel replaces it.
  unsigned transparent = 1u << 16;  // no index
  if (TransparentBottomLeft)
    transparent = IndexAt(Dib, row(Dib.Pixels, Dib.RowBytes, Dib.Height - 1), 0);
  TRgbaImage image;
  image.Width = Dib.Width;
  image.Height = Dib.Height;
  image.Pixels.reserve(static_cast<std::size_t>(Dib.Width) * Dib.Height * 4);
  for (int y = 0; y < Dib.Height; ++y) {
    const std::uint8_t* pixels = row(Dib.Pixels, Dib.RowBytes, y);
    for (int x = 0; x < Dib.Width; ++x) {
      const unsigned index = IndexAt(Dib, pixels, x);
      // A palette may hold fewer entries than the bit count can address, so each index is checked
      // before it is used.
      if (index >= colors) Invalid("colour index outside the palette");
      bool clear = index == transparent;
      if (Dib.Mask) {
        const std::uint8_t* mask = row(Dib.Mask, Dib.MaskRowBytes, y);
        // Where there is a mask it alone decides: a set bit makes the pixel transparent, and the
        // result of the index comparison is overwritten.
        clear = (mask[x / 8] >> (7 - x % 8)) & 1u;
      }
      const std::uint8_t* rgb = &Dib.Palette[3 * index];
      image.Pixels.insert(image.Pixels.end(),
                          {rgb[0], rgb[1], rgb[2], static_cast<std::uint8_t>(clear ? 0 : 255)});
    }
  }
  return image;
}

}  // namespace

TRgbaImage DecodeBitmap(const void* Data, std::size_t Size, bool TransparentBottomLeft) {
  // The parsed view is used up within this expression, so Data has to stay valid only for the
  // call.
  return Render(ParseDib(Data, Size, false), TransparentBottomLeft);
}

TRgbaImage DecodeIconImage(const void* Data, std::size_t Size) {
  // No corner colour is asked for, as an icon's mask settles its transparency.
  return Render(ParseDib(Data, Size, true), false);
}

}  // namespace Dsgnintf
