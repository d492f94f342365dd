// The program's file from /proc/self/exe; modules through dlopen.
#if !defined(_WIN32)
#include "SystemModules.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "Console.h"

namespace cli {

std::string ProgramFile() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void* LoadModuleSymbol(const std::string& Path, const char* Symbol) {
  // Its calls are bound as they are first made, as the program's own are: the module and the
  // package it needs hold many more calls than one command makes, and binding them all at once
  // is a short command's start-up spent for nothing.
  void* module = dlopen(Path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    throw Failure("cannot load " + Path + ": " + (error ? error : "unknown error"));
  }
  return dlsym(module, Symbol);
}

}  // namespace cli

#endif  // !_WIN32
