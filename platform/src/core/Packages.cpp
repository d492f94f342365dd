// The package loader: unit start-up tables, package modules loaded with their required packages,
// and the package information and description resources.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Iconv.h"
#include "vcl/Classes.h"
#include "vcl/DsgnIntf.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows.h"

namespace {

// Recursive: a unit's initialization may load another package.
std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

namespace System {

namespace {

struct TTableState {
  int Count = 0;
  bool Loading = false;
};

std::map<const PackageInfoTable*, TTableState>& Tables() {
  static std::map<const PackageInfoTable*, TTableState> tables;
  return tables;
}

void CheckTable(const PackageInfo Table) {
  if (!Table || Table->UnitCount < 0 || (Table->UnitCount > 0 && !Table->UnitInfo))
    throw Sysutils::EPackageError("Invalid package unit table");
}

// Finalizes units Count-1 down to 0. Every unit gets its turn; the first error propagates.
void FinalizeUnits(const PackageInfo Table, int Count) {
  std::exception_ptr first;
  for (int i = Count - 1; i >= 0; --i) {
    try {
      if (Table->UnitInfo[i].FInit) Table->UnitInfo[i].FInit();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

// A table started by several packages (or twice by one) starts once and stops with its last
// user, as the framework's units count their initializations.
void PackageLoad(const PackageInfo Table) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  CheckTable(Table);
  TTableState& state = Tables()[Table];
  if (state.Loading) throw Sysutils::EPackageError("Package units are already being initialized");
  if (state.Count > 0) {
    ++state.Count;
    return;
  }
  state.Loading = true;
  int started = 0;
  try {
    for (; started < Table->UnitCount; ++started)
      if (Table->UnitInfo[started].Init) Table->UnitInfo[started].Init();
  } catch (...) {
    Tables().erase(Table);
    try {
      FinalizeUnits(Table, started);
    } catch (...) {
      // The initialization error is the one to report.
    }
    throw;
  }
  Tables()[Table] = TTableState{1, false};
}

void PackageUnload(const PackageInfo Table) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  CheckTable(Table);
  auto it = Tables().find(Table);
  if (it == Tables().end() || it->second.Loading || it->second.Count == 0) return;
  if (--it->second.Count > 0) return;
  Tables().erase(it);
  FinalizeUnits(Table, Table->UnitCount);
}

}  // namespace System

namespace Sysutils {

namespace {

struct TRequiredName {
  AnsiString Name;
  unsigned char Hash;
};

struct TUnitName {
  AnsiString Name;
  unsigned char Flags;
  unsigned char Hash;
};

struct TPackageInfoData {
  std::uint32_t Flags = 0;
  std::vector<TRequiredName> Requires;
  std::vector<TUnitName> Contains;
};

// Reads the little-endian, unaligned PACKAGEINFO layout; false when it is cut short or a count
// is negative. Bytes after the lists are allowed.
class TInfoReader {
 public:
  TInfoReader(const unsigned char* Data, std::size_t Size) : FData(Data), FSize(Size) {}

  bool Word32(std::uint32_t& Value) {
    if (FSize - FPos < 4) return false;
    Value = 0;
    for (int i = 3; i >= 0; --i) Value = (Value << 8) | FData[FPos + static_cast<std::size_t>(i)];
    FPos += 4;
    return true;
  }
  bool Count(std::uint32_t& Value) {
    // Each entry takes at least two bytes and a terminator, so a count beyond that is damage.
    return Word32(Value) && Value <= 0x7FFFFFFFu && Value <= (FSize - FPos) / 3;
  }
  bool Byte(unsigned char& Value) {
    if (FPos >= FSize) return false;
    Value = FData[FPos++];
    return true;
  }
  bool Name(AnsiString& Value) {
    const void* end = std::memchr(FData + FPos, 0, FSize - FPos);
    if (!end) return false;
    const std::size_t length = static_cast<const unsigned char*>(end) - (FData + FPos);
    if (length == 0) return false;
    Value = AnsiString(reinterpret_cast<const char*>(FData + FPos), static_cast<int>(length));
    FPos += length + 1;
    return true;
  }

 private:
  const unsigned char* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

bool ParsePackageInfo(const void* Data, std::size_t Size, TPackageInfoData& Info) {
  if (!Data) return false;
  TInfoReader r(static_cast<const unsigned char*>(Data), Size);
  std::uint32_t count = 0;
  if (!r.Word32(Info.Flags) || !r.Count(count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    TRequiredName n;
    if (!r.Byte(n.Hash) || !r.Name(n.Name)) return false;
    Info.Requires.push_back(n);
  }
  if (!r.Count(count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    TUnitName n;
    if (!r.Byte(n.Flags) || !r.Byte(n.Hash) || !r.Name(n.Name)) return false;
    Info.Contains.push_back(n);
  }
  return true;
}

// The module's own PACKAGEINFO; false when it has none or it is damaged.
bool ReadPackageInfo(HMODULE Module, TPackageInfoData& Info) {
  Windows::HRSRC res = Windows::FindResource(Module, "PACKAGEINFO", RT_RCDATA);
  if (!res) return false;
  return ParsePackageInfo(Windows::LockResource(Windows::LoadResource(Module, res)),
                          Windows::SizeofResource(Module, res), Info);
}

[[noreturn]] void CannotLoad(const AnsiString& Name, const AnsiString& Reason) {
  throw EPackageError("Can't load package " + Name + ".\n" + Reason);
}

constexpr const char* kDamagedFile = "Its file is truncated or damaged.";
constexpr const char* kNotARegularFile = "Its file is not a regular file.";

// Closes a descriptor when it goes.
struct TFileDescriptor {
  int Fd;
  ~TFileDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Why the module file at Path must not reach dlopen, or nullptr. dlopen would block on a FIFO
// for good, and would map the loadable segments of an ELF module as they are described, so that
// touching a part past the end of the file kills the process (SIGBUS) instead of failing the
// load. Anything else is left for dlopen to judge, as is a bare name that dlopen looks up on its
// own search path.
const char* ModuleFileProblem(const char* Path) {
  if (!std::strchr(Path, '/')) return nullptr;
  // Without O_NONBLOCK the open itself would wait for a FIFO's writer.
  const TFileDescriptor file{::open(Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.Fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(file.Fd, &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) return kNotARegularFile;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto read = [&file](std::uint64_t Offset, void* Out, std::size_t Bytes) {
    return ::pread(file.Fd, Out, Bytes, static_cast<off_t>(Offset)) == static_cast<ssize_t>(Bytes);
  };
  Elf64_Ehdr header;
  if (size < sizeof header || !read(0, &header, sizeof header)) return nullptr;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return nullptr;
  if (header.e_phentsize != sizeof(Elf64_Phdr)) return kDamagedFile;
  const std::uint64_t tableEnd =
      header.e_phoff + static_cast<std::uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr);
  if (header.e_phoff > size || tableEnd > size) return kDamagedFile;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!read(header.e_phoff + i * sizeof segment, &segment, sizeof segment)) return kDamagedFile;
    if (segment.p_type == PT_LOAD &&
        (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
      return kDamagedFile;
  }
  return nullptr;
}

AnsiString LastDlError() {
  const char* text = dlerror();
  return text ? AnsiString(text) : AnsiString("Unknown error");
}

struct TRequiredModule {
  HMODULE Module;
  bool IsPackage;  // loaded through LoadPackage, so released through UnloadPackage; a platform
                   // library is never released
};

struct TLoadedPackage {
  AnsiString Name;
  int Count = 0;
  void (*Initialize)() = nullptr;
  void (*Finalize)() = nullptr;
  std::vector<AnsiString> Units;  // contained units other than weak ones
  std::vector<TRequiredModule> Requires;
};

std::map<HMODULE, TLoadedPackage>& LoadedPackages() {
  static std::map<HMODULE, TLoadedPackage> packages;
  return packages;
}

std::vector<HMODULE>& PackagesBeingLoaded() {
  static std::vector<HMODULE> loading;
  return loading;
}

typedef void (*TEntryPoint)();

TEntryPoint EntryPoint(HMODULE Module, const char* Name) {
  return reinterpret_cast<TEntryPoint>(Windows::GetProcAddress(Module, Name));
}

bool IsPackageModule(HMODULE Module) {
  return Windows::FindResource(Module, "PACKAGEINFO", RT_RCDATA) &&
         EntryPoint(Module, "Initialize") && EntryPoint(Module, "Finalize");
}

void ReleaseRequired(const std::vector<TRequiredModule>& Requires) {
  for (auto it = Requires.rbegin(); it != Requires.rend(); ++it) {
    if (it->IsPackage) {
      try {
        UnloadPackage(it->Module);
      } catch (...) {
        // Its failed finalization leaves it mapped; the dependent package is released anyway.
      }
    }
  }
}

AnsiString DirectoryOf(const AnsiString& Path) {
  const std::string& s = Path.str();
  const std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? AnsiString() : AnsiString(s.substr(0, slash + 1));
}

// A required package PKG is the module libpkg.so, or libpkg.so.N (N the platform's major
// version), the only name a runtime install without development files has: beside the package
// first, then wherever the dynamic linker finds it (an already loaded one is found by its name).
TRequiredModule LoadRequired(const AnsiString& Package, const AnsiString& Required,
                             const AnsiString& Directory) {
  const AnsiString file = "lib" + LowerCase(Required) + ".so";
  const AnsiString files[] = {file, file + "." VCL_SOVERSION};
  AnsiString path;
  if (!Directory.IsEmpty())
    for (const AnsiString& name : files)
      if (path.IsEmpty() && access((Directory + name).c_str(), F_OK) == 0) path = Directory + name;
  dlerror();
  if (const char* problem = path.IsEmpty() ? nullptr : ModuleFileProblem(path.c_str()))
    CannotLoad(Package, "It requires package " + Required +
                            ", which cannot be loaded: " + AnsiString(problem));
  HMODULE probe = path.IsEmpty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Only a package that is not beside this one is looked for elsewhere; one that is there but
  // does not load says why.
  AnsiString error;
  if (path.IsEmpty())
    for (const AnsiString& name : files) {
      probe = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (probe) {
        path = name;
        break;
      }
      if (error.IsEmpty()) error = LastDlError();  // the plain name's, which says most
    }
  if (!probe && error.IsEmpty()) error = LastDlError();
  if (!probe)
    CannotLoad(Package, "It requires package " + Required + ", which cannot be loaded: " + error);
  if (!IsPackageModule(probe)) {
    // A platform library registers its classes as it loads and never takes them back: it stays
    // loaded from now on, so that no registry entry can outlive its image.
    HMODULE pinned = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (pinned) {
      dlclose(pinned);
      dlclose(probe);
    }  // else the probe's reference is kept for good
    return {probe, false};
  }
  try {
    HMODULE module = LoadPackage(path);
    dlclose(probe);
    return {module, true};
  } catch (const Exception& e) {
    dlclose(probe);
    CannotLoad(Package,
               "It requires package " + Required + ", which cannot be loaded: " + e.Message);
  }
}

// Everything that makes a freshly opened module a package ready to start; on an error the
// caller releases what Package records and closes the module.
void PreparePackage(HMODULE Module, const AnsiString& Name, TLoadedPackage& Package) {
  TPackageInfoData info;
  if (!Windows::FindResource(Module, "PACKAGEINFO", RT_RCDATA))
    CannotLoad(Name, "It is not a package: it has no package information.");
  if (!ReadPackageInfo(Module, info)) CannotLoad(Name, "Its package information is damaged.");
  Package.Initialize = EntryPoint(Module, "Initialize");
  Package.Finalize = EntryPoint(Module, "Finalize");
  if (!Package.Initialize || !Package.Finalize)
    CannotLoad(Name, "It is not a package: it has no Initialize and Finalize entry points.");

  const AnsiString directory = DirectoryOf(Windows::GetModuleName(Module));
  for (const TRequiredName& r : info.Requires)
    Package.Requires.push_back(LoadRequired(Name, r.Name, directory));

  for (const TUnitName& u : info.Contains) {
    if (u.Flags & Dsgnintf::ufWeakUnit) continue;  // every package may carry its own copy
    for (const auto& loaded : LoadedPackages())
      for (const AnsiString& other : loaded.second.Units)
        if (SameText(other, u.Name))
          CannotLoad(Name, "It contains unit " + u.Name + ", which is also contained in package " +
                               loaded.second.Name + ".");
    Package.Units.push_back(u.Name);
  }
}

std::string Utf16ToAnsi(const unsigned char* Data, std::size_t Size) {
  std::size_t units = Size / 2;
  for (std::size_t i = 0; i < units; ++i)
    if (Data[2 * i] == 0 && Data[2 * i + 1] == 0) units = i;
  Vclcore::TIconv cd("CP1251//TRANSLIT", "UTF-16LE");
  if (!cd.Valid()) throw EPackageError("Cannot convert UTF-16 text");
  // A broken surrogate or a character without an 8-bit form becomes '?'.
  return cd.ConvertLossy(std::string_view(reinterpret_cast<const char*>(Data), units * 2), '?', 2);
}

}  // namespace

void GetPackageInfo(HMODULE Module, void* Param, int& Flags, TPackageInfoProc InfoProc) {
  TPackageInfoData info;
  if (!ReadPackageInfo(Module, info))
    throw EPackageError("Cannot access package information for package " +
                        Windows::GetModuleName(Module));
  Flags = static_cast<int>(info.Flags);
  if (!InfoProc) return;
  for (const TRequiredName& r : info.Requires) InfoProc(r.Name, ntRequiresPackage, r.Hash, Param);
  for (const TUnitName& u : info.Contains) InfoProc(u.Name, ntContainsUnit, u.Flags, Param);
}

// Loading a module that is already loaded as a package counts one more user and returns the same
// handle; its units are not started again, and only the last UnloadPackage stops them.
HMODULE LoadPackage(const AnsiString& Name) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  // dlopen reads an empty name as the main program.
  if (Name.IsEmpty()) CannotLoad(Name, "No module name given.");
  dlerror();
  if (const char* problem = ModuleFileProblem(Name.c_str())) CannotLoad(Name, problem);
  HMODULE module = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) CannotLoad(Name, LastDlError());

  auto loaded = LoadedPackages().find(module);
  if (loaded != LoadedPackages().end()) {
    ++loaded->second.Count;
    return module;
  }
  auto& loading = PackagesBeingLoaded();
  for (HMODULE m : loading) {
    if (m == module) {
      dlclose(module);
      CannotLoad(Name, "It requires itself through its required packages.");
    }
  }
  loading.push_back(module);
  TLoadedPackage package;
  package.Name = Name;
  try {
    PreparePackage(module, Name, package);
  } catch (...) {
    loading.pop_back();
    ReleaseRequired(package.Requires);
    dlclose(module);
    throw;
  }
  try {
    package.Initialize();
  } catch (...) {
    // The error object, its type and its destructor may live in the module or in a package it
    // requires: they stay mapped, never to be started again by this handle.
    loading.pop_back();
    throw;
  }
  loading.pop_back();
  package.Count = 1;
  LoadedPackages().emplace(module, std::move(package));
  return module;
}

void UnloadPackage(HMODULE Module) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  auto it = LoadedPackages().find(Module);
  if (it == LoadedPackages().end()) throw EPackageError("Invalid package handle");
  if (--it->second.Count > 0) {
    dlclose(Module);  // the reference its LoadPackage took
    return;
  }
  TLoadedPackage package = std::move(it->second);
  LoadedPackages().erase(it);
  std::exception_ptr failure;
  try {
    package.Finalize();
  } catch (...) {
    failure = std::current_exception();
  }
  // No registry may point into the module once it is gone.
  Classes::UnRegisterModuleClasses(Module);
  // An error raised by the package's own code may live in it or in a package it requires: then
  // they stay mapped, as after a failed start.
  if (failure) std::rethrow_exception(failure);
  dlclose(Module);
  ReleaseRequired(package.Requires);
}

AnsiString GetPackageDescription(const char* ModuleName) {
  const AnsiString name = ModuleName ? ModuleName : "";
  if (name.IsEmpty()) CannotLoad(name, "No module name given.");
  dlerror();
  if (const char* problem = ModuleFileProblem(ModuleName)) CannotLoad(name, problem);
  HMODULE module = dlopen(ModuleName, RTLD_LAZY | RTLD_LOCAL);
  if (!module) CannotLoad(name, LastDlError());
  std::string text;
  try {
    Windows::HRSRC res = Windows::FindResource(module, "DESCRIPTION", RT_RCDATA);
    if (res)
      text = Utf16ToAnsi(static_cast<const unsigned char*>(
                             Windows::LockResource(Windows::LoadResource(module, res))),
                         Windows::SizeofResource(module, res));
  } catch (...) {
    dlclose(module);
    throw;
  }
  dlclose(module);
  return AnsiString(std::move(text));
}

}  // namespace Sysutils
