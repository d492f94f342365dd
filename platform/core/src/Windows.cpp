// Module handles and resource lookup over the dynamic linker: a module's resources are the table
// it exports as VclModuleResources. (Windows has its own: WindowsSystem.cpp.)
#if !defined(_WIN32)
#include "vcl/Windows.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace Windows {

namespace {

// The handle is opened once and never closed, so each call returns the same value and handles can
// be compared.
HMODULE MainProgram() {
  static HMODULE main = dlopen(nullptr, RTLD_NOW);
  return main;
}

HMODULE Canonical(HMODULE Module) {
  return Module ? Module : MainProgram();
}

// Link maps identify a loaded module, so two lookups can be compared by pointer. A null Module
// stands for the main program.
const link_map* LinkMapOf(HMODULE Module) {
  link_map* map = nullptr;
  if (dlinfo(Canonical(Module), RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

const link_map* LinkMapHolding(const void* Address) {
  Dl_info info;
  void* extra = nullptr;
  // dladdr1 returns zero when no loaded module contains the address; unlike most calls here, zero
  // is its failure value.
  if (!Address || dladdr1(Address, &info, &extra, RTLD_DL_LINKMAP) == 0) return nullptr;
  return static_cast<const link_map*>(extra);
}

// "#123" names identifier 123; anything else is not an identifier.
bool ParseIdName(const char* Name, unsigned& Id) {
  if (Name[0] != '#' || Name[1] == '\0') return false;
  unsigned value = 0;
  for (const char* p = Name + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, so a long run of digits cannot overflow: "#65536" reaches 6553 *
    // 10 + 6 and is refused, while "#65535" passes. Id is written only on success.
    if (value > 0xFFFFu) return false;
  }
  Id = value;
  return true;
}

// An entry has either a name or, with a null name, an identifier. The integer 5 and the text "#5"
// both match only an unnamed entry with identifier 5, whereas "#abc" is compared as a name,
// ignoring case.
bool Matches(const char* EntryName, WORD EntryId, LPCSTR Query) {
  unsigned id = 0;
  if (IS_INTRESOURCE(Query))
    id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Query));
  else if (!ParseIdName(Query, id))
    return EntryName && strcasecmp(EntryName, Query) == 0;
  return !EntryName && EntryId == id;
}

}  // namespace

void* GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  const HMODULE module = Canonical(hModule);
  // An integer in place of a name must be caught here, since dlsym would read it as a pointer to
  // text.
  if (!module || !lpProcName || IS_INTRESOURCE(lpProcName)) return nullptr;
  dlerror();
  void* symbol = dlsym(module, lpProcName);
  // dlsym also searches the module's dependencies: only the module's own symbol counts.
  if (!symbol || LinkMapHolding(symbol) != LinkMapOf(module)) return nullptr;
  return symbol;
}

const TResourceDirectory* GetResourceDirectory(HMODULE hModule) {
  const void* symbol = GetProcAddress(hModule, VCL_RESOURCE_SYMBOL);
  if (!symbol) return nullptr;
  const auto* directory = static_cast<const TResourceDirectory*>(symbol);
  // An exported symbol of the right name is not enough: without the expected signature its
  // remaining fields are not read.
  if (directory->Signature != VclResourceSignature) return nullptr;
  return directory;
}

// Returns the first entry whose type and name both match. The handle is the address of that entry
// in the module's own table, so it is valid only while the module stays loaded.
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  const TResourceDirectory* directory = GetResourceDirectory(hModule);
  if (!directory) return nullptr;
  for (DWORD i = 0; i < directory->Count; ++i) {
    const TResourceEntry& e = directory->Entries[i];
    if (Matches(e.TypeName, e.TypeId, lpType) && Matches(e.Name, e.NameId, lpName)) return &e;
  }
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  // The data is used in place, not copied, which is why LockResource returns its argument and
  // FreeResource has nothing to release.
  return hResInfo ? hResInfo->Data : nullptr;
}

const void* LockResource(HGLOBAL hResData) {
  return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  return hResInfo ? hResInfo->Size : 0;
}

BOOL FreeResource(HGLOBAL) {
  return 0;
}

HMODULE GetModuleHandle(LPCSTR lpModuleName) {
  if (!lpModuleName) return MainProgram();
  // RTLD_NOLOAD yields a handle only for a module already loaded, so asking for a name never loads
  // anything.
  HMODULE module = dlopen(lpModuleName, RTLD_LAZY | RTLD_NOLOAD);
  // RTLD_NOLOAD still counts a reference; the module stays loaded by whoever loaded it.
  if (module) dlclose(module);
  return module;
}

HMODULE FindHInstance(const void* Address) {
  const link_map* map = LinkMapHolding(Address);
  if (!map) return nullptr;
  // The main program is recognised by its link map, because glibc gives it an empty name that
  // could not be looked up as a file.
  if (map == LinkMapOf(nullptr)) return MainProgram();
  return GetModuleHandle(map->l_name);
}

System::AnsiString GetModuleName(HMODULE hModule) {
  const link_map* map = LinkMapOf(hModule);
  if (!map) return System::AnsiString();
  if (map->l_name && map->l_name[0]) return System::AnsiString(map->l_name);
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length; -1 on
  // failure gives an empty name.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? System::AnsiString(path, static_cast<int>(length)) : System::AnsiString();
}

}  // namespace Windows

#endif  // !_WIN32
