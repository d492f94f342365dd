// voskel: the command-line host of the Voskel package. It plays the design environment
// (palette) and, through its application module, an application (query, table, form, calc).
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "AppModule.h"
#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "Encoding.h"
#include "ExampleCommand.h"
#include "PaletteCommand.h"

namespace {

void PrintOverview() {
  std::cout << "usage: voskel COMMAND [arguments] [options]\n\n"
               "Voskel's command-line host: the package as a design environment and as an\n"
               "application sees it.\n\ncommands:\n";
  for (const cli::CommandInfo& c : cli::AllCommands()) {
    const std::string name = c.Name;
    std::cout << "  " << name << std::string(10 - name.size(), ' ') << c.Summary << "\n";
  }
  std::cout << "\n'voskel COMMAND --help' describes a command. Errors are reported as one line\n"
               "on stderr; the exit code is 0 on success, 1 on failure and 2 for a usage error.\n";
}

int Run(const std::vector<std::string>& Args) {
  if (Args.empty() || Args[0] == "--help" || Args[0] == "-h" || Args[0] == "help") {
    if (Args.size() > 1 && Args[0] == "help") return Run({Args[1], "--help"});
    PrintOverview();
    return Args.empty() ? cli::ExitUsage : cli::ExitOk;
  }
  if (Args[0] == "--version") {
    std::cout << "voskel " VOSKEL_VERSION "\n";
    return cli::ExitOk;
  }
  const cli::CommandInfo* command = cli::FindCommand(Args[0]);
  if (!command) throw cli::UsageError("unknown command '" + Args[0] + "' (see 'voskel --help')");
  const std::vector<std::string> rest(Args.begin() + 1, Args.end());
  if (command->InApplication) return cli::RunApplicationCommand(command->Name, rest);
  if (Args[0] == "palette") return cli::RunPalette(rest);
  return cli::RunExample(rest);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  cli::InitializeEncoding();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = cli::RunReportingErrors([&] { return Run(args); });
  // Output that never arrived (a full disk, a closed descriptor) is a failure, not a success.
  std::cout.flush();
  if (!std::cout) {
    cli::PrintError("cannot write the output");
    return code == cli::ExitOk ? cli::ExitFailure : code;
  }
  return code;
}
