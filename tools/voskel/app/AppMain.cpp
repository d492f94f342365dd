// The application module's entry point: the application commands, run by a host that has the
// package linked in. It registers the classes its stored forms may name, as an application does
// for the classes on its forms.
#include <clocale>
#include <string>
#include <vector>

#include "CalcCommand.h"
#include "Commands.h"
#include "Console.h"
#include "Encoding.h"
#include "ExecCommand.h"
#include "FormCommand.h"
#include "ImportCommand.h"
#include "QueryCommand.h"
#include "SchemaCommand.h"
#include "ShellCommand.h"
#include "TableCommand.h"
#include "VerifyCommand.h"
#include "vcl/Classes.h"
#include "voskel/DecimalQuery.h"
#include "voskel/DecimalTable.h"

namespace {

void RegisterFormClasses() {
  static bool registered = false;
  if (registered) return;
  Classes::RegisterClass(TDecimalQuery::StaticClass());
  Classes::RegisterClass(TDecimalTable::StaticClass());
  Classes::RegisterClass(TDecimalField::StaticClass());
  registered = true;
}

int Dispatch(const std::string& Command, const std::vector<std::string>& Args) {
  RegisterFormClasses();
  static const std::vector<cli::CommandHandler> handlers = {
      VOSKEL_COMMANDS(VOSKEL_COMMAND_ELSEWHERE, VOSKEL_COMMAND_HANDLER)};
  return cli::RunCommand(handlers, Command, Args);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VoskelApplicationMain1(
    const char* Command, int Argc, const char* const* Argv) {
  cli::InitializeEncoding();
  const std::vector<std::string> args(Argv, Argv + Argc);
  const std::string command(Command);
  return cli::RunReportingErrors([&] { return Dispatch(command, args); });
}
