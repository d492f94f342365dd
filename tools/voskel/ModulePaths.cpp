// Locating the package and the application module relative to the program.
#include "ModulePaths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Console.h"

#ifndef VOSKEL_INSTALL_LIBDIR
// Finds library files relative to the running program, so an installed tree can be moved as a
// whole. The directory of the executable leads to a short list of library directories, which are
// searched in order for the first regular file.
#define VOSKEL_INSTALL_LIBDIR "lib"
#endif

namespace cli {

namespace {

bool IsFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> LibraryDirectories() {
  const std::string program = ProgramDirectory();
  std::vector<std::string> dirs = {program + "/../lib"};
  const std::string installed = program + "/../" VOSKEL_INSTALL_LIBDIR;
  // With the default lib both paths are equal and the list has one entry; lib64, say, adds a
  // second.
  if (installed != dirs[0]) dirs.push_back(installed);
  return dirs;
}

}  // namespace

std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  // readlink adds no terminating zero, so the length comes from n.
  std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string FindLibrary(const std::vector<std::string>& FileNames, const std::string& What) {
  std::string looked;
  for (const std::string& dir : LibraryDirectories()) {
    // Directory order outranks name order: any name in the first directory wins over the first
    // name in the second.
    for (const std::string& name : FileNames) {
      const std::string path = dir + "/" + name;
      if (IsFile(path)) return std::filesystem::path(path).lexically_normal().string();
    }
    looked += (looked.empty() ? "" : ", ") + std::filesystem::path(dir).lexically_normal().string();
  }
  // FileNames must not be empty, because front() names the file in the message.
  throw Failure("cannot find " + What + " (" + FileNames.front() + ") in " + looked);
}

}  // namespace cli
