// A scratch folder of a test or benchmark, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace voskel::test {

class TempDir {
 public:
  // Made in the system's temporary folder, its name Prefix and six random characters.
  explicit TempDir(const std::string& Prefix = "voskel-test-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The path of Name inside, joined with '/' as the programs under test are given paths.
  std::string operator/(const std::string& Name) const;

 private:
  std::filesystem::path FPath;
};

}  // namespace voskel::test
