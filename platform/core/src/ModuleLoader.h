// The operating system's module loader behind a plain interface: the dynamic linker
// (ModuleLoader.cpp) or LoadLibrary (ModuleLoaderWindows.cpp). Shared by the units of this library
// only. A module is the handle the system gives, a null one standing for none.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Vclcore {

// Opens the module at Path (a bare name is looked for on the system's search path), resolving
// its symbols now or on first use; null on failure, Error then saying why.
void* OpenModule(const char* Path, bool ResolveNow, std::string& Error);
// Gives back the reference an OpenModule took.
void CloseModule(void* Module);
// Keeps the module at Path, which Module has open, loaded until the process ends; true when it
// did (the caller's reference may then be closed).
bool PinModule(void* Module, const char* Path);
// Why the module file at Path must not reach the loader, or null: not a regular file (a FIFO
// would block the loader for good), or contents described past the file's end (a truncated or
// damaged file, which the loader would map anyway). Anything else, a bare name too, is for the
// loader to judge.
const char* ModuleFileProblem(const char* Path);
extern const char* const kDamagedFile;
extern const char* const kNotARegularFile;
bool FileExists(const char* Path);
// The file names a required package NAME (lower case) has, in the order they are tried.
std::vector<std::string> RequiredModuleNames(const std::string& Name, const char* Version);
// Where a path's folder ends: the last separator, or npos.
std::size_t LastPathSeparator(const std::string& Path);

#if defined(_WIN32)
// The module handles and resources of the Windows loader, for the platform's Windows unit.
void* MainModule();
void* LoadedModule(const char* Name);  // without taking a reference; null when not loaded
void* ModuleHolding(const void* Address);
std::string ModuleFileName(void* Module);
void* ModuleSymbol(void* Module, const char* Name);
// FindResource, LoadResource, LockResource and SizeofResource of the system.
void* FindModuleResource(void* Module, const char* Name, const char* Type);
const void* LoadModuleResource(void* Module, void* Info);
const void* LockModuleResource(const void* Data);
unsigned long ModuleResourceSize(void* Module, void* Info);
#endif

}  // namespace Vclcore
