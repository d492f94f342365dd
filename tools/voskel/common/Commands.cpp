// The table of commands and the start every command shares.
#include "Commands.h"

#include <iostream>

#include "Console.h"
#include "DatabaseName.h"

namespace cli {

namespace {

// The name a syntax gives a database, in its usage line and its option list.
const char kDatabase[] = "DATABASE";

void RegisterDatabaseSecrets(const CommandSyntax& Syntax, const ParsedArguments& Args) {
  for (std::size_t i = 0; i < Syntax.Positionals.size(); ++i)
    if (Syntax.Positionals[i] == kDatabase) RegisterSecrets(Args.Positional(i));
  for (const OptionDef& o : Syntax.Options)
    if (o.ValueName == kDatabase)
      for (const std::string& v : Args.Values(o.Name)) RegisterSecrets(v);
}

}  // namespace

const std::vector<CommandInfo>& AllCommands() {
#define VOSKEL_PROGRAM_INFO(Name, Syntax, Run, Summary) {Name, Summary, false},
#define VOSKEL_APPLICATION_INFO(Name, Syntax, Run, Summary) {Name, Summary, true},
  static const std::vector<CommandInfo> commands = {
      VOSKEL_COMMANDS(VOSKEL_PROGRAM_INFO, VOSKEL_APPLICATION_INFO)};
#undef VOSKEL_PROGRAM_INFO
#undef VOSKEL_APPLICATION_INFO
  return commands;
}

const CommandInfo* FindCommand(const std::string& Name) {
  for (const CommandInfo& c : AllCommands())
    if (Name == c.Name) return &c;
  return nullptr;
}

std::string CommandSummary(const std::string& Name) {
  const CommandInfo* c = FindCommand(Name);
  return c ? c->Summary : "";
}

int RunCommand(const std::vector<CommandHandler>& Handlers, const std::string& Name,
               const std::vector<std::string>& Args) {
  for (const CommandHandler& h : Handlers) {
    if (Name != h.Name) continue;
    const CommandSyntax& syntax = h.Syntax();
    const ParsedArguments args = ParseArguments(syntax, Args);
    if (args.HelpRequested()) {
      std::cout << HelpText(syntax);
      return ExitOk;
    }
    RegisterDatabaseSecrets(syntax, args);
    return h.Run(args);
  }
  throw UsageError("unknown command '" + Name + "' (see 'voskel --help')");
}

}  // namespace cli
