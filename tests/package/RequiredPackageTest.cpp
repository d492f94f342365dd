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
  void TearDown() override { fs::remove_all(FDir); }  // a mapped copy keeps its pages
  std::string Copy(const char* Path, const std::string& Name) {
    fs::copy_file(Path, FDir / Name, fs::copy_options::overwrite_existing);
    return (FDir / Name).string();
  }
  const fs::path FDir =
      fs::temp_directory_path() / ("voskel-required-test-" + std::to_string(getpid()));
};

TEST_F(RequiredPackage, IsFoundByTheNameOfARuntimeInstall) {
  // Without the development files only libNAME.so.N is installed, not the link libNAME.so.
  const std::string dependent = Copy(FAKE_DEPENDENT, "libfakedep.so");
  const std::string required = Copy(FAKE_PACKAGE, "libfakepkg.so." VCL_SOVERSION);
  HMODULE m = LoadPackage(dependent);
  const char* trace = std::getenv("FAKE_PACKAGE_TRACE");
  EXPECT_EQ(std::string(trace ? trace : ""), "+FakePkg +FakeQuery +FakeField +FakeDep ");
  EXPECT_NE(GetModuleHandle(required.c_str()), nullptr);
  UnloadPackage(m);
  EXPECT_EQ(GetModuleHandle(required.c_str()), nullptr);

  // Under neither name: the error names the plain one.
  fs::remove(required);
  EXPECT_THAT([&] { LoadPackage(dependent); },
              ::testing::ThrowsMessage<EPackageError>(HasSubstr("libfakepkg.so: cannot open")));
}

}  // namespace
