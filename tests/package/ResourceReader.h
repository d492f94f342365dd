// Readers for the binary resources the package tests check, written from the formats' documented
// layouts and independent of the generator: device-independent bitmaps, icon groups, version
// records, package information and compiled .res files. Every read is bounds-checked and throws
// std::runtime_error on damage.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/Windows.h"

namespace restest {

typedef std::vector<std::uint8_t> Bytes;

inline Bytes ResourceBytes(HMODULE Module, LPCSTR Name, LPCSTR Type) {
  HRSRC res = FindResource(Module, Name, Type);
  if (!res) return {};
  const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(Module, res)));
  return Bytes(p, p + SizeofResource(Module, res));
}

class Reader {
 public:
  Reader(const Bytes& Data, std::size_t Pos = 0, std::size_t End = SIZE_MAX)
      : FData(Data), FPos(Pos), FEnd(End < Data.size() ? End : Data.size()) {}
  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() {
    const std::uint8_t* p = Take(2);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }
  std::uint32_t U32() {
    const std::uint8_t* p = Take(4);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  std::int32_t I32() {
    const std::uint32_t v = U32();
    std::int32_t s;
    std::memcpy(&s, &v, 4);
    return s;
  }
  std::string CString() {
    std::string s;
    for (char c; (c = static_cast<char>(U8())) != 0;) s += c;
    return s;
  }
  std::u16string WString() {
    std::u16string s;
    for (char16_t c; (c = U16()) != 0;) s += c;
    return s;
  }
  Bytes Block(std::size_t Size) {
    const std::uint8_t* p = Take(Size);
    return Bytes(p, p + Size);
  }
  void Align4() {
    while (FPos % 4 && FPos < FEnd) ++FPos;
  }
  std::size_t Pos() const { return FPos; }
  std::size_t Left() const { return FEnd - FPos; }

 private:
  const std::uint8_t* Take(std::size_t Size) {
    if (FEnd - FPos < Size) throw std::runtime_error("resource cut short");
    const std::uint8_t* p = FData.data() + FPos;
    FPos += Size;
    return p;
  }
  const Bytes& FData;
  std::size_t FPos;
  std::size_t FEnd;
};

struct DibInfo {
  std::uint32_t HeaderSize, SizeImage, ColorsUsed;
  std::int32_t Width, Height;
  std::uint16_t Planes, BitCount;
  std::uint32_t Compression;
  std::vector<std::uint32_t> Palette;  // 0xRRGGBB, from the BGR0 quads
  std::vector<std::uint8_t> Reserved;  // the fourth byte of every quad
  std::size_t PixelOffset;
};

inline DibInfo ReadDib(const Bytes& Data) {
  Reader r(Data);
  DibInfo d;
  d.HeaderSize = r.U32();
  d.Width = r.I32();
  d.Height = r.I32();
  d.Planes = r.U16();
  d.BitCount = r.U16();
  d.Compression = r.U32();
  d.SizeImage = r.U32();
  r.U32();
  r.U32();
  d.ColorsUsed = r.U32();
  r.U32();
  const std::uint32_t colors = d.ColorsUsed ? d.ColorsUsed : 1u << d.BitCount;
  for (std::uint32_t i = 0; i < colors; ++i) {
    const std::uint8_t b = r.U8(), g = r.U8(), red = r.U8();
    d.Reserved.push_back(r.U8());
    d.Palette.push_back(static_cast<std::uint32_t>(red) << 16 | g << 8 | b);
  }
  d.PixelOffset = r.Pos();
  return d;
}

struct VersionNode {
  std::uint16_t Length, ValueLength, Type;
  std::u16string Key;
  Bytes Value;
  std::vector<VersionNode> Children;

  const VersionNode* Child(const std::u16string& Name) const {
    for (const auto& c : Children)
      if (c.Key == Name) return &c;
    return nullptr;
  }
  // A text value without its terminating zeros.
  std::u16string Text() const {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < Value.size(); i += 2)
      s += static_cast<char16_t>(Value[i] | Value[i + 1] << 8);
    while (!s.empty() && s.back() == 0) s.pop_back();
    return s;
  }
};

// One node at Pos: wLength covers it and its children; text values count 16-bit units, binary
// ones bytes; key, value and every child start on a four-byte boundary.
inline VersionNode ReadVersionNode(const Bytes& Data, std::size_t Pos) {
  if (Pos % 4) throw std::runtime_error("version node not aligned");
  Reader head(Data, Pos);
  VersionNode n;
  n.Length = head.U16();
  n.ValueLength = head.U16();
  n.Type = head.U16();
  if (n.Type > 1) throw std::runtime_error("bad version node type");
  if (n.Length < 6 || Data.size() - Pos < n.Length) throw std::runtime_error("bad wLength");
  Reader r(Data, Pos + 6, Pos + n.Length);
  n.Key = r.WString();
  r.Align4();
  n.Value = r.Block(n.Type == 1 ? 2u * n.ValueLength : n.ValueLength);
  r.Align4();
  while (r.Left() > 0) {
    n.Children.push_back(ReadVersionNode(Data, r.Pos()));
    r.Block(n.Children.back().Length);
    r.Align4();
  }
  return n;
}

struct PackageInfoView {
  std::uint32_t Flags;
  std::vector<std::string> Requires;
  std::vector<std::pair<std::string, std::uint8_t>> Contains;  // name, unit flags
};

inline PackageInfoView ReadPackageInfo(const Bytes& Data) {
  Reader r(Data);
  PackageInfoView v;
  v.Flags = r.U32();
  for (std::int32_t n = r.I32(); n > 0; --n) {
    r.U8();  // hash
    v.Requires.push_back(r.CString());
  }
  for (std::int32_t n = r.I32(); n > 0; --n) {
    const std::uint8_t flags = r.U8();
    r.U8();  // hash
    v.Contains.emplace_back(r.CString(), flags);
  }
  return v;
}

// One resource of a compiled .res file; a name or type given by number has an empty string.
struct ResEntry {
  std::u16string Type, Name;
  unsigned TypeId = 0, NameId = 0;
  Bytes Data;
};

inline void ReadResId(Reader& r, std::u16string& Name, unsigned& Id) {
  const std::uint16_t first = r.U16();
  if (first == 0xFFFF) {
    Id = r.U16();
    return;
  }
  for (char16_t c = first; c != 0; c = r.U16()) Name += c;
}

inline std::vector<ResEntry> ReadResFile(const Bytes& Data) {
  std::vector<ResEntry> entries;
  for (std::size_t pos = 0; pos < Data.size();) {
    Reader r(Data, pos);
    const std::uint32_t dataSize = r.U32();
    const std::uint32_t headerSize = r.U32();
    ResEntry e;
    ReadResId(r, e.Type, e.TypeId);
    ReadResId(r, e.Name, e.NameId);
    Reader body(Data, pos + headerSize);
    e.Data = body.Block(dataSize);
    body.Align4();
    pos = body.Pos();
    if (dataSize > 0 || e.TypeId != 0) entries.push_back(e);  // the leading empty entry
  }
  return entries;
}

}  // namespace restest
