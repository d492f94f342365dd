// The example command: builds the example shop database by running the bundled SQL script
// (examples/shop.sql, compiled into the program) statement by statement through TQuery, so the
// same script serves SQLite files and PostgreSQL databases.
#include "ExampleCommand.h"

#include <filesystem>
#include <iostream>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "Encoding.h"
#include "vcl/DBTables.h"

namespace cli {

// Handles --sql, which prints the script, and --create, which runs it on a database; both may be
// given together. For an SQLite file the parent directory is made first, then a single TQuery
// takes each statement in script order, while created tables and inserted rows are counted for the
// closing message.
extern const char kShopScript[];
extern const unsigned long kShopScriptSize;

namespace {

const CommandSyntax& Syntax() {
  static const CommandSyntax syntax = {
      "example",
      CommandSummary("example"),
      {},
      false,
      {{"create", OptionKind::Value, "DATABASE",
        "run the shop script on DATABASE (an SQLite file, made with its directory\n"
        "when missing, or a postgresql:// URI); its tables are made afresh"},
       {"sql", OptionKind::Flag, "", "print the shop script"}},
      "Then, for example:\n"
      "  voskel query shop.db 'select ID, AMOUNT from INVOICES'\n"
      "  voskel form examples/Invoices.dfm --database shop.db\n"};
  return syntax;
}

}  // namespace

int RunExample(const std::vector<std::string>& Args) {
  const ParsedArguments args = ParseArguments(Syntax(), Args);
  if (args.HelpRequested()) {
    std::cout << HelpText(Syntax());
    return ExitOk;
  }
  // The size is passed explicitly, so the text does not depend on a terminating zero.
  const std::string script(kShopScript, kShopScriptSize);
  if (args.Has("sql")) std::cout << script;
  const std::string* database = args.Value("create");
  // Without --create, --sql alone is a complete request; with neither option there is nothing to
  // do and usage is reported.
  if (!database) {
    if (args.Has("sql")) return ExitOk;
    throw UsageError(
        "nothing to do: give --create DATABASE or --sql (see 'voskel example --help')");
  }
  // Comes before the steps that can fail, so a password in the name is registered before a message
  // could quote it.
  RegisterSecrets(*database);
  if (KindOf(*database) == DatabaseKind::SqliteFile) {
    const std::filesystem::path parent = std::filesystem::path(*database).parent_path();
    // ec stays clear when there is no parent, as with plain shop.db, or when the directory already
    // exists; only a real failure throws.
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) throw Failure("cannot create directory " + parent.string() + ": " + ec.message());
  }

  TQuery query(nullptr);
  query.SetDatabaseName(AnsiString(*database));
  int tables = 0, rows = 0;
  for (const TSqlStatement& statement : SplitSqlScript(AnsiString(*database), script)) {
    const std::string& text = statement.Text.str();
    query.GetSQL()->SetText(statement.Text);
    query.ExecSQL();
    // 12 and 11 are the lengths of the two prefixes. The match is case-sensitive and at the very
    // start of the statement; other statements run uncounted.
    if (text.compare(0, 12, "CREATE TABLE") == 0) ++tables;
    // The count belongs to the statement just executed, so it must be read before the next
    // ExecSQL.
    if (text.compare(0, 11, "INSERT INTO") == 0) rows += query.GetRowsAffected();
  }
  // With --sql, standard output carries the script alone, so the summary is left out.
  if (!args.Has("sql"))
    std::cout << "created the example shop in " << Printable(MaskedDatabaseName(*database)) << ": "
              << tables << " tables, " << rows << " rows\n";
  return ExitOk;
}

}  // namespace cli
