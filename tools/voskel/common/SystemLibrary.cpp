// System libraries through dlopen.
#if !defined(_WIN32)
#include "SystemLibrary.h"

#include <dlfcn.h>

#include <string>

#include "Console.h"

namespace cli {

void* LoadSystemLibrary(const char* Soname, const char* What) {
  // RTLD_NOW resolves the library's undefined functions here, so one that cannot be satisfied
  // fails the load with a reason instead of ending the program at a later call.
  void* library = dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Kept in a variable because dlerror() clears the message as it returns it.
    const char* error = dlerror();
    throw Failure(std::string("cannot load ") + Soname + " for " + What + ": " +
                  (error ? error : "unknown error"));
  }
  return library;
}

void* SystemLibrarySymbol(void* Library, const char* Soname, const char* Name) {
  void* address = dlsym(Library, Name);
  if (!address)
    throw Failure(std::string(Soname) + " has no " + Name + " (a library older than the one " +
                  "voskel was built with)");
  return address;
}

}  // namespace cli
#endif
