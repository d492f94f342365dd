// Locating the package and the application module relative to the program.
#include "ModulePaths.h"

#include <sys/stat.h>

#include <filesystem>

#include "Console.h"
#include "SystemModules.h"

#ifndef VOSKEL_INSTALL_LIBDIR
// Has to be a string literal, since it is joined to "/../" at compile time.
#define VOSKEL_INSTALL_LIBDIR "lib"
#endif

namespace cli {

namespace {

// stat() follows links, so a library name that is a link to a regular file counts as one.
bool IsFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> LibraryDirectories() {
  const std::string program = ProgramDirectory();
  std::vector<std::string> dirs;
#if defined(_WIN32)
  // Windows keeps a program's DLLs beside it; private modules may live in ../lib.
  dirs.push_back(program);
#endif
  dirs.push_back(program + "/../lib");
  const std::string installed = program + "/../" VOSKEL_INSTALL_LIBDIR;
  // With the default "lib" both paths are the same, and the directory would be searched and named
  // in the failure twice.
  if (installed != dirs.back()) dirs.push_back(installed);
  return dirs;
}

}  // namespace

std::vector<std::string> PackageFileNames() {
#if defined(_WIN32)
  return {"voskel.dll"};
#else
  return {"libvoskel.so", "libvoskel.so.1"};
#endif
}

std::string ApplicationModuleName() {
#if defined(_WIN32)
  return "voskel/voskel-app.dll";
#else
  return "voskel/libvoskel-app.so";
#endif
}

std::string ProgramDirectory() {
  const std::string path = ProgramFile();
  if (path.empty()) return ".";
#if defined(_WIN32)
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  // A program directly under the root has its slash at 0 and gives "/", where substr would give an
  // empty string; /usr/bin/voskel gives /usr/bin.
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The directory counts before the name: a later name in an earlier directory wins over the first
// name in a later one. FileNames must not be empty, as the failure names its first entry.
std::string FindLibrary(const std::vector<std::string>& FileNames, const std::string& What) {
  std::string looked;
  for (const std::string& dir : LibraryDirectories()) {
    for (const std::string& name : FileNames) {
      const std::string path = dir + "/" + name;
      if (IsFile(path)) return std::filesystem::path(path).lexically_normal().string();
    }
    looked += (looked.empty() ? "" : ", ") + std::filesystem::path(dir).lexically_normal().string();
  }
  throw Failure("cannot find " + What + " (" + FileNames.front() + ") in " + looked);
}

}  // namespace cli
