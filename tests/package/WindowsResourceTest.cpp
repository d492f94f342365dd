// The package's resources as Windows itself reads them from the DLL: every one language-neutral,
// the palette bitmaps and the icon through LoadImage, the version block through the version API.
// (No framework header here: <windows.h> is the system's own.)
#if defined(_WIN32)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Opens the built package through the Win32 API and compares what the system reports with fixed
// expected values. The language and description tests share one handle, opened before the first
// test and freed after the last. The picture test maps the package a second time for itself, and
// the version test works from the file path alone. This callback receives the address of the
// caller's vector through the enumeration's LONG_PTR argument and adds each language it is given.
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD Language, LONG_PTR Out) {
  reinterpret_cast<std::vector<WORD>*>(Out)->push_back(Language);
  // TRUE keeps the enumeration going, so a second language of the same resource would be collected
  // too.
  return TRUE;
}

class WindowsResourceTest : public ::testing::Test {
 protected:
  // As data only: the resources are read without starting the package.
  static void SetUpTestSuite() {
    Module = LoadLibraryExA(VOSKEL_PACKAGE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() { FreeLibrary(Module); }
  static HMODULE Module;
};
HMODULE WindowsResourceTest::Module = nullptr;

TEST_F(WindowsResourceTest, EveryResourceIsLanguageNeutral) {
  ASSERT_NE(Module, nullptr);
  struct Row {
    LPCSTR Type, Name;
  };
  const Row rows[] = {{RT_BITMAP, "TDECIMALQUERY"},     {RT_BITMAP, "TDECIMALTABLE"},
                      {RT_GROUP_ICON, "MAINICON"},      {RT_RCDATA, "DESCRIPTION"},
                      {RT_RCDATA, "PACKAGEINFO"},       {RT_RCDATA, "PACKAGEOPTIONS"},
                      {RT_VERSION, MAKEINTRESOURCEA(1)}};
  const WORD neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  for (const Row& r : rows) {
    // An integer name is a small number stored in the pointer, not text, so building a string from
    // it would read an invalid address. The version row, with id 1, is the one such name here.
    SCOPED_TRACE(IS_INTRESOURCE(r.Name) ? std::string("#1") : std::string(r.Name));
    std::vector<WORD> languages;
    EnumResourceLanguagesA(Module, r.Type, r.Name, AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    // Comparing the whole vector fails on a missing resource (empty vector), on another language
    // and on an additional one.
    EXPECT_EQ(languages, std::vector<WORD>{neutral});
  }
}

TEST_F(WindowsResourceTest, DescriptionIsUtf16WithItsZero) {
  HRSRC info = FindResourceA(Module, "DESCRIPTION", MAKEINTRESOURCEA(10));
  ASSERT_NE(info, nullptr);
  const DWORD size = SizeofResource(Module, info);
  const auto* text = static_cast<const wchar_t*>(LockResource(LoadResource(Module, info)));
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(size % 2, 0u);
  // At least one character must exist, or size / 2 - 1 would wrap around below zero.
  ASSERT_GE(size, 2u);
  EXPECT_EQ(text[size / 2 - 1], L'\0');
  EXPECT_EQ(std::wstring(text, 8), L"Voskel: ");
}

TEST_F(WindowsResourceTest, PicturesLoadAtTheirSizes) {
  HMODULE module = LoadLibraryA(VOSKEL_PACKAGE);  // images load from a mapped image
  ASSERT_NE(module, nullptr);
  for (const char* name : {"TDECIMALQUERY", "TDECIMALTABLE"}) {
    SCOPED_TRACE(name);
    // Sizes of zero without LR_DEFAULTSIZE keep the resource's own size, and the DIB section keeps
    // its 4-bit format instead of converting it to the display's.
    HANDLE bitmap = LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION dib{};
    // GetObject returns the bytes it filled in; a bitmap that is not a DIB section would give only
    // the smaller BITMAP.
    ASSERT_EQ(GetObjectA(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBmih.biWidth, 24);
    EXPECT_EQ(dib.dsBmih.biHeight, 24);
    EXPECT_EQ(dib.dsBmih.biBitCount, 4);
    DeleteObject(bitmap);
  }
  // Here zero sizes with LR_DEFAULTSIZE mean the system's icon metrics, so the 32 by 32 below
  // holds where those are 32.
  HICON icon = static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour{};
  ASSERT_NE(GetObjectA(info.hbmColor, sizeof colour, &colour), 0);
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_EQ(colour.bmHeight, 32);
  // GetIconInfo creates both bitmaps for the caller, so they are deleted apart from the icon.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  // A group holding one image: its count is the word at offset 4.
  HRSRC group = FindResourceA(module, "MAINICON", RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
  EXPECT_EQ(dir[4] | dir[5] << 8, 1);
  // The first entry follows the 6-byte header, and its bytes 0 and 1 are width and height.
  EXPECT_EQ(dir[6 + 2], 16);  // colours
  FreeLibrary(module);
}

TEST_F(WindowsResourceTest, VersionBlockThroughTheVersionApi) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(VOSKEL_PACKAGE, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(VOSKEL_PACKAGE, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The returned pointers lead into block, which must therefore outlive them.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Four bytes are one pair of words, language then code page; the same pair in hex, 041904E3,
  // names the string table queried below.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0419);
  EXPECT_EQ(translation[1], 0x04E3);
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\041904E3\\FileVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ(text, "1.0.0.0");
}

}  // namespace
#endif  // _WIN32
