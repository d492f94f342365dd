// The query command: an application opening a TDecimalQuery. Every BCD column gets a
// TDecimalField, which the options set up before the grid is printed.
#include "QueryCommand.h"

#include <iostream>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "DatasetOutput.h"
#include "Encoding.h"
#include "FieldOptions.h"
#include "Interrupts.h"
#include "QueryParameters.h"
#include "SqlErrorPlace.h"
#include "SqlSource.h"
#include "Stopwatch.h"
#include "voskel/DecimalQuery.h"

namespace cli {

// Runs one SQL statement that returns rows and prints them as a grid. QuerySyntax builds the
// command's description once, on first use, joining the field options with its own. RunQuery
// settles the arguments, the SQL and the parameters before it opens the query, so a mistake in a
// parameter is reported without running the statement. After Open come the field options, then the
// printing, then the exit code.
const CommandSyntax& QuerySyntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "query",
        CommandSummary("query"),
        {"DATABASE", "SQL"},
        false,
        FieldOptions::Definitions(),
        "DATABASE is an SQLite file (it must exist) or a postgresql:// URI; a password\n"
        "is best left to PGPASSWORD or ~/.pgpass, and is never printed.\n"
        "SQL is one statement that returns rows (exec runs the others). SQL that starts\n"
        "with '--' or '/*' is SQL; - reads it from standard input.\n"
        "--param binds :NAME in the SQL: a whole number as an integer, a number with a\n"
        "'.' exactly as a decimal, anything else as text. NAME:TYPE=VALUE says the type:\n"
        "text, int, decimal, date (YYYY-MM-DD) or bool (true, false), sent as that type\n"
        "on PostgreSQL; NAME:null binds NULL. --param N:text=007 binds the text 007.\n"
        "On SQLite, sum, total and avg are exact (an error instead of a rounded REAL\n"
        "beyond 15 significant digits), and money_add, money_sub, money_mul, money_div,\n"
        "money_round and money_cmp do Decimal's arithmetic; see the README.\n"
        "\n"
        "  voskel query shop.db 'select ID, AMOUNT from INVOICES where AMOUNT > :MIN' \\\n"
        "      --param MIN=1 --precision 3\n",
        true,
        "file"};
    // Placed at the front, so --param and the SQL file option come before the field options.
    s.Options.insert(s.Options.begin(), {{"param", OptionKind::Repeated, "NAME[:TYPE]=VALUE",
                                          "bind the parameter :NAME"},
                                         SqlFileOption()});
    s.Details += "\n" + std::string(TotalHelp());
    return s;
  }();
  return syntax;
}

int RunQuery(const ParsedArguments& Args) {
  const std::string& database = Args.Positional(0);
  const FieldOptions options = FieldOptions::FromArguments(Args);
  QueryParameters parameters(Args);
  const AnsiString sql = ReadSql(Args, 1);

  TDecimalQuery query(nullptr);
  query.SetDatabaseName(AnsiString(database));
  query.GetSQL()->SetText(sql);
  // The parameters come from the SQL text, so this has to follow SetText. CheckAllUsed in turn
  // relies on the marks BindTo leaves.
  parameters.BindTo(query, "the SQL");
  parameters.CheckAllUsed();
  CheckDatabaseExists(database);
  // From here an interrupt stops the running statement, and the program ends as it left things.
  CatchInterrupts();
  // Started after the arguments are handled, so the time covers opening, printing and closing, but
  // not reading the SQL.
  const Stopwatch stopwatch;
  // The grid is read once, front to back: no need to keep the records already printed.
  query.SetUniDirectional(true);
  // Only a failure of Open is given a place in the SQL; errors while fetching or printing pass
  // through as they are.
  try {
    query.Open();
  } catch (const Sysutils::Exception& e) {
    const std::string place = ErrorPlaceLines(e, query.GetSQL()->GetText(), 1);
    // Rethrows the original exception with its own type when no place in the SQL is known.
    if (place.empty()) throw;
    throw DetailedFailure(ToTerminal(e.Message), place);
  }
  // The fields exist only once the query is open, so the options cannot be applied earlier.
  options.ApplyTo(query);
  // The count of unshowable values goes into the exit code, so it is kept until the query is
  // closed and timed.
  const std::size_t unshowable = PrintRecords(query, options.Grid, std::cout);
  query.Close();
  stopwatch.Report(options.Timing);
  return OutputExitCode(options.Grid, unshowable);
}

}  // namespace cli
