// voskel palette: the package loaded as the design environment loads it, its palette listed and
// its button bitmaps written as PNG files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>

#include <cstdint>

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

// A link at a target name is never followed (a planted one would make the export overwrite or
// create the file it points at); a regular file there is replaced whole.
TEST(Palette, ExportFollowsNoLinkAndReplacesOnlyARegularFile) {
  TempDir dir;
  const std::string victim = dir / "victim", missing = dir / "missing";
  FILE* f = std::fopen(victim.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("mine", f);
  std::fclose(f);
  for (const std::string& target : {victim, missing}) {
    const std::string icons = dir / ("icons-" + target.substr(target.rfind('/') + 1));
    ASSERT_EQ(::mkdir(icons.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), (icons + "/TDecimalQuery.png").c_str()), 0);
    const RunResult r = RunVoskel({"palette", "--export-icons", icons});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "voskel: cannot write " + icons +
                         "/TDecimalQuery.png: it exists and is not a regular file\n");
  }
  EXPECT_EQ(ReadFileBytes(victim), "mine");
  EXPECT_NE(::access(missing.c_str(), F_OK), 0);

  const std::string icons = dir / "icons";
  ASSERT_EQ(RunVoskel({"palette", "--export-icons", icons}).ExitCode, 0);
  const std::string first = ReadFileBytes(icons + "/TDecimalTable.png");
  const RunResult again = RunVoskel({"palette", "--export-icons", icons});
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(ReadFileBytes(icons + "/TDecimalTable.png"), first);
  namespace fs = std::filesystem;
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
                icons +
                "/TDecimalQuery.png\r\n"
                "Data Access,TDecimalTable,TTable,24x24," +
                icons +
                "/TDecimalTable.png\r\n"
                ",TDecimalField,TBCDField,,\r\n");
  for (const char* name : {"TDecimalQuery", "TDecimalTable"}) {
    const std::string png = ReadFileBytes(icons + "/" + name + ".png");
    ASSERT_GT(png.size(), 33u) << name;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << name;
    EXPECT_EQ(BigEndian32(png, 16), 24u) << name;
    EXPECT_EQ(BigEndian32(png, 20), 24u) << name;
    EXPECT_EQ(png[25], 6) << name;  // colour type RGBA: the background is transparent
  }
}

TEST(Palette, LoadsThePackageGivenAndReportsOneThatIsNone) {
  const RunResult ok = RunVoskel({"palette", "--package", VOSKEL_PACKAGE, "--csv"});
  EXPECT_EQ(ok.ExitCode, 0) << ok.Err;
  EXPECT_NE(ok.Out.find("Data Access,TDecimalQuery"), std::string::npos);

  const RunResult missing = RunVoskel({"palette", "--package", "/nonexistent/libvoskel.so"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Err, "voskel: package '/nonexistent/libvoskel.so' does not exist\n");

  // A path with control characters is shown escaped, in the listing too.
  TempDir dir;
  const std::string odd = dir / "odd\x1b]0;title\a";
  ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(VOSKEL_PACKAGE, (odd + "/libvoskel.so").c_str()), 0);
  const RunResult escaped = RunVoskel({"palette", "--package", odd + "/libvoskel.so"});
  EXPECT_EQ(escaped.ExitCode, 0) << escaped.Err;
  EXPECT_NE(
      escaped.Out.find("Package      " + dir.Path() + "/odd\\x1b]0;title\\x07/libvoskel.so\n"),
      std::string::npos)
      << escaped.Out;

  // A shared library that is not a package: the loader says so, in one line.
  const RunResult notPackage = RunVoskel({"palette", "--package", VOSKEL_NOT_A_PACKAGE});
  EXPECT_EQ(notPackage.ExitCode, 1);
  EXPECT_NE(notPackage.Err.find("It is not a package"), std::string::npos) << notPackage.Err;
  EXPECT_EQ(notPackage.Err.find('\n'), notPackage.Err.size() - 1) << notPackage.Err;
}

}  // namespace
}  // namespace e2e
