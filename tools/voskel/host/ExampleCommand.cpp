// The example command: builds the example shop database by running the bundled SQL script
// (examples/shop.sql, compiled into the program) through TQuery, so the same script serves SQLite
// files and PostgreSQL databases. The script runs as one transaction: killed or failing midway,
// it leaves the database as it was. Tables of the example's names that are already there are
// replaced only when asked for.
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

extern const char kShopScript[];
extern const unsigned long kShopScriptSize;

const CommandSyntax& ExampleSyntax() {
  static const CommandSyntax syntax = {
      "example",
      CommandSummary("example"),
      {},
      false,
      {{"create", OptionKind::Value, "DATABASE",
        "run the shop script on DATABASE (an SQLite file, made with its directory\n"
        "when missing, or a postgresql:// URI), as one transaction"},
       {"force", OptionKind::Flag, "",
        "with --create: replace the example's tables (CUSTOMERS, INVOICES) where\n"
        "DATABASE has them already, losing what they hold"},
       {"sql", OptionKind::Flag, "", "print the shop script"}},
      "Without --force a database that already has a table or view named CUSTOMERS or\n"
      "INVOICES is refused and left as it is; with it, those tables are made afresh.\n"
      "\n"
      "Then, for example:\n"
      "  voskel query shop.db 'select ID, AMOUNT from INVOICES'\n"
      "  voskel form examples/Invoices.dfm --database shop.db\n"};
  return syntax;
}

namespace {

bool StartsWith(const std::string& Text, const char* Prefix) {
  return Text.rfind(Prefix, 0) == 0;
}

// The name a CREATE TABLE statement gives its table.
std::string CreatedTable(const std::string& Statement) {
  const std::size_t start = std::string("CREATE TABLE ").size();
  return Statement.substr(start, Statement.find_first_of(" (", start) - start);
}

// Whether DATABASE has a table or view of this name: one that can be read from is there.
bool HasTable(const std::string& Database, const std::string& Table) {
  TQuery probe(nullptr);
  probe.SetDatabaseName(AnsiString(Database));
  probe.GetSQL()->SetText(AnsiString("SELECT * FROM " + Table + " WHERE 1 = 0"));
  try {
    probe.Open();
  } catch (const Db::EDatabaseError&) {
    return false;
  }
  return true;
}

// Runs Statements as one transaction; the datasets share the database's connection, and a
// session lost midway is an error, never a new session running the rest on its own.
void RunAtomically(const std::string& Database, const std::vector<std::string>& Statements) {
  TDatabase db(nullptr);
  db.SetDatabaseName(AnsiString(Database));
  db.StartTransaction();
  TQuery query(nullptr);
  query.SetDatabaseName(AnsiString(Database));
  for (const std::string& statement : Statements) {
    query.GetSQL()->SetText(AnsiString(statement));
    query.ExecSQL();
  }
  // On an error the transaction is rolled back as db goes.
  db.Commit();
}

int CountRows(const std::string& Database, const std::vector<std::string>& Tables) {
  int rows = 0;
  for (const std::string& table : Tables) {
    TQuery count(nullptr);
    count.SetDatabaseName(AnsiString(Database));
    count.GetSQL()->SetText(AnsiString("SELECT COUNT(*) AS N FROM " + table));
    count.Open();
    rows += count.FieldByName("N")->GetAsInteger();
  }
  return rows;
}

}  // namespace

int RunExample(const ParsedArguments& Args) {
  const std::string script(kShopScript, kShopScriptSize);
  if (Args.Has("sql")) std::cout << script;
  const std::string* database = Args.Value("create");
  if (!database) {
    if (Args.Has("sql")) return ExitOk;
    throw UsageError(
        "nothing to do: give --create DATABASE or --sql (see 'voskel example --help')");
  }
  if (KindOf(*database) == DatabaseKind::SqliteFile) {
    const std::filesystem::path parent = std::filesystem::path(*database).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) throw Failure("cannot create directory " + parent.string() + ": " + ec.message());
  }

  const bool force = Args.Has("force");
  std::vector<std::string> statements, tables;
  for (const TSqlStatement& parsed : SplitSqlScript(AnsiString(*database), AnsiString(script))) {
    const std::string& statement = parsed.Text.str();
    if (StartsWith(statement, "CREATE TABLE ")) tables.push_back(CreatedTable(statement));
    // Without --force a table already there makes CREATE TABLE fail, and so the whole script.
    if (force || !StartsWith(statement, "DROP TABLE ")) statements.push_back(statement);
  }
  if (!force) {
    for (const std::string& table : tables)
      if (HasTable(*database, table))
        throw Failure(MaskedDatabaseName(*database) + " already has a table or view named " +
                      table + "; give --force to replace the example's tables and lose what " +
                      "they hold");
  }
  RunAtomically(*database, statements);
  const std::string where = Printable(MaskedDatabaseName(*database)) + ": " +
                            std::to_string(tables.size()) + " tables, " +
                            std::to_string(CountRows(*database, tables)) + " rows";
  if (!Args.Has("sql")) std::cout << "created the example shop in " << where << "\n";
  // The shop is stored whatever becomes of the output: say so, or a retry would look needed.
  if (!std::cout.flush())
    throw Failure("cannot write the output, but the example shop was created in " + where);
  return ExitOk;
}

}  // namespace cli
