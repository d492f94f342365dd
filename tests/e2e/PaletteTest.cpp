// voskel palette: the package loaded as the design environment loads it, its palette listed and
// its button bitmaps written as PNG files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "VoskelRun.h"

namespace e2e {
namespace {

TEST(Palette, ListsTheDataAccessPageAndTheClassWithoutAButton) {
  const RunResult r = RunVoskel({"palette"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const std::string tail =
      "Page \"Data Access\"\n"
      "  TDecimalQuery  TQuery     icon 24x24\n"
      "  TDecimalTable  TTable     icon 24x24\n"
      "\n"
      "Known without a button\n"
      "  TDecimalField  TBCDField\n";
  ASSERT_GE(r.Out.size(), tail.size());
  EXPECT_EQ(r.Out.substr(r.Out.size() - tail.size()), tail) << r.Out;
  EXPECT_NE(r.Out.find("Requires     VCL35, VCLDB35\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Contains     Voskel, Decimal, DecimalField, DecimalQuery, DecimalTable\n"),
            std::string::npos)
      << r.Out;
}

std::uint32_t BigEndian32(const std::string& Bytes, std::size_t At) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(Bytes[At + i]);
  return v;
}

namespace fs = std::filesystem;

// Where the export writes a button's picture (the system's own separator).
std::string IconFile(const std::string& Dir, const std::string& Class) {
  return (fs::path(Dir) / (Class + ".png")).string();
}

// A link at a target name is never followed (a planted one would make the export overwrite or
// create the file it points at); a regular file there is replaced whole, anything else refused.
TEST(Palette, ExportFollowsNoLinkAndReplacesOnlyARegularFile) {
  TempDir dir;
  const std::string victim = dir / "victim", missing = dir / "missing";
  FILE* f = std::fopen(victim.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("mine", f);
  std::fclose(f);
  std::vector<std::string> refused = {dir / "icons-dir"};
  fs::create_directories(IconFile(refused[0], "TDecimalQuery"));
#if !defined(_WIN32)
  for (const std::string& target : {victim, missing}) {
    const std::string icons = dir / ("icons-" + target.substr(target.rfind('/') + 1));
    fs::create_directory(icons);
    ASSERT_EQ(::symlink(target.c_str(), IconFile(icons, "TDecimalQuery").c_str()), 0);
    refused.push_back(icons);
  }
#endif
  for (const std::string& icons : refused) {
    const RunResult r = RunVoskel({"palette", "--export-icons", icons});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "voskel: cannot write " + IconFile(icons, "TDecimalQuery") +
                         ": it exists and is not a regular file\n");
  }
  EXPECT_EQ(ReadFileBytes(victim), "mine");
  EXPECT_FALSE(fs::exists(missing));

  const std::string icons = dir / "icons";
  ASSERT_EQ(RunVoskel({"palette", "--export-icons", icons}).ExitCode, 0);
  const std::string first = ReadFileBytes(IconFile(icons, "TDecimalTable"));
  const RunResult again = RunVoskel({"palette", "--export-icons", icons});
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(ReadFileBytes(IconFile(icons, "TDecimalTable")), first);
  const auto entries = std::distance(fs::directory_iterator(icons), fs::directory_iterator());
  EXPECT_EQ(entries, 2);  // the two pictures: no temporary file is left
}

TEST(Palette, ExportsEachButtonBitmapAsPng) {
  TempDir dir;
  const std::string icons = dir / "icons/palette";  // made with its parents
  const RunResult r = RunVoskel({"palette", "--csv", "--export-icons", icons});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "page,class,parent,icon,file\r\n"
            "Data Access,TDecimalQuery,TQuery,24x24," +
                IconFile(icons, "TDecimalQuery") +
                "\r\n"
                "Data Access,TDecimalTable,TTable,24x24," +
                IconFile(icons, "TDecimalTable") +
                "\r\n"
                ",TDecimalField,TBCDField,,\r\n");
  for (const char* name : {"TDecimalQuery", "TDecimalTable"}) {
    const std::string png = ReadFileBytes(IconFile(icons, name));
    ASSERT_GT(png.size(), 33u) << name;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << name;
    EXPECT_EQ(BigEndian32(png, 16), 24u) << name;
    EXPECT_EQ(BigEndian32(png, 20), 24u) << name;
    EXPECT_EQ(png.substr(24, 5), std::string("\x08\x06\x00\x00\x00", 5)) << name;  // 8-bit RGBA
    // Every chunk's CRC holds, and the one IDAT inflates to 24 rows of a filter byte and 24
    // pixels, with transparent ones (the background) and opaque ones.
    std::string rows;
    std::size_t at = 8;
    for (int chunks = 0; chunks < 3; ++chunks) {
      ASSERT_LE(at + 12, png.size()) << name;
      const std::uint32_t length = BigEndian32(png, at);
      ASSERT_LE(at + 12 + length, png.size()) << name;
      const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
      EXPECT_EQ(crc32(0, typed, length + 4), BigEndian32(png, at + 8 + length)) << name;
      if (png.compare(at + 4, 4, "IDAT") == 0) {
        rows.resize(24 * 97 + 1);
        uLongf size = static_cast<uLongf>(rows.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&rows[0]), &size, typed + 4, length), Z_OK);
        rows.resize(size);
      }
      at += 12 + length;
    }
    EXPECT_EQ(png.compare(png.size() - 8, 4, "IEND"), 0) << name;
    ASSERT_EQ(rows.size(), 24u * 97) << name;
    std::size_t transparent = 0, opaque = 0;
    for (std::size_t y = 0; y < 24; ++y) {
      EXPECT_EQ(rows[y * 97], 0) << name << " row " << y;
      for (std::size_t x = 0; x < 24; ++x) {
        const auto alpha = static_cast<unsigned char>(rows[y * 97 + 1 + 4 * x + 3]);
        transparent += alpha == 0;
        opaque += alpha == 255;
      }
    }
    EXPECT_GT(transparent, 0u) << name;
    EXPECT_GT(opaque, 0u) << name;
    EXPECT_EQ(transparent + opaque, 24u * 24) << name;
  }
}

TEST(Palette, LoadsThePackageGivenAndReportsOneThatIsNone) {
  const RunResult ok = RunVoskel({"palette", "--package", VOSKEL_PACKAGE, "--csv"});
  EXPECT_EQ(ok.ExitCode, 0) << ok.Err;
  EXPECT_NE(ok.Out.find("Data Access,TDecimalQuery"), std::string::npos);

  const RunResult missing = RunVoskel({"palette", "--package", "/nonexistent/libvoskel.so"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Err, "voskel: package '/nonexistent/libvoskel.so' does not exist\n");

#if !defined(_WIN32)
  // A path with control characters is shown escaped, in the listing too (Windows allows no
  // control characters in file names).
  TempDir dir;
  const std::string odd = dir / "odd\x1b]0;title\a";
  fs::create_directory(odd);
  ASSERT_EQ(::symlink(VOSKEL_PACKAGE, (odd + "/libvoskel.so").c_str()), 0);
  const RunResult escaped = RunVoskel({"palette", "--package", odd + "/libvoskel.so"});
  EXPECT_EQ(escaped.ExitCode, 0) << escaped.Err;
  EXPECT_NE(escaped.Out.find("Package      " + dir.Path().string() +
                             "/odd\\x1b]0;title\\x07/libvoskel.so\n"),
            std::string::npos)
      << escaped.Out;
#endif

  // A shared library that is not a package: the loader says so, in one line.
  const RunResult notPackage = RunVoskel({"palette", "--package", VOSKEL_NOT_A_PACKAGE});
  EXPECT_EQ(notPackage.ExitCode, 1);
  EXPECT_NE(notPackage.Err.find("It is not a package"), std::string::npos) << notPackage.Err;
  EXPECT_EQ(notPackage.Err.find('\n'), notPackage.Err.size() - 1) << notPackage.Err;
}

}  // namespace
}  // namespace e2e
