// Module handles and resources on Windows: the system's own, through ModuleLoader.h (which keeps
// <windows.h> away from the framework's Windows unit). Resources live in the module's resource
// section, compiled in from its .rc file.
#if defined(_WIN32)
#include <cstdint>

#include "ModuleLoader.h"
#include "vcl/Windows.h"

namespace Windows {

namespace {

HMODULE Canonical(HMODULE Module) {
  return Module ? Module : Vclcore::MainModule();
}

}  // namespace

void* GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (!lpProcName || IS_INTRESOURCE(lpProcName)) return nullptr;
  return Vclcore::ModuleSymbol(Canonical(hModule), lpProcName);
}

const TResourceDirectory* GetResourceDirectory(HMODULE) {
  return nullptr;
}

HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (!lpName || !lpType) return nullptr;
  // An opaque handle: only the calls below look into it.
  return static_cast<HRSRC>(Vclcore::FindModuleResource(Canonical(hModule), lpName, lpType));
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  if (!hResInfo) return nullptr;
  return Vclcore::LoadModuleResource(Canonical(hModule), const_cast<TResourceEntry*>(hResInfo));
}

const void* LockResource(HGLOBAL hResData) {
  return hResData ? Vclcore::LockModuleResource(hResData) : nullptr;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  if (!hResInfo) return 0;
  return static_cast<DWORD>(
      Vclcore::ModuleResourceSize(Canonical(hModule), const_cast<TResourceEntry*>(hResInfo)));
}

BOOL FreeResource(HGLOBAL) {
  return 0;
}

HMODULE GetModuleHandle(LPCSTR lpModuleName) {
  return lpModuleName ? Vclcore::LoadedModule(lpModuleName) : Vclcore::MainModule();
}

HMODULE FindHInstance(const void* Address) {
  return Vclcore::ModuleHolding(Address);
}

System::AnsiString GetModuleName(HMODULE hModule) {
  return System::AnsiString(Vclcore::ModuleFileName(Canonical(hModule)));
}

}  // namespace Windows

#endif  // _WIN32
