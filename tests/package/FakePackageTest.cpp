// Loading, registering and unloading package modules as a host does, with small fake packages
// whose units trace their start and stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "ModuleFiles.h"
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "PosixCompat.h"
#include "vcl/DsgnIntf.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A component class of the test program itself. Registered next to the package's classes, it shows
// that unloading a package leaves the registrations of other modules alone.
class TTestDataSet : public TComponent {
  VCL_DECLARE_CLASS(TTestDataSet)
 public:
  explicit TTestDataSet(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TTestDataSet, TComponent) {}

// What the packages' units have traced so far, or an empty string when the variable is unset. It
// is kept in the process environment, so it can still be read once the module that wrote it is
// unmapped.
std::string Trace() {
  const char* t = std::getenv("FAKE_PACKAGE_TRACE");
  return t ? t : "";
}

// The class names on Page in the order of its buttons, copied into strings that stay valid after
// the classes' module is unloaded.
std::vector<std::string> ButtonNames(const char* Page) {
  std::vector<std::string> names;
  for (const auto& b : GetPaletteButtons(Page))
    names.push_back(b.ComponentClass->ClassName().str());
  return names;
}

// The file name the system gives module NAME.
std::string ModuleName(const std::string& Name) {
#if defined(_WIN32)
  return Name + ".dll";
#else
  return "lib" + Name + ".so";
#endif
}

// The process id in the name keeps test processes running side by side from overwriting each
// other's module copies.
std::filesystem::path CopyDirectory() {
  return std::filesystem::temp_directory_path() /
         ("voskel-package-test-" + std::to_string(getpid()));
}

// A private copy of a module: the dynamic linker loads it as a module of its own.
std::string CopyOf(const char* Path, const std::string& Name) {
  namespace fs = std::filesystem;
  const fs::path dir = CopyDirectory();
  fs::create_directories(dir);
  const fs::path copy = dir / Name;
  // Overwriting lets a name be used again by a later call in the same process.
  fs::copy_file(Path, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

class FakePackageTest : public ::testing::Test {
 protected:
  // A mapped copy may be removed on POSIX systems: the mapping keeps its pages. Windows keeps the
  // file of a module still mapped (a failed start's), which is then left behind.
  static void TearDownTestSuite() {
    // The error is dropped, so a file the system will not remove does not fail the suite.
    std::error_code ignored;
    std::filesystem::remove_all(CopyDirectory(), ignored);
  }
  void SetUp() override {
    // The tests compare the whole trace, so each one has to start with none; a leftover failure
    // setting would stop the packages from starting.
    unsetenv("FAKE_PACKAGE_TRACE");
    unsetenv("FAKE_PACKAGE_FAIL");
  }
  void TearDown() override {
    unsetenv("FAKE_PACKAGE_FAIL");
    // Classes registered by the test program itself belong to no package and no UnloadPackage
    // drops them. Its module is found through one of its own classes and cleared here, so that
    // TTestDataSet does not show up in a later test's palette.
    UnRegisterModuleClasses(FindHInstance(TTestDataSet::StaticClass()));
  }
};

// The trace grows by "+Unit " for a start and "-Unit " for a stop, so comparing it whole checks
// the order as well as the number of calls.
TEST_F(FakePackageTest, LoadStartsTheUnitsInOrderAndUnloadStopsThemInReverse) {
  HMODULE m = LoadPackage(FAKE_PACKAGE);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField ");
  EXPECT_NE(GetModuleHandle(FAKE_PACKAGE), nullptr);
  UnloadPackage(m);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField -FakeField -FakeQuery -FakePkg ");
  EXPECT_EQ(GetModuleHandle(FAKE_PACKAGE), nullptr);
}

// The second load returns the same handle and starts nothing. Loads are counted: with two users,
// the first unload leaves the trace and the mapping as they are, and the second one stops the
// units.
TEST_F(FakePackageTest, LoadingTwiceCountsUsersOfOneModule) {
  HMODULE first = LoadPackage(FAKE_PACKAGE);
  HMODULE second = LoadPackage(FAKE_PACKAGE);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField ");
  UnloadPackage(second);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField ");
  EXPECT_NE(GetModuleHandle(FAKE_PACKAGE), nullptr);
  UnloadPackage(first);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField -FakeField -FakeQuery -FakePkg ");
  // The count has reached zero, so the old handle is refused instead of the units being stopped a
  // second time.
  EXPECT_THAT([&] { UnloadPackage(first); },
              ::testing::ThrowsMessage<EPackageError>(::testing::StrEq("Invalid package handle")));
}

// Units are told apart by name, not by file: the copy is a different module to the system, yet it
// contains FakePkg again. The refusal must name the package that already holds the unit.
TEST_F(FakePackageTest, SecondModuleWithTheSameUnitsIsRefused) {
  HMODULE m = LoadPackage(FAKE_PACKAGE);
  const std::string copy = CopyOf(FAKE_PACKAGE, ModuleName("fakepkg"));
  EXPECT_THAT([&] { LoadPackage(copy); },
              ::testing::ThrowsMessage<EPackageError>(AllOf(
                  StartsWith("Can't load package " + copy + ".\n"),
                  HasSubstr("unit FakePkg, which is also contained in package " FAKE_PACKAGE))));
  // The refused copy is unmapped again, and the unchanged trace below shows that none of its units
  // was started.
  EXPECT_EQ(GetModuleHandle(copy.c_str()), nullptr);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField ");
  UnloadPackage(m);
}

#if defined(_WIN32)
// Reads Size bytes, at most four, as a little-endian number: the bytes 34 12 give 0x1234. An
// offset past the end throws through at().
std::uint32_t Le(const std::vector<char>& Bytes, std::size_t At, int Size) {
  std::uint32_t value = 0;
  // Starts at the highest byte, so each shift makes room for the next lower one.
  for (int i = Size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(Bytes.at(At + static_cast<std::size_t>(i)));
  return value;
}

// The counterpart of Le: writes the low Size bytes of Value, lowest first, and leaves the file's
// length unchanged.
void SetLe(std::vector<char>& Bytes, std::size_t At, int Size, std::uint32_t Value) {
  for (int i = 0; i < Size; ++i, Value >>= 8)
    Bytes.at(At + static_cast<std::size_t>(i)) = static_cast<char>(Value & 0xFF);
}

// A copy of the fake package whose PE headers Patch changes; it gets the offset of the PE
// signature and the bytes of the whole file.
template <class F>
std::string PatchedCopy(const std::string& Name, F Patch) {
  const std::string copy = CopyOf(FAKE_PACKAGE, ModuleName(Name));
  std::vector<char> bytes;
  {
    // The enclosing block closes this stream before the same file is opened again for writing.
    std::ifstream in(copy, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A PE file keeps the offset of its PE signature in the four bytes at 0x3C. Le returns it by
  // value, so Patch may overwrite that very field.
  Patch(Le(bytes, 0x3C, 4), bytes);
  // The temporary stream is flushed and closed at the end of this statement, before a caller can
  // load the file.
  std::ofstream(copy, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return copy;
}
#endif

// Each case pairs a path with the reason expected in the message. The loop at the end also checks
// that every refusal begins with the path as it was given.
TEST_F(FakePackageTest, ModulesThatCannotBePackagesAreRefusedByName) {
  // A module cut short: the loader would map its contents past the end of the file.
  const std::string cut = CopyOf(FAKE_PACKAGE, ModuleName("fakecut"));
  std::filesystem::resize_file(cut, 2048);  // the headers stay, the code is gone
  const std::string dir = std::filesystem::path(cut).parent_path().string();
  const char* const damaged = "Its file is truncated or damaged.";
  struct Case {
    std::string Path;
    ::testing::Matcher<std::string> Reason;
  };
  std::vector<Case> cases = {
      {cut, HasSubstr(damaged)},
      {dir + "/", HasSubstr("Its file is not a regular file.")},
      {"", HasSubstr("No module name given.")},
      {VCL35_LIBRARY, HasSubstr("It is not a package: it has no package information.")},
      {FAKE_NO_ENTRY_POINTS, HasSubstr("it has no Initialize and Finalize entry points.")},
  };
#if defined(_WIN32)
  // Headers that place the PE header, the section table or a section's data past the end.
  const std::string pastHeader = PatchedCopy("fakepe", [](std::uint32_t, std::vector<char>& b) {
    // Eight bytes before the end there is room for the 4-byte signature but not for the 20-byte
    // file header that follows it.
    SetLe(b, 0x3C, 4, static_cast<std::uint32_t>(b.size()) - 8);
  });
  // The field at pe + 6 is the number of sections. With 65535 of them at 40 bytes each, the
  // section table would take 2,621,400 bytes.
  const std::string pastTable =
      PatchedCopy("fakesections", [](std::uint32_t pe, auto& b) { SetLe(b, pe + 6, 2, 0xFFFF); });
  const std::string pastData = PatchedCopy("fakedata", [](std::uint32_t pe, auto& b) {
    // The first section header follows the 4-byte signature, the 20-byte file header and the
    // optional header, whose size is stored at pe + 20. An optional header of 240 bytes puts it at
    // pe + 264.
    const std::size_t section = pe + 24 + Le(b, pe + 20, 2);
    // Moves the start of the section's data (field 20) to half its size (field 16) before the end
    // of the file: of 1024 bytes, the last 512 would lie outside.
    SetLe(b, section + 20, 4, static_cast<std::uint32_t>(b.size()) - Le(b, section + 16, 4) / 2);
  });
  // No module at all: text under a module's name.
  const std::string text = (std::filesystem::path(dir) / "faketext.dll").string();
  // The system's message for such a file has a %1 where the file name belongs. The case below
  // wants the path in the text and no %1 left over.
  std::ofstream(text) << "not a module\n";
  // The system's text for a missing module, Windows' own or wine's.
  const auto notFound = ::testing::AnyOf(HasSubstr(": The specified module could not be found"),
                                         HasSubstr(": Module not found"));
  cases.insert(
      cases.end(),
      {
          {pastHeader, HasSubstr(damaged)},
          {pastTable, HasSubstr(damaged)},
          {pastData, HasSubstr(damaged)},
          {text, AllOf(HasSubstr(text + ": "), Not(HasSubstr("%1")))},
          {"version.dll", HasSubstr("It is not a package: it has no package information.")},
          {"C:/nonexistent/nothing.dll",
           AllOf(HasSubstr("\nC:/nonexistent/nothing.dll: "), notFound)},
          {FAKE_BAD_REQUIRES,
           AllOf(HasSubstr("It requires package NOSUCHPKG, which cannot be loaded: "
                           "nosuchpkg.dll: "),
                 notFound)},
      });
#else
  // A FIFO would block the loader for good; a device is no module file either.
  const std::string fifo = dir + "/libfakefifo.so";
  // An assertion, because the case below would report a missing file instead of a FIFO if this
  // failed.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.insert(
      cases.end(),
      {
          {fifo, HasSubstr("Its file is not a regular file.")},
          {"/dev/zero", HasSubstr("Its file is not a regular file.")},
          {"/nonexistent/libnothing.so", HasSubstr("cannot open shared object file")},
          {FAKE_BAD_REQUIRES, HasSubstr("It requires package NOSUCHPKG, which cannot be loaded: ")},
      });
#endif
  for (const Case& c : cases) {
    // All cases share one loop, so the path is attached to a failure to tell which one it was.
    SCOPED_TRACE(c.Path);
    EXPECT_THAT([&] { LoadPackage(c.Path); },
                ::testing::ThrowsMessage<EPackageError>(
                    AllOf(StartsWith("Can't load package " + c.Path + ".\n"), c.Reason)));
  }
  // A refused module must not stay mapped, neither for its own missing entry points nor for a
  // required package that cannot be found.
  EXPECT_EQ(GetModuleHandle(FAKE_NO_ENTRY_POINTS), nullptr);
  EXPECT_EQ(GetModuleHandle(FAKE_BAD_REQUIRES), nullptr);
}

TEST_F(FakePackageTest, FailedUnitStartStopsTheStartedUnitsAndPropagates) {
  // A copy, because a module whose own code raised stays mapped for the error's sake.
  const std::string copy = CopyOf(FAKE_PACKAGE, ModuleName("fakefail"));
  // Names the unit whose start is to raise; the units before it start normally.
  setenv("FAKE_PACKAGE_FAIL", "FakeField", 1);
  EXPECT_THAT([&] { LoadPackage(copy); },
              ::testing::ThrowsMessage<Exception>(::testing::StrEq("FakeField cannot start")));
  // FakeField appears neither as started nor as stopped. The two units that did start are stopped
  // in reverse order before the error reaches the caller.
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery -FakeQuery -FakePkg ");
  // Even if the file is still mapped after the failed start, it does not count as a loaded
  // package.
  EXPECT_THROW(UnloadPackage(GetModuleHandle(copy.c_str())), EPackageError);  // not loaded
  // Both variables are cleared before the second try: the first would make FakeField raise again,
  // the second would leave the failed start in the trace compared below.
  unsetenv("FAKE_PACKAGE_FAIL");
  unsetenv("FAKE_PACKAGE_TRACE");
  // The failure must leave nothing behind that blocks the same file, such as unit names still held
  // by the first attempt.
  HMODULE m = LoadPackage(copy);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField ");
  UnloadPackage(m);
}

// Loading the dependent package brings in the one it requires, whose units start before FakeDep.
// The two are then released one at a time to show who keeps the required package running.
TEST_F(FakePackageTest, RequiredPackageStartsFirstAndStopsLast) {
  HMODULE dependent = LoadPackage(FAKE_DEPENDENT);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField +FakeDep ");
  // The host loading the required package itself shares its running copy.
  HMODULE required = LoadPackage(FAKE_PACKAGE);
  EXPECT_EQ(required, GetModuleHandle(FAKE_PACKAGE));
  UnloadPackage(dependent);
  // Only FakeDep stops here, because the host's own load still holds the required package.
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField +FakeDep -FakeDep ");
  // The last user is gone, so the required package now stops its units in reverse and is unmapped.
  UnloadPackage(required);
  EXPECT_EQ(Trace(),
            "+FakePkg +FakeQuery +FakeField +FakeDep -FakeDep -FakeField -FakeQuery -FakePkg ");
  EXPECT_EQ(GetModuleHandle(FAKE_DEPENDENT), nullptr);
  EXPECT_EQ(GetModuleHandle(FAKE_PACKAGE), nullptr);
}

// One call of the GetPackageInfo callback, kept so that a whole listing can be compared in order.
struct InfoItem {
  std::string Name;
  TNameType Type;
  int Flags;
  bool operator==(const InfoItem& o) const {
    return Name == o.Name && Type == o.Type && Flags == o.Flags;
  }
};

// The callback handed to GetPackageInfo. Param comes back untyped and must be the address of a
// vector of InfoItem, as in the calls below.
void Collect(const AnsiString& Name, TNameType Type, unsigned char Flags, void* Param) {
  static_cast<std::vector<InfoItem>*>(Param)->push_back({Name.str(), Type, Flags});
}

TEST_F(FakePackageTest, PackageInfoListsRequiredPackagesThenUnits) {
  HMODULE m = LoadPackage(FAKE_PACKAGE);
  std::vector<InfoItem> items;
  int flags = 0;
  GetPackageInfo(m, &items, flags, Collect);
  // The hand-made data in the next test begins with the same value, stored as the little-endian
  // bytes 01 00 00 40.
  EXPECT_EQ(flags, 0x40000001);
  EXPECT_THAT(items, ElementsAre(InfoItem{"VCL35", ntRequiresPackage, 0},
                                 InfoItem{"FakePkg", ntContainsUnit, ufMainUnit | ufPackageUnit},
                                 InfoItem{"FakeQuery", ntContainsUnit, 0},
                                 InfoItem{"FakeField", ntContainsUnit, 0},
                                 InfoItem{"Sysinit", ntContainsUnit, ufWeakUnit | ufOrgWeakUnit}));
  UnloadPackage(m);
  // A module that can be found by handle but is no package: the query has to raise, not report an
  // empty list.
  HMODULE platform = GetModuleHandle(VCL35_LIBRARY);
  EXPECT_THAT([&] { GetPackageInfo(platform, &items, flags, Collect); },
              ::testing::ThrowsMessage<EPackageError>(
                  StartsWith("Cannot access package information for package ")));
}

// Feeds hand-made package information to GetPackageInfo: first a valid block, then every shorter
// cut of it, then patched counts and names. The info helper hides how each platform gets the bytes
// into a module.
TEST_F(FakePackageTest, DamagedPackageInformationIsRefused) {
#if defined(_WIN32)
  // Copies of the fake package whose PACKAGEINFO is rewritten, mapped as data.
  int copies = 0;
  // The counter gives each variant a file of its own, so a new one neither overwrites an earlier
  // copy nor is taken for it.
  auto copyWith = [&](const std::vector<std::uint8_t>& Bytes) {
    const std::string copy =
        CopyOf(FAKE_PACKAGE, ModuleName("fakedamaged" + std::to_string(++copies)));
    voskel_test::ReplaceRcData(copy, "PACKAGEINFO", Bytes);
    return copy;
  };
  auto info = [&](std::vector<std::uint8_t> Bytes, std::size_t Size) {
    Bytes.resize(Size);
    HMODULE m = voskel_test::LoadAsData(copyWith(Bytes));
    // A different error type from the expected EPackageError, so a copy that cannot be mapped is
    // not counted as a correct refusal.
    if (!m) throw std::runtime_error("a patched copy cannot be mapped");
    // Releases the mapping on the way out, also when GetPackageInfo throws, as it does for the
    // damaged variants.
    struct Mapped {
      HMODULE M;
      ~Mapped() { voskel_test::ReleaseModule(M); }
    } mapped{m};
    std::vector<InfoItem> items;
    int flags = 0;
    GetPackageInfo(m, &items, flags, Collect);
    return items;
  };
#else
  HMODULE m = dlopen(FAKE_DAMAGED, RTLD_NOW);
  ASSERT_NE(m, nullptr);
  // The module exports a function that sets the information it presents, so one mapping serves all
  // variants.
  auto set = reinterpret_cast<void (*)(const std::uint8_t*, unsigned)>(dlsym(m, "SetPackageInfo"));
  ASSERT_NE(set, nullptr);
  auto info = [&](std::vector<std::uint8_t> Bytes, std::size_t Size) {
    set(Bytes.data(), static_cast<unsigned>(Size));
    std::vector<InfoItem> items;
    int flags = 0;
    GetPackageInfo(m, &items, flags, Collect);
    return items;
  };
#endif
  // Flags, one required package (hash, name), one unit (flags, hash, name).
  const std::vector<std::uint8_t> valid = {0x01, 0, 0, 0x40, 1, 0, 0, 0, 0,   'V', 'C', 'L', '3',
                                           '5',  0, 1, 0,    0, 0, 3, 0, 'D', 'm', 'g', 0};
  // In the 25 bytes, the flags are at 0, the package count at 4, its hash at 8 and its name at 9;
  // the unit count is at 15, the unit's flags at 19, its hash at 20 and its name at 21.
  EXPECT_THAT(info(valid, valid.size()), ElementsAre(InfoItem{"VCL35", ntRequiresPackage, 0},
                                                     InfoItem{"Dmg", ntContainsUnit, 3}));
#if defined(_WIN32)
  const std::size_t shortest = 1;  // the resource update calls write no empty resource
#else
  const std::size_t shortest = 0;
#endif
  // Every proper prefix is tried. Even the cut to 24 bytes, which loses just the zero that ends
  // "Dmg", has to be refused.
  for (std::size_t cut = shortest; cut < valid.size(); ++cut)
    EXPECT_THROW(info(valid, cut), EPackageError) << "cut to " << cut << " bytes";
  // Returns a copy of the valid block with bytes overwritten from At on; the length stays the
  // same, so only the contents are wrong.
  auto with = [&](std::size_t At, std::initializer_list<std::uint8_t> Patch) {
    std::vector<std::uint8_t> b = valid;
    for (std::uint8_t x : Patch) b.at(At++) = x;
    return b;
  };
  // As signed 32-bit numbers the first two counts are -1 and 2147483647. The third claims nine
  // units where the data holds one.
  for (const auto& damaged : {with(4, {0xFF, 0xFF, 0xFF, 0xFF}),  // negative count
                              with(4, {0xFF, 0xFF, 0xFF, 0x7F}),  // count beyond the data
                              with(15, {9, 0, 0, 0}),             // units beyond the data
                              with(9, {0})}) {                    // an empty name
    EXPECT_THROW(info(damaged, damaged.size()), EPackageError);
  }
#if defined(_WIN32)
  // Seven bytes end inside the package count, which takes up bytes 4 to 7.
  const std::string package = copyWith({valid.begin(), valid.begin() + 7});
#else
  set(valid.data(), 7);
  const std::string package = FAKE_DAMAGED;
#endif
  // Loading goes through the same information and must refuse it too, with a message of its own.
  EXPECT_THAT([&] { LoadPackage(package); }, ::testing::ThrowsMessage<EPackageError>(
                                                 HasSubstr("Its package information is damaged.")));
#if !defined(_WIN32)
  dlclose(m);
#endif
}

TEST_F(FakePackageTest, DescriptionIsReadWithoutLoadingAsAPackage) {
  EXPECT_EQ(GetPackageDescription(FAKE_PACKAGE), "Fake package");
  // The empty trace shows that reading the description started no unit.
  EXPECT_EQ(Trace(), "");
  EXPECT_EQ(GetPackageDescription(FAKE_DEPENDENT), "");
  EXPECT_THROW(GetPackageDescription("/nonexistent/libnothing.so"), EPackageError);
  EXPECT_THROW(GetPackageDescription(nullptr), EPackageError);
}

TEST_F(FakePackageTest, RegisteredPackageFillsThePaletteAndUnloadingForgetsIt) {
  TComponentClass mine[] = {TTestDataSet::StaticClass()};
  // The last argument is the index of the last class in the array, not a count, so 0 registers the
  // one class.
  RegisterComponents("Data Access", mine, 0);
  HMODULE m = LoadPackage(FAKE_PACKAGE);
  RegisterPackage(m);

  // Buttons stand in order of registration: the program's class came first, and the package's
  // joins the same page behind it.
  EXPECT_THAT(ButtonNames("Data Access"), ElementsAre("TTestDataSet", "TFakeDbQuery"));
  const TPaletteButton query = GetPaletteButtons("Data Access")[1];
  EXPECT_EQ(query.Module, m);
  HRSRC bitmap = FindResource(m, "TFAKEDBQUERY", RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  // The button points at the resource inside the module itself, so its bitmap can be used only
  // while the package stays mapped.
  EXPECT_EQ(query.Bitmap, LockResource(LoadResource(m, bitmap)));
  EXPECT_EQ(query.BitmapSize, SizeofResource(m, bitmap));
  TPersistentClass field = GetClass("TFakeDbField");
  ASSERT_NE(field, nullptr);
  // A class registered without an icon has no button but can still be found by name.
  EXPECT_THAT(GetNoIconClasses(), ElementsAre(field));
  EXPECT_EQ(GetClass("TFakeDbQuery"), query.ComponentClass);

  // The design host may drop the registrations and make them again while the module stays.
  UnregisterPackage(m);
  EXPECT_THAT(ButtonNames("Data Access"), ElementsAre("TTestDataSet"));
  RegisterPackage(m);
  // Registering again gives the same two buttons, with nothing doubled from the first round.
  EXPECT_THAT(ButtonNames("Data Access"), ElementsAre("TTestDataSet", "TFakeDbQuery"));

  // The package is still registered at this point, so unloading has to drop its buttons and
  // classes by itself; they would otherwise refer to unmapped code.
  UnloadPackage(m);
  EXPECT_THAT(ButtonNames("Data Access"), ElementsAre("TTestDataSet"));
  EXPECT_TRUE(GetNoIconClasses().empty());
  EXPECT_EQ(GetClass("TFakeDbQuery"), nullptr);
  EXPECT_EQ(GetClass("TFakeDbField"), nullptr);
  EXPECT_EQ(GetClass("TTestDataSet"), TTestDataSet::StaticClass());
}

TEST_F(FakePackageTest, ClashingClassNameFailsRegistrationAndLeavesNothingOfIt) {
  HMODULE first = LoadPackage(FAKE_PACKAGE);
  RegisterPackage(first);
  TPersistentClass original = GetClass("TFakeDbQuery");
  // Loading succeeds, since the class names meet only when the package registers.
  HMODULE clash = LoadPackage(FAKE_CLASH);
  EXPECT_THAT([&] { RegisterPackage(clash); },
              ::testing::ThrowsMessage<Exception>(HasSubstr("TFakeDbQuery already exists")));
  // Registration is all or nothing: neither the helper class nor the "Clash" page may remain, and
  // the first package keeps its class and its button.
  EXPECT_EQ(GetClass("TFakeClashHelper"), nullptr);
  EXPECT_TRUE(GetPaletteButtons("Clash").empty());
  EXPECT_EQ(GetClass("TFakeDbQuery"), original);
  EXPECT_THAT(ButtonNames("Data Access"), ElementsAre("TFakeDbQuery"));
  // The failed registration did not unload the module, so the host still has to release it.
  UnloadPackage(clash);
  UnloadPackage(first);
  // This test registers no class of its own, so the palette must be empty once both packages are
  // gone.
  EXPECT_TRUE(GetPalettePages().empty());
}

}  // namespace
