// A system library a command loads when it first needs it rather than with the program, so that
// every other command starts without it and the libraries it needs. By its soname; it stays
// loaded to the end of the process. Elsewhere than on Windows, which links them as usual.
#pragma once

#if !defined(_WIN32)
namespace cli {

// The library's handle; Failure "cannot load SONAME for WHAT: reason" when it does not load.
void* LoadSystemLibrary(const char* Soname, const char* What);
// The address of Name in Library; Failure "SONAME has no NAME" when it has none (a library older
// than the one built with).
void* SystemLibrarySymbol(void* Library, const char* Soname, const char* Name);

}  // namespace cli
#endif
