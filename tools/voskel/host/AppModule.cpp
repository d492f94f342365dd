// Loading the application module and handing it a command.
#include "AppModule.h"

#include "Commands.h"
#include "Console.h"
#include "ModulePaths.h"
#include "SystemModules.h"

namespace cli {

int RunApplicationCommand(const std::string& Command, const std::vector<std::string>& Args) {
  // A private module: under lib/voskel/, not among the libraries applications link.
  const std::string path = FindLibrary({ApplicationModuleName()}, "the application module");
  auto entry =
      reinterpret_cast<VoskelApplicationEntry>(LoadModuleSymbol(path, VOSKEL_APPLICATION_ENTRY));
  if (!entry) throw Failure(path + " is not the application module of this voskel");
  std::vector<const char*> argv;
  for (const std::string& a : Args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // The module stays loaded until the program exits: the framework's registries may still hold
  // its classes while static objects are destroyed.
  return entry(Command.c_str(), static_cast<int>(Args.size()), argv.data());
}

}  // namespace cli
