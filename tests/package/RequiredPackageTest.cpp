// Finding a required package under the names an install gives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PosixCompat.h"
#include "vcl/DsgnIntf.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class RequiredPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("FAKE_PACKAGE_TRACE");
    fs::create_directories(FDir);
  }
  // A mapped copy keeps its pages; Windows keeps the file of a module still mapped.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FDir, ignored);
  }
  std::string Copy(const char* Path, const std::string& Name) {
    fs::copy_file(Path, FDir / Name, fs::copy_options::overwrite_existing);
    return (FDir / Name).string();
  }
  const fs::path FDir =
      fs::temp_directory_path() / ("voskel-required-test-" + std::to_string(getpid()));
};

std::string Trace() {
  const char* trace = std::getenv("FAKE_PACKAGE_TRACE");
  return trace ? trace : "";
}

#if defined(_WIN32)
TEST_F(RequiredPackage, IsFoundBesideThePackageByItsDllName) {
  // The copy beside the package, not the one beside the program, is the one loaded.
  const std::string dependent = Copy(FAKE_DEPENDENT, "fakedep.dll");
  const std::string required = Copy(FAKE_PACKAGE, "fakepkg.dll");
  HMODULE m = LoadPackage(dependent);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField +FakeDep ");
  EXPECT_NE(GetModuleHandle(required.c_str()), nullptr);
  EXPECT_EQ(GetModuleHandle(FAKE_PACKAGE), nullptr);
  UnloadPackage(m);
  EXPECT_EQ(GetModuleHandle(required.c_str()), nullptr);
}

TEST_F(RequiredPackage, ElsewhereIsFoundWhereTheSystemLooksForModules) {
  // Not beside the package under its own name (a lib prefix is not one): the system's search
  // order finds it beside the program.
  const std::string dependent = Copy(FAKE_DEPENDENT, "fakedep.dll");
  const std::string prefixed = Copy(FAKE_PACKAGE, "libfakepkg.dll");
  HMODULE m = LoadPackage(dependent);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField +FakeDep ");
  EXPECT_NE(GetModuleHandle(FAKE_PACKAGE), nullptr);
  EXPECT_EQ(GetModuleHandle(prefixed.c_str()), nullptr);
  UnloadPackage(m);
  EXPECT_EQ(GetModuleHandle(FAKE_PACKAGE), nullptr);
}
#else
TEST_F(RequiredPackage, IsFoundByTheNameOfARuntimeInstall) {
  // Without the development files only libNAME.so.N is installed, not the link libNAME.so.
  const std::string dependent = Copy(FAKE_DEPENDENT, "libfakedep.so");
  const std::string required = Copy(FAKE_PACKAGE, "libfakepkg.so." VCL_SOVERSION);
  HMODULE m = LoadPackage(dependent);
  EXPECT_EQ(Trace(), "+FakePkg +FakeQuery +FakeField +FakeDep ");
  EXPECT_NE(GetModuleHandle(required.c_str()), nullptr);
  UnloadPackage(m);
  EXPECT_EQ(GetModuleHandle(required.c_str()), nullptr);

  // Under neither name: the error names the plain one.
  fs::remove(required);
  EXPECT_THAT([&] { LoadPackage(dependent); },
              ::testing::ThrowsMessage<EPackageError>(HasSubstr("libfakepkg.so: cannot open")));
}
#endif

}  // namespace
