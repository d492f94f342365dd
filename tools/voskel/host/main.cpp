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
#include "DatabaseName.h"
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
  std::cout << "\noptions:\n"
               "  -h, --help     show this help ('voskel help COMMAND' or 'voskel COMMAND --help'\n"
               "                 describes a command)\n"
               "  -V, --version  show the version\n"
               "\nErrors are reported as one line on stderr (a statement's error is followed by\n"
               "its line and a caret under the place the database names). The exit code is 0 on\n"
               "success, 1 on failure, 2 for a usage error (a bad option value included) and 3\n"
               "when an export (CSV, JSON, TSV, Markdown, HTML) was written with values that\n"
               "could not be shown (each named in a warning on stderr; output that could not be\n"
               "written is 1 all the same) or when verify found values that do not fit their\n"
               "columns. Ctrl-C or SIGTERM during a database command cancels the running\n"
               "statement: the command then says what\n"
               "stays done and exits 130 or 143.\n";
}

int Run(const std::vector<std::string>& Args) {
  if (Args.empty() || Args[0] == "--help" || Args[0] == "-h" || Args[0] == "help") {
    if (Args.size() > 1 && Args[0] == "help") return Run({Args[1], "--help"});
    PrintOverview();
    return Args.empty() ? cli::ExitUsage : cli::ExitOk;
  }
  if (Args[0] == "--version" || Args[0] == "-V") {
    std::cout << "voskel " VOSKEL_VERSION "\n";
    return cli::ExitOk;
  }
  const std::vector<std::string> rest(Args.begin() + 1, Args.end());
  const cli::CommandInfo* command = cli::FindCommand(Args[0]);
  if (command && command->InApplication) return cli::RunApplicationCommand(command->Name, rest);
  static const std::vector<cli::CommandHandler> handlers = {
      VOSKEL_COMMANDS(VOSKEL_COMMAND_HANDLER, VOSKEL_COMMAND_ELSEWHERE)};
  return cli::RunCommand(handlers, Args[0], rest);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  cli::InitializeEncoding();
  cli::UseConsoleStreams();
  const int code = cli::RunReportingErrors([&] {
    const std::vector<std::string> args = cli::ProgramArguments(argc, argv);
    cli::BlankPasswords(argc, argv);
    return Run(args);
  });
  // Output that never arrived (a full disk, a closed descriptor) is a failure, not a success.
  std::cout.flush();
  if (!std::cout) {
    // A command that failed has said so already, in its one line; an export's unshown values
    // matter less than output that never arrived.
    if (code != cli::ExitOk && code != cli::ExitIncomplete) return code;
    cli::PrintError("cannot write the output");
    return cli::ExitFailure;
  }
  return code;
}
