// Loading the application module and handing it a command.
#include "AppModule.h"

#include <dlfcn.h>

#include "Console.h"
#include "ModulePaths.h"

namespace cli {

int RunApplicationCommand(const std::string& Command, const std::vector<std::string>& Args) {
  // A private module: under lib/voskel/, not among the libraries applications link.
  const std::string path = FindLibrary({"voskel/libvoskel-app.so"}, "the application module");
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    throw Failure("cannot load " + path + ": " + (error ? error : "unknown error"));
  }
  auto entry = reinterpret_cast<VoskelApplicationEntry>(dlsym(module, VOSKEL_APPLICATION_ENTRY));
  if (!entry) throw Failure(path + " is not the application module of this voskel");
  std::vector<const char*> argv;
  for (const std::string& a : Args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // The module stays loaded until the program exits: the framework's registries may still hold
  // its classes while static objects are destroyed.
  return entry(Command.c_str(), static_cast<int>(Args.size()), argv.data());
}

}  // namespace cli
