// The resources of the built package, read back through the resource lookup and parsed with the
// test's own readers: palette bitmaps, the icon, the description, the package information and
// options, the version record, and the same resources as Voskel.rc compiles them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "ResourceReader.h"
#include "vcl/DsgnIntf.h"

namespace {

using namespace restest;
using ::testing::ElementsAre;
using ::testing::Pair;

const char16_t* const Title =
    u"Voskel: \u0442\u043e\u0447\u043d\u0430\u044f \u0434\u0435\u0441\u044f\u0442\u0438\u0447"
    u"\u043d\u0430\u044f \u0430\u0440\u0438\u0444\u043c\u0435\u0442\u0438\u043a\u0430 \u0438 "
    u"\u043f\u043e\u043b\u044f BCD";

// The standard 16-colour palette, in index order.
const std::uint32_t Vga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

class VoskelResourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Module = LoadPackage(VOSKEL_PACKAGE); }
  static void TearDownTestSuite() { UnloadPackage(Module); }
  static Bytes Get(LPCSTR Name, LPCSTR Type) { return ResourceBytes(Module, Name, Type); }
  static HMODULE Module;
};
HMODULE VoskelResourceTest::Module = nullptr;

void ExpectVga16(const DibInfo& d) {
  EXPECT_THAT(d.Palette, ElementsAre(Vga16[0], Vga16[1], Vga16[2], Vga16[3], Vga16[4], Vga16[5],
                                     Vga16[6], Vga16[7], Vga16[8], Vga16[9], Vga16[10], Vga16[11],
                                     Vga16[12], Vga16[13], Vga16[14], Vga16[15]));
  EXPECT_THAT(d.Reserved, ::testing::Each(0));
}

TEST_F(VoskelResourceTest, PaletteBitmapsAre24By24SixteenColourUncompressed) {
  std::set<Bytes> pictures;
  for (const char* name : {"TDECIMALQUERY", "TDECIMALTABLE"}) {
    SCOPED_TRACE(name);
    const Bytes b = Get(name, RT_BITMAP);
    ASSERT_FALSE(b.empty());
    const DibInfo d = ReadDib(b);
    EXPECT_EQ(d.HeaderSize, 40u);
    EXPECT_EQ(d.Width, 24);
    EXPECT_EQ(d.Height, 24);  // bottom-up
    EXPECT_EQ(d.Planes, 1);
    EXPECT_EQ(d.BitCount, 4);
    EXPECT_EQ(d.Compression, 0u);
    ExpectVga16(d);
    // 24 pixels of 4 bits are 12 bytes, already a multiple of four.
    EXPECT_EQ(d.SizeImage, 12u * 24);
    EXPECT_EQ(b.size(), d.PixelOffset + 12 * 24);
    // A picture, not a flat field: several colours.
    const TRgbaImage image = DecodeBitmap(b.data(), b.size());
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < image.Pixels.size(); i += 4)
      colours.insert(image.Pixels[i] << 16 | image.Pixels[i + 1] << 8 | image.Pixels[i + 2]);
    EXPECT_GE(colours.size(), 4u);
    pictures.insert(b);
  }
  EXPECT_EQ(pictures.size(), 2u);
  EXPECT_EQ(FindResource(Module, "TDECIMALFIELD", RT_BITMAP), nullptr);
  // Names ignore case; the type must match.
  EXPECT_NE(FindResource(Module, "tDecimalQuery", RT_BITMAP), nullptr);
  EXPECT_EQ(FindResource(Module, "TDECIMALQUERY", RT_RCDATA), nullptr);
}

TEST_F(VoskelResourceTest, MainIconIsOne32By32SixteenColourImageWithItsMask) {
  const Bytes group = Get("MAINICON", RT_GROUP_ICON);
  ASSERT_EQ(group.size(), 6u + 14u);
  Reader r(group);
  EXPECT_EQ(r.U16(), 0);  // reserved
  EXPECT_EQ(r.U16(), 1);  // icon
  ASSERT_EQ(r.U16(), 1);  // one image
  EXPECT_EQ(r.U8(), 32);
  EXPECT_EQ(r.U8(), 32);
  EXPECT_EQ(r.U8(), 16);
  EXPECT_EQ(r.U8(), 0);
  EXPECT_EQ(r.U16(), 1);  // planes
  EXPECT_EQ(r.U16(), 4);  // bits per pixel
  const std::uint32_t bytes = r.U32();
  const std::uint16_t id = r.U16();

  const Bytes image = Get(MAKEINTRESOURCE(id), RT_ICON);
  ASSERT_EQ(image.size(), bytes);
  const DibInfo d = ReadDib(image);
  EXPECT_EQ(d.HeaderSize, 40u);
  EXPECT_EQ(d.Width, 32);
  EXPECT_EQ(d.Height, 64);  // colour rows and mask rows
  EXPECT_EQ(d.BitCount, 4);
  EXPECT_EQ(d.Compression, 0u);
  ExpectVga16(d);
  EXPECT_EQ(image.size(), d.PixelOffset + 16 * 32 + 4 * 32);
  EXPECT_EQ(Get(("#" + std::to_string(id)).c_str(), RT_ICON), image);
  // A round coin: the corners show the background, the middle does not.
  const TRgbaImage pixels = DecodeIconImage(image.data(), image.size());
  auto alpha = [&](int x, int y) { return pixels.Pixels[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 16), 255);
}

TEST_F(VoskelResourceTest, DescriptionIsTheTitleInZeroTerminatedUtf16) {
  const Bytes b = Get("DESCRIPTION", RT_RCDATA);
  ASSERT_EQ(b.size() % 2, 0u);
  Reader r(b);
  EXPECT_EQ(r.WString(), Title);
  EXPECT_EQ(r.Left(), 0u);
  EXPECT_EQ(GetPackageDescription(VOSKEL_PACKAGE),
            "Voskel: \xf2\xee\xf7\xed\xe0\xff \xe4\xe5\xf1\xff\xf2\xe8\xf7\xed\xe0\xff "
            "\xe0\xf0\xe8\xf4\xec\xe5\xf2\xe8\xea\xe0 \xe8 \xef\xee\xeb\xff BCD");
}

TEST_F(VoskelResourceTest, PackageInformationNamesTheIdentityAndLists) {
  const PackageInfoView info = ReadPackageInfo(Get("PACKAGEINFO", RT_RCDATA));
  EXPECT_EQ(info.Flags, pfNeverBuild | pfPackageModule);
  EXPECT_THAT(info.Requires, ElementsAre("VCL35", "VCLDB35"));
  const int weak = ufWeakUnit | ufOrgWeakUnit;
  EXPECT_THAT(info.Contains,
              ElementsAre(Pair("Voskel", ufMainUnit | ufPackageUnit), Pair("Decimal", 0),
                          Pair("DecimalField", 0), Pair("DecimalQuery", 0), Pair("DecimalTable", 0),
                          Pair("Windows", weak), Pair("Messages", weak), Pair("Commctrl", weak),
                          Pair("Imm", weak), Pair("Winspool", weak), Pair("Sysinit", weak)));
  const Bytes options = Get("PACKAGEOPTIONS", RT_RCDATA);
  ASSERT_EQ(options.size(), 4u);
  EXPECT_EQ(Reader(options).U32(), 48u);
}

std::map<std::u16string, std::u16string> Strings(const VersionNode& Table) {
  std::map<std::u16string, std::u16string> strings;
  for (const auto& s : Table.Children) {
    EXPECT_EQ(s.Type, 1);
    strings[s.Key] = s.Text();
  }
  return strings;
}

// Checks the version record's tree and returns its strings.
std::map<std::u16string, std::u16string> CheckVersion(const Bytes& b) {
  const VersionNode root = ReadVersionNode(b, 0);
  EXPECT_EQ(root.Length, b.size());
  EXPECT_EQ(root.Key, u"VS_VERSION_INFO");
  EXPECT_EQ(root.Type, 0);
  EXPECT_EQ(root.ValueLength, 52);
  Reader fixed(root.Value);
  EXPECT_EQ(fixed.U32(), 0xFEEF04BDu);
  fixed.U32();                          // structure version
  EXPECT_EQ(fixed.U32(), 0x00010000u);  // file version 1.0
  EXPECT_EQ(fixed.U32(), 0x00000000u);  // .0.0
  EXPECT_EQ(fixed.U32(), 0x00010000u);  // product version 1.0
  EXPECT_EQ(fixed.U32(), 0x00000000u);  // .0.0
  const VersionNode* info = root.Child(u"StringFileInfo");
  const VersionNode* vars = root.Child(u"VarFileInfo");
  if (!info || !vars) {
    ADD_FAILURE() << "StringFileInfo or VarFileInfo missing";
    return {};
  }
  EXPECT_EQ(info->Children.size(), 1u);
  const VersionNode* table = info->Child(u"041904E3");
  const VersionNode* translation = vars->Child(u"Translation");
  if (!table || !translation) {
    ADD_FAILURE() << "string table 041904E3 or Translation missing";
    return {};
  }
  EXPECT_EQ(translation->Type, 0);
  EXPECT_THAT(translation->Value, ElementsAre(0x19, 0x04, 0xE3, 0x04));
  return Strings(*table);
}

TEST_F(VoskelResourceTest, VersionRecordCarriesVersionOneAndEmptyStrings) {
  const Bytes b = Get(MAKEINTRESOURCE(1), RT_VERSION);
  ASSERT_FALSE(b.empty());
  const auto strings = CheckVersion(b);
  ASSERT_EQ(strings.count(u"FileVersion"), 1u);
  for (const auto& s : strings) {
    const bool versioned = s.first == u"FileVersion" || s.first == u"ProductVersion";
    EXPECT_EQ(s.second, versioned ? u"1.0.0.0" : u"")
        << std::string(s.first.begin(), s.first.end());
  }
  EXPECT_EQ(strings.count(u"ProductVersion"), 1u);
}

// Voskel.rc, compiled by a resource compiler from the generator's files, gives the resources
// that the module carries. Under wine std::system has only cmd.exe: there the host compiles the
// script, in the CTest step package.ResourceScriptCompiles, before this test runs.
TEST_F(VoskelResourceTest, ResourceScriptDescribesTheSameResources) {
#if defined(_WIN32)
  if (std::string(VOSKEL_RC_RES).empty())
    GTEST_SKIP() << "no resource compiler (llvm-rc) installed";
  const std::string out = VOSKEL_RC_RES;
#else
  if (std::string(LLVM_RC).empty()) GTEST_SKIP() << "no resource compiler (llvm-rc) installed";
  const std::string out = ::testing::TempDir() + "voskel-" + std::to_string(getpid()) + ".res";
  // Dash options and "--": llvm-rc also reads "/x" as an option, so an absolute input path
  // such as /check/... would be taken for /C (code page).
  const std::string command = std::string(LLVM_RC) +
                              " -no-preprocess -I " VOSKEL_RC_INPUTS " -FO " + out +
                              " -- " VOSKEL_RC " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
#endif
  std::ifstream file(out, std::ios::binary);
  ASSERT_TRUE(file) << "no compiled resource script " << out;
  const Bytes res((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
#if !defined(_WIN32)
  std::remove(out.c_str());
#endif

  std::map<std::pair<unsigned, std::u16string>, Bytes> byName;
  std::map<unsigned, Bytes> icons;
  for (const ResEntry& e : ReadResFile(res)) {
    if (e.TypeId == 3) icons[e.NameId] = e.Data;
    if (e.Name.empty()) {
      const std::string id = "#" + std::to_string(e.NameId);
      byName[{e.TypeId, std::u16string(id.begin(), id.end())}] = e.Data;
    } else {
      byName[{e.TypeId, e.Name}] = e.Data;
    }
  }
  auto compiled = [&](unsigned Type, const std::u16string& Name) { return byName[{Type, Name}]; };
  EXPECT_EQ(compiled(2, u"TDECIMALQUERY"), Get("TDECIMALQUERY", RT_BITMAP));
  EXPECT_EQ(compiled(2, u"TDECIMALTABLE"), Get("TDECIMALTABLE", RT_BITMAP));
  EXPECT_EQ(compiled(10, u"DESCRIPTION"), Get("DESCRIPTION", RT_RCDATA));
  EXPECT_EQ(compiled(10, u"PACKAGEINFO"), Get("PACKAGEINFO", RT_RCDATA));
  EXPECT_EQ(compiled(10, u"PACKAGEOPTIONS"), Get("PACKAGEOPTIONS", RT_RCDATA));
  // The compiler numbers icon images itself: compare the group's entry and the image it names.
  const Bytes group = compiled(14, u"MAINICON");
  const Bytes ours = Get("MAINICON", RT_GROUP_ICON);
  ASSERT_EQ(group.size(), ours.size());
  EXPECT_TRUE(std::equal(group.begin(), group.end() - 2, ours.begin()));
  EXPECT_EQ(icons[Reader(group, group.size() - 2).U16()], Get(MAKEINTRESOURCE(1), RT_ICON));
  // Its version record is laid out by the compiler; what it says must agree.
  EXPECT_EQ(CheckVersion(compiled(16, u"#1")), CheckVersion(Get(MAKEINTRESOURCE(1), RT_VERSION)));
}

}  // namespace
