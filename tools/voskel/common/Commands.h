// The voskel commands, each written once: its name, its one-line summary, which host runs it and
// the functions that do. The program itself plays the design environment (palette) and runs the
// example; the application commands run in the application module, which is linked with the
// package as an application built with run-time packages is.
#pragma once

#include <string>
#include <vector>

#include "Arguments.h"

// Every command in the order the overview lists them, as PROGRAM(...) when the program runs it and
// APPLICATION(...) when the application module does: its name, its syntax, its run function (both
// in namespace cli, declared in its header) and its summary. Each host expands the entries it runs
// into handlers and the others into nothing, so neither needs the other's functions.
// clang-format off
#define VOSKEL_COMMANDS(PROGRAM, APPLICATION)                                                      \
  PROGRAM("palette", PaletteSyntax, RunPalette,                                                    \
          "Load the package as the design environment does and list its palette.")                 \
  APPLICATION("query", QuerySyntax, RunQuery,                                                      \
              "Run an SQL query through TDecimalQuery and print the grid.")                        \
  APPLICATION("shell", ShellSyntax, RunShell,                                                      \
              "Type SQL statements and see each one's grid or changed rows.")                      \
  APPLICATION("exec", ExecSyntax, RunExec,                                                         \
              "Run SQL statements or a script that change data (ExecSQL).")                        \
  APPLICATION("table", TableSyntax, RunTable,                                                      \
              "Show (or append to) a table through TDecimalTable.")                                \
  APPLICATION("import", ImportSyntax, RunImport,                                                   \
              "Append the rows of a CSV or JSON file to a table, all or nothing.")                 \
  APPLICATION("form", FormSyntax, RunForm,                                                         \
              "Read a stored form, open its datasets and print their grids.")                      \
  APPLICATION("verify", VerifySyntax, RunVerify,                                                   \
              "Report the stored values that do not fit their columns.")                           \
  APPLICATION("schema", SchemaSyntax, RunSchema,                                                   \
              "List the tables, or a table's columns as the datasets open them.")                  \
  APPLICATION("calc", CalcSyntax, RunCalc,                                                         \
              "Evaluate an expression with Decimal and show the exact result.")                    \
  PROGRAM("example", ExampleSyntax, RunExample,                                                    \
          "Create the example shop database from the bundled SQL script.")
// clang-format on

// An entry as a handler, for the host that runs it; an entry left to the other host.
#define VOSKEL_COMMAND_HANDLER(Name, Syntax, Run, Summary) {Name, &cli::Syntax, &cli::Run},
#define VOSKEL_COMMAND_ELSEWHERE(Name, Syntax, Run, Summary)

// The application module's one entry point: runs Command with its arguments and returns the exit
// code. Its name carries the version of this interface, so a program and a module that do not
// belong together fail to load instead of misbehaving.
#define VOSKEL_APPLICATION_ENTRY "VoskelApplicationMain1"
typedef int (*VoskelApplicationEntry)(const char* Command, int Argc, const char* const* Argv);

namespace cli {

struct CommandInfo {
  const char* Name;
  const char* Summary;
  bool InApplication;  // runs in the application module
};

const std::vector<CommandInfo>& AllCommands();
// The entry of Name, or null.
const CommandInfo* FindCommand(const std::string& Name);
// The summary of a command that exists.
std::string CommandSummary(const std::string& Name);

struct CommandHandler {
  const char* Name;
  const CommandSyntax& (*Syntax)();
  // Given the arguments parsed against Syntax, --help never among them.
  int (*Run)(const ParsedArguments& Args);
};

// Runs the command of Handlers named Name, as every command starts: its arguments parsed against
// its syntax, its help printed when asked for, and each database it is given (a positional or an
// option value the syntax calls DATABASE) registered as a secret before anything can quote it.
// UsageError for a name that is not among Handlers.
int RunCommand(const std::vector<CommandHandler>& Handlers, const std::string& Name,
               const std::vector<std::string>& Args);

}  // namespace cli
