// The few Windows types and resource routines the framework exposes: module handles and the
// per-module resource table (resources are found by type and name, as on the original system).
//
// A module carries its resources as one table that the resource generator writes into it and
// exports under the well-known symbol VclModuleResources (see VCL_MODULE_RESOURCES). Lookups only
// accept a table defined by the module itself, never one found in a module it depends on.
//
//   HRSRC info = FindResource(Module, "TDECIMALQUERY", RT_BITMAP);
//   const void* bytes = LockResource(LoadResource(Module, info));
//   DWORD size = SizeofResource(Module, info);
#pragma once

#include <cstdint>

#include "vcl/System.h"

namespace Windows {

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef int BOOL;
typedef const char* LPCSTR;

// A loaded module: the handle the system's loader gives (dlopen, LoadLibrary). A null handle
// stands for the main program.
typedef void* HMODULE;
typedef HMODULE HINSTANCE;

// One resource of a module. A null TypeName or Name means the integer identifier beside it.
struct TResourceEntry {
  const char* TypeName;
  WORD TypeId;
  const char* Name;
  WORD NameId;
  WORD Language;
  const BYTE* Data;
  DWORD Size;
};

// Guards against an unrelated symbol that happens to carry the table's name.
constexpr DWORD VclResourceSignature = 0x53455256u;  // "VRES"

struct TResourceDirectory {
  DWORD Signature;
  DWORD Count;
  const TResourceEntry* Entries;
};

#define VCL_RESOURCE_SYMBOL "VclModuleResources"
// What a module exports for the loader to see.
#if defined(_WIN32)
#define VCL_EXPORT __declspec(dllexport)
#else
#define VCL_EXPORT __attribute__((visibility("default")))
#endif

#define VCL_MODULE_RESOURCES \
  extern "C" VCL_EXPORT const ::Windows::TResourceDirectory VclModuleResources

typedef const TResourceEntry* HRSRC;
typedef const void* HGLOBAL;

// Integer identifiers travel in the pointer, as on the original system: any value below 65536
// is an identifier, never dereferenced. A name of the form "#123" means identifier 123.
inline LPCSTR MAKEINTRESOURCE(unsigned Id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(Id & 0xFFFFu));
}
inline bool IS_INTRESOURCE(LPCSTR Name) {
  return (reinterpret_cast<std::uintptr_t>(Name) >> 16) == 0;
}

#define RT_ICON ::Windows::MAKEINTRESOURCE(3)
#define RT_BITMAP ::Windows::MAKEINTRESOURCE(2)
#define RT_RCDATA ::Windows::MAKEINTRESOURCE(10)
#define RT_GROUP_ICON ::Windows::MAKEINTRESOURCE(14)
#define RT_VERSION ::Windows::MAKEINTRESOURCE(16)

// Finds a resource by name and type (names compare regardless of case); null when the module has
// no such resource or no resource table.
VCL_API HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
// The resource's bytes stay valid while the module is loaded; they are read-only.
VCL_API HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
VCL_API const void* LockResource(HGLOBAL hResData);
VCL_API DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
VCL_API BOOL FreeResource(HGLOBAL hResData);
// Every resource of the module, in table order (for hosts that list or export them).
VCL_API const TResourceDirectory* GetResourceDirectory(HMODULE hModule);

// The handle of a loaded module found by file name (null name: the main program), or null.
VCL_API HMODULE GetModuleHandle(LPCSTR lpModuleName);
// The loaded module whose image holds Address (code or data), or null.
VCL_API HMODULE FindHInstance(const void* Address);
// The file the module was loaded from, as the dynamic linker knows it (for the main program, the
// executable's path).
VCL_API System::AnsiString GetModuleName(HMODULE hModule);
// An entry point or data symbol that the module itself exports (never one of a module it
// depends on), or null.
VCL_API void* GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

}  // namespace Windows

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Windows;
#endif

namespace Sysutils {
using Windows::HMODULE;
}
