// The design host's view of the platform: the component palette (pages in creation order, each
// with its buttons in registration order), the classes known without a button, registering and
// unregistering a loaded package, the flags of package information, and decoding the palette
// bitmaps to RGBA pixels.
//
//   HMODULE m = LoadPackage("libvoskel.so");
//   RegisterPackage(m);                      // calls Decimalfield::Register() and the others
//   for (const TPaletteButton& b : GetPaletteButtons("Data Access")) ...
//   UnregisterPackage(m);
//   UnloadPackage(m);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows.h"

namespace Dsgnintf {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;
using namespace Sysutils;
using namespace Classes;

// Package flags (the first word of PACKAGEINFO).
constexpr std::uint32_t pfNeverBuild = 0x00000001;
constexpr std::uint32_t pfDesignOnly = 0x00000002;
constexpr std::uint32_t pfRunOnly = 0x00000004;
constexpr std::uint32_t pfModuleTypeMask = 0xC0000000;
constexpr std::uint32_t pfPackageModule = 0x40000000;

// Flags of a contained unit.
constexpr unsigned char ufMainUnit = 0x01;
constexpr unsigned char ufPackageUnit = 0x02;
constexpr unsigned char ufWeakUnit = 0x04;
constexpr unsigned char ufOrgWeakUnit = 0x08;
constexpr unsigned char ufImplicitUnit = 0x10;

VCL_DECLARE_EXCEPTION(EInvalidGraphic, Sysutils::Exception);

struct VCL_API TPaletteButton {
  Classes::TComponentClass ComponentClass;
  Windows::HMODULE Module;  // the module that holds the class
  const void* Bitmap;       // its RT_BITMAP resource named after the class in capitals, or null
  Windows::DWORD BitmapSize;
};

// Page names in the order the pages were created.
VCL_API std::vector<AnsiString> GetPalettePages();
// The page's buttons in registration order; empty for an unknown page (names ignore case).
VCL_API std::vector<TPaletteButton> GetPaletteButtons(const AnsiString& Page);
// Classes registered without a button, in registration order.
VCL_API std::vector<Classes::TComponentClass> GetNoIconClasses();

// Calls the Register procedure of every unit the package contains (weak units excepted), in the
// order of its package information: the C++ function <Unit>::Register() where the namespace is the
// unit name with the first letter in capitals and the rest in small letters. A unit without one is
// skipped. When a Register procedure raises, what the package registered so far is dropped again
// and the error propagates.
VCL_API void RegisterPackage(Windows::HMODULE Module);
// Drops every class registration, palette button and no-icon entry whose class lives in Module;
// pages left without buttons disappear. UnloadPackage does this itself before unloading.
VCL_API void UnregisterPackage(Windows::HMODULE Module);

// A decoded picture: Width x Height pixels, rows from the top, four bytes (R, G, B, A) each.
struct VCL_API TRgbaImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;
};

// Decodes an uncompressed device-independent bitmap with a colour table (1, 4 or 8 bits per
// pixel): a BITMAPINFOHEADER, the palette, then the rows (bottom-up for a positive height), each
// padded to four bytes. With TransparentBottomLeft every pixel of the bottom-left pixel's colour
// gets alpha 0, as the palette draws component bitmaps. EInvalidGraphic for anything else; never
// reads outside the Size bytes.
VCL_API TRgbaImage DecodeBitmap(const void* Data, std::size_t Size,
                                bool TransparentBottomLeft = false);
// Decodes one RT_ICON image: the same header with a doubled height, the colour pixels, then the
// one-bit AND mask whose set bits are transparent.
VCL_API TRgbaImage DecodeIconImage(const void* Data, std::size_t Size);

}  // namespace Dsgnintf

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Dsgnintf;
#endif
