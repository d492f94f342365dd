// The table of commands.
#include "Commands.h"

namespace cli {

const std::vector<CommandInfo>& AllCommands() {
  static const std::vector<CommandInfo> commands = {
      {"palette", "Load the package as the design environment does and list its palette.", false},
      {"query", "Run an SQL query through TDecimalQuery and print the grid.", true},
      {"shell", "Type SQL statements and see each one's grid or changed rows.", true},
      {"exec", "Run SQL statements or a script that change data (ExecSQL).", true},
      {"table", "Show (or append to) a table through TDecimalTable.", true},
      {"import", "Append the rows of a CSV or JSON file to a table, all or nothing.", true},
      {"form", "Read a stored form, open its datasets and print their grids.", true},
      {"verify", "Report the stored values that do not fit their columns.", true},
      {"schema", "List the tables, or a table's columns as the datasets open them.", true},
      {"calc", "Evaluate an expression with Decimal and show the exact result.", true},
      {"example", "Create the example shop database from the bundled SQL script.", false},
  };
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

}  // namespace cli
