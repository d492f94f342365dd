// Builds a package module's resources from their reviewable sources: text pixel maps become
// 4-bit device-independent bitmaps and icons, and the manifest's description, package information,
// options and version lines become their binary records. Writes a C++ source holding the resource
// table (compiled into the module) and the same resources as files for a Windows resource
// compiler (.bmp, .ico and .bin files that Voskel.rc names).
//
//   voskel_resgen MANIFEST OUTPUT.cpp OUTPUT_DIR
//   voskel_resgen MANIFEST OUTPUT.rc OUTPUT_DIR     (a resource script for windres instead)
//
// Manifest lines (# starts a comment; paths are relative to the manifest):
//   palette FILE                    16-colour palette: lines "<char> <index> <RRGGBB> [name]"
//   bitmap NAME FILE                RT_BITMAP from a pixel map
//   icon NAME FILE                  RT_GROUP_ICON NAME with one RT_ICON image
//   description TEXT                RCDATA DESCRIPTION, zero-terminated UTF-16LE
//   package FLAG...                 never-build, design-only, run-only (the module is a package)
//   requires NAME                   a required package, in order
//   contains NAME [FLAG...]         a contained unit: main, package, weak, orgweak, implicit
//   options NUMBER                  RCDATA PACKAGEOPTIONS, one 32-bit value
//   file-version A.B.C.D / product-version A.B.C.D / translation LANGHEX CODEPAGE
//   string KEY [VALUE]              a version string, in order
// A pixel map has "size W H", optionally "transparent C" (icons: pixels drawn with C show the
// background), then "pixels" followed by H rows of W palette characters, top row first.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns a manifest into resource records in three stages. ReadManifest parses each line, reading
// pixel maps through the current palette, and fills one Manifest; AddPackageInfo and AddVersion
// then append the records that depend on lines gathered from the whole manifest; the writers last
// emit the finished list. The order of that list matters: an icon's image stands directly before
// its group, and the file writer relies on it. Binary data is built in byte vectors by the Put
// helpers, low byte first on any host. Bad input throws Failure, which main reports.
typedef std::vector<std::uint8_t> Bytes;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Callers pass the file, or the file and line as "path:12", as where, so the message main prints
// leads back to the source line.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw Failure(where + ": " + what);
}

// Keeps the low 16 bits and drops the rest: 0x1234 is stored as 34 12.
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Pads by the length of b itself, so the alignment holds in the final record only if b starts at a
// multiple of four there.
void Pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The text after the first word, without surrounding blanks.
std::string Rest(const std::string& line) {
  // The callers pass a line that has a first word, so start is found. Blanks inside the text
  // survive, which is why texts come from here and not from Words.
  const std::size_t start = line.find_first_not_of(" \t");
  std::size_t at = line.find_first_of(" \t", start);
  if (at == std::string::npos) return {};
  at = line.find_first_not_of(" \t", at);
  if (at == std::string::npos) return {};
  const std::size_t end = line.find_last_not_of(" \t\r");
  return line.substr(at, end - at + 1);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path, "cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Drops the CR of a CRLF line end; left in place it would make each pixel row one character
    // too wide.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A # counts as a comment only as the first non-blank character, so one further along a line stays
// part of the text.
bool Blank(const std::string& line) {
  const std::size_t at = line.find_first_not_of(" \t");
  return at == std::string::npos || line[at] == '#';
}

unsigned Number(const std::string& where, const std::string& text, int base, unsigned max) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, base);
  } catch (const std::exception&) {
    used = 0;
  }
  // The empty text needs its own test: stoul throws, used becomes 0 and would equal the size. The
  // minus sign does too, because stoul accepts it and wraps the value round. Comparing used with
  // the size refuses trailing characters such as "12x".
  if (used != text.size() || text.empty() || text[0] == '-' || value > max)
    Fail(where, "bad number '" + text + "'");
  return static_cast<unsigned>(value);
}

// UTF-8 to UTF-16LE, with the terminating zero.
Bytes Utf16(const std::string& where, const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes follow; 9 marks a byte that cannot start a
    // character. The check below also refuses a sequence cut off by the end of the text, so the
    // loop never reads past it.
    unsigned extra = c < 0x80             ? 0
                     : (c & 0xE0) == 0xC0 ? 1
                     : (c & 0xF0) == 0xE0 ? 2
                     : (c & 0xF8) == 0xF0 ? 3
                                          : 9;
    if (extra == 9 || (extra > 0 && i + extra >= text.size())) Fail(where, "bad UTF-8");
    // The shift leaves only the payload bits of the lead byte: 0x1F for one extra byte, 0x0F for
    // two, 0x07 for three. For C3 A9 this gives 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (unsigned k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) Fail(where, "bad UTF-8");
      cp = cp << 6 | (d & 0x3F);
    }
    // The smallest code point each length may encode. It refuses overlong forms: C0 80 decodes to
    // 0, below 0x80. Surrogates and values above 0x10FFFF are refused with it, as UTF-16 could not
    // carry them as characters.
    static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      Fail(where, "bad UTF-8");
    // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      Put16(out, 0xD800 + ((cp - 0x10000) >> 10));
      Put16(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      Put16(out, cp);
    }
    i += extra + 1;
  }
  Put16(out, 0);
  return out;
}

// Several characters may map to one colour index, so Index can hold more than sixteen entries.
// Defined is needed because 0 is a valid colour and cannot mark an unset one.
struct Palette {
  std::map<char, unsigned> Index;  // pixel character -> colour index
  std::uint32_t Rgb[16] = {};
  bool Defined[16] = {};
};

Palette ReadPalette(const std::string& path) {
  Palette p;
  const auto lines = ReadLines(path);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (Blank(lines[n])) continue;
    const std::string where = path + ":" + std::to_string(n + 1);
    const auto w = Words(lines[n]);
    if (w.size() < 3 || w[0].size() != 1 || w[2].size() != 6)
      Fail(where, "expected <char> <index> <RRGGBB>");
    const unsigned index = Number(where, w[1], 10, 15);
    const unsigned rgb = Number(where, w[2], 16, 0xFFFFFF);
    // A second line for the same index is accepted if its colour agrees; that is how another
    // character gets the same colour.
    if (p.Defined[index] && p.Rgb[index] != rgb) Fail(where, "colour " + w[1] + " given twice");
    if (p.Index.count(w[0][0])) Fail(where, "character given twice");
    p.Rgb[index] = rgb;
    p.Defined[index] = true;
    p.Index[w[0][0]] = index;
  }
  // Dib writes all sixteen entries into each bitmap, so a gap is an error even if no pixel uses
  // that index.
  for (int i = 0; i < 16; ++i)
    if (!p.Defined[i]) Fail(path, "colour " + std::to_string(i) + " missing");
  return p;
}

// Index and Clear run in parallel, one element per pixel: pixel (x, y) is at y * Width + x in
// both, and each holds Width * Height elements.
struct PixelMap {
  unsigned Width = 0, Height = 0;
  std::vector<std::uint8_t> Index;  // top row first
  std::vector<bool> Clear;          // transparent pixels (icons)
};

PixelMap ReadPixelMap(const std::string& path, const Palette& palette) {
  PixelMap map;
  const auto lines = ReadLines(path);
  char transparent = 0;
  std::size_t n = 0;
  for (; n < lines.size(); ++n) {
    if (Blank(lines[n])) continue;
    const std::string where = path + ":" + std::to_string(n + 1);
    const auto w = Words(lines[n]);
    if (w[0] == "size" && w.size() == 3) {
      map.Width = Number(where, w[1], 10, 256);
      map.Height = Number(where, w[2], 10, 256);
    } else if (w[0] == "transparent" && w.size() == 2 && w[1].size() == 1) {
      transparent = w[1][0];
    } else if (w[0] == "pixels" && w.size() == 1) {
      // Steps past the keyword so that n stands on the first row. Without a pixels line the loop
      // ends with n at the line count, and the row check below reports the missing rows.
      ++n;
      break;
    } else {
      Fail(where, "expected size, transparent or pixels");
    }
  }
  if (!map.Width || !map.Height) Fail(path, "no size before the pixels");
  if (lines.size() - n < map.Height) Fail(path, "fewer rows than the height");
  // Rows are taken literally, with no skipping of blank or comment lines, because every character
  // is a pixel.
  for (unsigned y = 0; y < map.Height; ++y, ++n) {
    const std::string where = path + ":" + std::to_string(n + 1);
    const std::string& row = lines[n];
    if (row.size() != map.Width) Fail(where, "row is not " + std::to_string(map.Width) + " wide");
    for (char c : row) {
      // Transparent is tested before the palette, so its character needs no palette entry. Such a
      // pixel gets colour 0 as well as its mask bit; Windows combines icon colours with the screen
      // by XOR, so the background shows unchanged only where colour 0 is black.
      const bool clear = transparent && c == transparent;
      auto it = palette.Index.find(c);
      if (!clear && it == palette.Index.end())
        Fail(where, std::string("'") + c + "' is not in the palette");
      map.Index.push_back(clear ? 0 : static_cast<std::uint8_t>(it->second));
      map.Clear.push_back(clear);
    }
  }
  for (; n < lines.size(); ++n)
    if (!Blank(lines[n])) Fail(path + ":" + std::to_string(n + 1), "more rows than the height");
  return map;
}

// BITMAPINFOHEADER, 16-entry palette and 4-bit rows bottom-up, each padded to four bytes; an icon
// image doubles the height in the header and follows the colour rows with its AND mask.
Bytes Dib(const PixelMap& map, const Palette& palette, bool icon) {
  // Rounds the bits of a row up to whole 32-bit words. At width 24 the colours take 96 bits, so 12
  // bytes, and the mask 24 bits, so 4 bytes; a 24 by 24 icon then has 288 + 96 = 384 image bytes.
  const std::uint32_t rowBytes = (map.Width * 4 + 31) / 32 * 4;
  const std::uint32_t maskRowBytes = (map.Width + 31) / 32 * 4;
  const std::uint32_t imageBytes = rowBytes * map.Height + (icon ? maskRowBytes * map.Height : 0);
  Bytes b;
  Put32(b, 40);
  Put32(b, map.Width);
  Put32(b, icon ? map.Height * 2 : map.Height);
  Put16(b, 1);
  Put16(b, 4);
  Put32(b, 0);  // BI_RGB
  Put32(b, imageBytes);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 16);
  Put32(b, 0);
  // Palette entries are stored blue, green, red, zero, so the low byte of RRGGBB goes first.
  for (std::uint32_t rgb : palette.Rgb) {
    b.push_back(static_cast<std::uint8_t>(rgb));
    b.push_back(static_cast<std::uint8_t>(rgb >> 8));
    b.push_back(static_cast<std::uint8_t>(rgb >> 16));
    b.push_back(0);
  }
  // The test decrements y, so the unsigned counter visits Height - 1 down to 0 and stops without
  // wrapping into the body.
  for (unsigned y = map.Height; y-- > 0;) {
    Bytes row(rowBytes, 0);
    // The left pixel of each pair takes the high half of the byte: indices 1, 2, 3 become 0x12
    // 0x30. Rows start zeroed, so OR is enough and the padding stays zero.
    for (unsigned x = 0; x < map.Width; ++x)
      row[x / 2] |= map.Index[y * map.Width + x] << (x % 2 ? 0 : 4);
    b.insert(b.end(), row.begin(), row.end());
  }
  if (icon) {
    for (unsigned y = map.Height; y-- > 0;) {
      Bytes row(maskRowBytes, 0);
      // One bit per pixel, leftmost in the highest bit: pixel 9 sets 0x40 in byte 1. A set bit
      // keeps the screen pixel.
      for (unsigned x = 0; x < map.Width; ++x)
        if (map.Clear[y * map.Width + x]) row[x / 8] |= 0x80 >> (x % 8);
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  return b;
}

struct Version {
  std::uint16_t Part[4] = {};
};

Version ParseVersion(const std::string& where, const std::string& text) {
  Version v;
  std::istringstream in(text);
  std::string part;
  int i = 0;
  while (std::getline(in, part, '.')) {
    if (i == 4) Fail(where, "a version has four parts");
    v.Part[i++] = static_cast<std::uint16_t>(Number(where, part, 10, 0xFFFF));
  }
  if (i != 4) Fail(where, "a version has four parts");
  return v;
}

// One node of a version record: its header, key, value, then its children, each aligned to four.
Bytes VersionNode(const std::string& key, int type, const Bytes& value, unsigned valueLength,
                  const std::vector<Bytes>& children) {
  // Offsets are aligned from the node's own start, which stays right inside a parent because each
  // child is placed at a multiple of four. For Translation, 6 header bytes and 24 key bytes pad to
  // 32, and its 4-byte value makes 36.
  Bytes b;
  Put16(b, 0);  // wLength, set below
  Put16(b, valueLength);
  Put16(b, type);
  const Bytes k = Utf16(key, key);
  b.insert(b.end(), k.begin(), k.end());
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    Pad4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  // The length field has 16 bits and is filled in last, once the children are known. It leaves out
  // padding after the node, which the parent adds before the next child.
  if (b.size() > 0xFFFF) Fail(key, "version record too large");
  b[0] = static_cast<std::uint8_t>(b.size());
  b[1] = static_cast<std::uint8_t>(b.size() >> 8);
  return b;
}

struct Resource {
  std::string TypeName;  // empty: TypeId
  unsigned TypeId = 0;
  std::string Name;  // empty: NameId
  unsigned NameId = 0;
  Bytes Data;
  std::string File;  // for the resource compiler
};

enum : unsigned { RtIcon = 3, RtBitmap = 2, RtRcdata = 10, RtGroupIcon = 14, RtVersion = 16 };

// What the manifest says, with some parts still to be turned into records. Requires and Contains
// have no effect without a package line, and Strings and the translation none without a version
// line, because the Add functions return early.
struct Manifest {
  std::vector<Resource> Resources;
  bool IsPackage = false;
  std::uint32_t PackageFlags = 0x40000000;  // module type: package
  std::vector<std::string> Requires;
  Bytes Contains;
  unsigned ContainsCount = 0;
  bool HasVersion = false;
  Version FileVersion, ProductVersion;
  unsigned Language = 0, CodePage = 0;
  std::vector<std::pair<std::string, std::string>> Strings;
};

std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Manifest ReadManifest(const std::string& path) {
  Manifest m;
  Palette palette;
  bool havePalette = false;
  unsigned nextIconId = 1;
  const std::string dir = DirOf(path);
  const auto lines = ReadLines(path);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (Blank(lines[n])) continue;
    const std::string where = path + ":" + std::to_string(n + 1);
    const auto w = Words(lines[n]);
    const std::string& key = w[0];
    // The count includes the keyword itself, so need(2) asks for one value.
    auto need = [&](std::size_t count) {
      if (w.size() != count) Fail(where, key + " takes " + std::to_string(count - 1) + " values");
    };
    if (key == "palette") {
      need(2);
      palette = ReadPalette(dir + w[1]);
      havePalette = true;
    } else if (key == "bitmap" || key == "icon") {
      need(3);
      if (!havePalette) Fail(where, "no palette given yet");
      const PixelMap map = ReadPixelMap(dir + w[2], palette);
      if (key == "bitmap") {
        Resource r{"", RtBitmap, w[1], 0, Dib(map, palette, false), w[1] + ".bmp"};
        m.Resources.push_back(r);
      } else {
        if (map.Width > 256 || map.Height > 256) Fail(where, "icons are at most 256 wide");
        // Image ids run from 1 in manifest order; the group's last field repeats the id, which is
        // how the group finds its image.
        const unsigned id = nextIconId++;
        Resource image{"", RtIcon, "", id, Dib(map, palette, true), ""};
        Bytes group;
        Put16(group, 0);
        Put16(group, 1);  // an icon
        Put16(group, 1);  // one image
        // The size field is a single byte, and the icon format writes 256 as 0.
        group.push_back(static_cast<std::uint8_t>(map.Width == 256 ? 0 : map.Width));
        group.push_back(static_cast<std::uint8_t>(map.Height == 256 ? 0 : map.Height));
        group.push_back(16);
        group.push_back(0);
        Put16(group, 1);
        Put16(group, 4);
        Put32(group, static_cast<std::uint32_t>(image.Data.size()));
        Put16(group, id);
        // The image must come directly before its group: WriteCompilerFiles takes the element
        // before the group as its image.
        m.Resources.push_back(image);
        m.Resources.push_back(Resource{"", RtGroupIcon, w[1], 0, group, w[1] + ".ico"});
      }
    } else if (key == "description") {
      m.Resources.push_back(Resource{"", RtRcdata, "DESCRIPTION", 0, Utf16(where, Rest(lines[n])),
                                     "DESCRIPTION.bin"});
    } else if (key == "package") {
      m.IsPackage = true;
      for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "never-build")
          m.PackageFlags |= 0x1;
        else if (w[i] == "design-only")
          m.PackageFlags |= 0x2;
        else if (w[i] == "run-only")
          m.PackageFlags |= 0x4;
        else
          Fail(where, "unknown package flag " + w[i]);
      }
    } else if (key == "requires") {
      need(2);
      m.Requires.push_back(w[1]);
    } else if (key == "contains") {
      if (w.size() < 2) Fail(where, "contains takes a unit name");
      unsigned flags = 0;
      for (std::size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "main")
          flags |= 0x01;
        else if (w[i] == "package")
          flags |= 0x02;
        else if (w[i] == "weak")
          flags |= 0x04;
        else if (w[i] == "orgweak")
          flags |= 0x08;
        else if (w[i] == "implicit")
          flags |= 0x10;
        else
          Fail(where, "unknown unit flag " + w[i]);
      }
      // Entries are encoded at once, as flags byte, hash byte, name and zero; the count is kept
      // apart since it goes in front of them. Flags main and package together give 0x03.
      m.Contains.push_back(static_cast<std::uint8_t>(flags));
      m.Contains.push_back(0);  // interface hash: the loader checks none
      m.Contains.insert(m.Contains.end(), w[1].begin(), w[1].end());
      m.Contains.push_back(0);
      ++m.ContainsCount;
    } else if (key == "options") {
      need(2);
      Bytes b;
      // Base 0 lets the prefix choose the base: 0x10 is 16, 010 is 8 and 10 is ten.
      Put32(b, Number(where, w[1], 0, 0xFFFFFFFFu));
      m.Resources.push_back(Resource{"", RtRcdata, "PACKAGEOPTIONS", 0, b, "PACKAGEOPTIONS.bin"});
    } else if (key == "file-version" || key == "product-version") {
      need(2);
      (key == "file-version" ? m.FileVersion : m.ProductVersion) = ParseVersion(where, w[1]);
      m.HasVersion = true;
    } else if (key == "translation") {
      need(3);
      m.Language = Number(where, w[1], 16, 0xFFFF);
      m.CodePage = Number(where, w[2], 10, 0xFFFF);
    } else if (key == "string") {
      if (w.size() < 2) Fail(where, "string takes a key");
      // The inner call drops the keyword and the outer one the key, leaving the value with its
      // inner spacing. A missing value gives an empty string.
      m.Strings.emplace_back(w[1], Rest(Rest(lines[n])));
    } else {
      Fail(where, "unknown line " + key);
    }
  }
  return m;
}

// Must run after the whole manifest is read, since each list is preceded by its count. Names are
// zero-terminated bytes here, unlike the UTF-16 of the description.
void AddPackageInfo(Manifest& m) {
  if (!m.IsPackage) return;
  Bytes b;
  Put32(b, m.PackageFlags);
  Put32(b, static_cast<std::uint32_t>(m.Requires.size()));
  for (const std::string& r : m.Requires) {
    b.push_back(0);  // interface hash
    b.insert(b.end(), r.begin(), r.end());
    b.push_back(0);
  }
  Put32(b, m.ContainsCount);
  b.insert(b.end(), m.Contains.begin(), m.Contains.end());
  m.Resources.push_back(Resource{"", RtRcdata, "PACKAGEINFO", 0, b, "PACKAGEINFO.bin"});
}

void AddVersion(Manifest& m) {
  if (!m.HasVersion) return;
  Bytes fixed;
  Put32(fixed, 0xFEEF04BD);
  Put32(fixed, 0x00010000);
  Put32(fixed, static_cast<std::uint32_t>(m.FileVersion.Part[0]) << 16 | m.FileVersion.Part[1]);
  Put32(fixed, static_cast<std::uint32_t>(m.FileVersion.Part[2]) << 16 | m.FileVersion.Part[3]);
  Put32(fixed,
        static_cast<std::uint32_t>(m.ProductVersion.Part[0]) << 16 | m.ProductVersion.Part[1]);
  Put32(fixed,
        static_cast<std::uint32_t>(m.ProductVersion.Part[2]) << 16 | m.ProductVersion.Part[3]);
  Put32(fixed, 0x3F);  // file flags mask
  Put32(fixed, 0);     // file flags
  Put32(fixed, 0x4);   // VOS__WINDOWS32
  Put32(fixed, 0x2);   // VFT_DLL
  Put32(fixed, 0);
  Put32(fixed, 0);
  Put32(fixed, 0);

  std::vector<Bytes> strings;
  for (const auto& s : m.Strings) {
    // Text lengths are counted in 16-bit units with the final zero: "1.0" takes 8 bytes and has
    // length 4. The binary nodes below give theirs in bytes, 4 for the translation and 52 for the
    // thirteen fixed fields.
    const Bytes value = Utf16(s.first, s.second);
    strings.push_back(VersionNode(s.first, 1, value, static_cast<unsigned>(value.size() / 2), {}));
  }
  char table[9];
  // Both numbers are printed in hexadecimal although the manifest gives the code page in decimal:
  // 0409 and 1200 make "040904B0". Each is at most 0xFFFF, so eight digits and the zero fill the
  // buffer exactly.
  std::snprintf(table, sizeof table, "%04X%04X", m.Language, m.CodePage);
  const Bytes stringTable = VersionNode(table, 1, {}, 0, strings);
  const Bytes stringInfo = VersionNode("StringFileInfo", 1, {}, 0, {stringTable});
  Bytes translation;
  Put16(translation, m.Language);
  Put16(translation, m.CodePage);
  const Bytes var = VersionNode("Translation", 0, translation, 4, {});
  const Bytes varInfo = VersionNode("VarFileInfo", 1, {}, 0, {var});
  m.Resources.push_back(
      Resource{"", RtVersion, "", 1,
               VersionNode("VS_VERSION_INFO", 0, fixed, 52, {stringInfo, varInfo}), "VERSION.bin"});
}

void WriteFile(const std::string& path, const Bytes& prefix, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(prefix.data()),
            static_cast<std::streamsize>(prefix.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) Fail(path, "cannot be written");
}

// The resource compiler's inputs: a .bmp adds the file header, an .ico the icon directory.
void WriteCompilerFiles(const Manifest& m, const std::string& dir) {
  for (std::size_t i = 0; i < m.Resources.size(); ++i) {
    const Resource& r = m.Resources[i];
    if (r.File.empty()) continue;
    Bytes prefix;
    const Bytes* data = &r.Data;
    if (r.TypeId == RtBitmap) {
      prefix = {'B', 'M'};
      Put32(prefix, static_cast<std::uint32_t>(14 + r.Data.size()));
      Put32(prefix, 0);
      // The pixels start after the 14-byte file header, the 40-byte bitmap header and sixteen
      // 4-byte colours, at offset 118.
      Put32(prefix, 14 + 40 + 16 * 4);
    } else if (r.TypeId == RtGroupIcon) {
      const Resource& image = m.Resources[i - 1];  // written just before its group
      // The group record and the .ico directory agree in their first 18 bytes, the 6-byte header
      // and 12 bytes of the entry. Then the group has a 2-byte image id where the file has a
      // 4-byte offset, here 22.
      prefix.assign(r.Data.begin(), r.Data.begin() + 18);
      Put32(prefix, 6 + 16);  // the image follows the one-entry directory
      data = &image.Data;
    }
    WriteFile(dir + "/" + r.File, prefix, *data);
  }
}

void WriteSource(const Manifest& m, const std::string& path, const std::string& manifest) {
  std::ostringstream out;
  out << "// Generated by voskel_resgen from " << manifest << "; edit the sources there.\n"
      << "#include \"vcl/Windows.h\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < m.Resources.size(); ++i) {
    // The alignment keeps the four-byte offsets inside the records aligned in memory too. The
    // array's number is its place in the list, and the entry table below refers to it by that
    // number.
    out << "alignas(4) const Windows::BYTE Resource" << i << "[] = {";
    const Bytes& d = m.Resources[i].Data;
    for (std::size_t k = 0; k < d.size(); ++k)
      out << (k % 16 ? " " : "\n    ") << static_cast<unsigned>(d[k]) << ",";
    out << "\n};\n";
  }
  out << "\nconst Windows::TResourceEntry Entries[] = {\n";
  for (std::size_t i = 0; i < m.Resources.size(); ++i) {
    const Resource& r = m.Resources[i];
    // An empty name becomes nullptr, and the number written beside it then identifies the
    // resource.
    auto name = [](const std::string& s) {
      return s.empty() ? std::string("nullptr") : '"' + s + '"';
    };
    out << "    {" << name(r.TypeName) << ", " << r.TypeId << ", " << name(r.Name) << ", "
        << r.NameId << ", 0, Resource" << i << ", sizeof Resource" << i << "},\n";
  }
  out << "};\n\n}  // namespace\n\nVCL_MODULE_RESOURCES = {Windows::VclResourceSignature, "
      << m.Resources.size() << ", Entries};\n";
  std::ofstream file(path);
  file << out.str();
  if (!file) Fail(path, "cannot be written");
}

// A resource script naming the compiler files, for windres (Windows builds).
void WriteScript(const Manifest& m, const std::string& path, const std::string& manifest) {
  std::ostringstream out;
  out << "// Generated by voskel_resgen from " << manifest << "; edit the sources there.\n";
  for (const Resource& r : m.Resources) {
    if (r.File.empty()) continue;  // an icon's image goes with its group
    // A type without a keyword here goes out as its number, so the version record becomes 1 16
    // "VERSION.bin".
    out << (r.Name.empty() ? std::to_string(r.NameId) : r.Name) << " ";
    if (!r.TypeName.empty())
      out << '"' << r.TypeName << '"';
    else if (r.TypeId == RtBitmap)
      out << "BITMAP";
    else if (r.TypeId == RtGroupIcon)
      out << "ICON";
    else if (r.TypeId == RtRcdata)
      out << "RCDATA";
    else
      out << r.TypeId;
    out << " \"" << r.File << "\"\n";
  }
  std::ofstream file(path);
  file << out.str();
  if (!file) Fail(path, "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: voskel_resgen MANIFEST OUTPUT.cpp|OUTPUT.rc OUTPUT_DIR\n";
    return 2;
  }
  try {
    // Nothing is written until the manifest is read and every record built, so an error in the
    // sources leaves existing outputs untouched. The files for the resource compiler are written
    // in both modes, into a directory that must already exist.
    Manifest m = ReadManifest(argv[1]);
    AddPackageInfo(m);
    AddVersion(m);
    WriteCompilerFiles(m, argv[3]);
    const std::string output = argv[2];
    // The match is case-sensitive, and any other ending selects the C++ source. The length test
    // keeps the subtraction from wrapping and refuses a bare ".rc".
    if (output.size() > 3 && output.compare(output.size() - 3, 3, ".rc") == 0)
      WriteScript(m, output, argv[1]);
    else
      WriteSource(m, output, argv[1]);
  } catch (const Failure& e) {
    std::cerr << "voskel_resgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
