// The package loader: unit start-up tables, package modules loaded with their required packages,
// and the package information and description resources.
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Iconv.h"
#include "ModuleLoader.h"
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

using Vclcore::CloseModule;
using Vclcore::ModuleFileProblem;

HMODULE OpenModule(const AnsiString& Path, bool ResolveNow, AnsiString& Error) {
  std::string error;
  HMODULE module = Vclcore::OpenModule(Path.c_str(), ResolveNow, error);
  if (!module) Error = AnsiString(error);
  return module;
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
  const std::size_t slash = Vclcore::LastPathSeparator(s);
  return slash == std::string::npos ? AnsiString() : AnsiString(s.substr(0, slash + 1));
}

// A required package is found by the file names the system gives it (ModuleLoader.h): beside the
// package first, then wherever the system's loader finds it (an already loaded one is found by
// its name).
TRequiredModule LoadRequired(const AnsiString& Package, const AnsiString& Required,
                             const AnsiString& Directory) {
  std::vector<AnsiString> files;
  for (const std::string& name :
       Vclcore::RequiredModuleNames(LowerCase(Required).str(), VCL_SOVERSION))
    files.push_back(AnsiString(name));
  AnsiString path;
  if (!Directory.IsEmpty())
    for (const AnsiString& name : files)
      if (path.IsEmpty() && Vclcore::FileExists((Directory + name).c_str()))
        path = Directory + name;
  if (const char* problem = path.IsEmpty() ? nullptr : ModuleFileProblem(path.c_str()))
    CannotLoad(Package, "It requires package " + Required +
                            ", which cannot be loaded: " + AnsiString(problem));
  AnsiString error;
  HMODULE probe = path.IsEmpty() ? nullptr : OpenModule(path, true, error);
  // Only a package that is not beside this one is looked for elsewhere; one that is there but
  // does not load says why.
  if (path.IsEmpty())
    for (const AnsiString& name : files) {
      AnsiString why;
      probe = OpenModule(name, true, why);
      if (probe) {
        path = name;
        break;
      }
      if (error.IsEmpty()) error = why;  // the plain name's, which says most
    }
  if (!probe)
    CannotLoad(Package, "It requires package " + Required + ", which cannot be loaded: " + error);
  if (!IsPackageModule(probe)) {
    // A platform library registers its classes as it loads and never takes them back: it stays
    // loaded from now on, so that no registry entry can outlive its image.
    if (Vclcore::PinModule(probe, path.c_str()))
      CloseModule(probe);  // else the probe's reference is kept for good
    return {probe, false};
  }
  try {
    HMODULE module = LoadPackage(path);
    CloseModule(probe);
    return {module, true};
  } catch (const Exception& e) {
    CloseModule(probe);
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
  // The dynamic linker reads an empty name as the main program.
  if (Name.IsEmpty()) CannotLoad(Name, "No module name given.");
  if (const char* problem = ModuleFileProblem(Name.c_str())) CannotLoad(Name, problem);
  AnsiString error;
  HMODULE module = OpenModule(Name, true, error);
  if (!module) CannotLoad(Name, error);

  auto loaded = LoadedPackages().find(module);
  if (loaded != LoadedPackages().end()) {
    ++loaded->second.Count;
    return module;
  }
  auto& loading = PackagesBeingLoaded();
  for (HMODULE m : loading) {
    if (m == module) {
      CloseModule(module);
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
    CloseModule(module);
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
    CloseModule(Module);  // the reference its LoadPackage took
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
  CloseModule(Module);
  ReleaseRequired(package.Requires);
}

AnsiString GetPackageDescription(const char* ModuleName) {
  const AnsiString name = ModuleName ? ModuleName : "";
  if (name.IsEmpty()) CannotLoad(name, "No module name given.");
  if (const char* problem = ModuleFileProblem(ModuleName)) CannotLoad(name, problem);
  AnsiString error;
  HMODULE module = OpenModule(name, false, error);
  if (!module) CannotLoad(name, error);
  std::string text;
  try {
    Windows::HRSRC res = Windows::FindResource(module, "DESCRIPTION", RT_RCDATA);
    if (res)
      text = Utf16ToAnsi(static_cast<const unsigned char*>(
                             Windows::LockResource(Windows::LoadResource(module, res))),
                         Windows::SizeofResource(module, res));
  } catch (...) {
    CloseModule(module);
    throw;
  }
  CloseModule(module);
  return AnsiString(std::move(text));
}

}  // namespace Sysutils
