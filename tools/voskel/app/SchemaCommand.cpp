// The schema command: the tables and views of a database, or one table's columns as the
// datasets see them (the field class a TDecimalQuery opens, the declared precision and scale,
// the key) and whether a TDecimalTable can edit it, and which of its old values an UPDATE or
// DELETE compares under each UpdateMode. Nothing is written: SQLite files are opened read-only
// and a PostgreSQL session is made read-only.
#include "SchemaCommand.h"

#include <iostream>
#include <memory>

#include "Arguments.h"
#include "Catalog.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "Encoding.h"
#include "GridOutput.h"
#include "Interrupts.h"
#include "voskel/DecimalQuery.h"
#include "voskel/DecimalTable.h"

namespace cli {

const CommandSyntax& SchemaSyntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "schema",
        CommandSummary("schema"),
        {"DATABASE"},
        false,
        {},
        "Without TABLE: each table and view, its kind, and whether a TDecimalTable can\n"
        "edit it. For each TABLE named: its columns, each with its declared type, the\n"
        "field class a TDecimalQuery opens it as, a BCD field's precision and scale,\n"
        "its place in the primary key, and the update modes under which an UPDATE or\n"
        "DELETE compares its old value (so that another user's change to it is\n"
        "found): all of them for a key column and for every column of a table that\n"
        "has no key and no row version (an SQLite table without a primary key),\n"
        "upWhereAll and upWhereChanged for the others, none for a value '=' cannot\n"
        "compare (a BLOB). A line under the grid says how a row is found again.\n"
        "SQLite files are opened read-only, and a PostgreSQL session is made\n"
        "read-only: nothing is written.\n"
        "\n"
        "  voskel schema shop.db INVOICES\n"};
    s.MorePositionals = "TABLE";
    return s;
  }();
  return syntax;
}

namespace {

std::string Kind(const std::string& Kind, bool Postgres) {
  if (!Postgres) return Kind == "virtual" ? "virtual table" : Kind;
  if (Kind == "r") return "table";
  if (Kind == "p") return "partitioned table";
  if (Kind == "v") return "view";
  if (Kind == "m") return "materialized view";
  if (Kind == "f") return "foreign table";
  return Kind;
}

// The table as SQL names it, each part quoted.
AnsiString TableSql(const Db::TDataSet& Row, bool Postgres) {
  const std::string name = Row.FieldByName("NAME")->GetAsString().str();
  if (!Postgres) return AnsiString(QuotedIdentifier(name, false));
  return AnsiString(QuotedIdentifier(Row.FieldByName("SCHEMA_NAME")->GetAsString().str(), true) +
                    "." + QuotedIdentifier(name, true));
}

AnsiString Shown(const Db::TDataSet& Row, bool Postgres) {
  const AnsiString name = Row.FieldByName("NAME")->GetAsString();
  if (!Postgres || Row.FieldByName("VISIBLE")->GetAsBoolean()) return name;
  return Row.FieldByName("SCHEMA_NAME")->GetAsString() + "." + name;
}

// "yes", or "no" and the reason a TDecimalTable gives for refusing an edit. Table is the name as
// the table takes it (schema and name where the schema is not on the search path).
std::string Editable(const ReadOnlyDatabase& Db, const AnsiString& Table) {
  TDecimalTable table(nullptr);
  table.SetDatabaseName(AnsiString(Db.Name()));
  table.SetTableName(Table);
  table.SetUniDirectional(true);
  try {
    table.Open();
  } catch (const Sysutils::Exception& e) {
    return "no: " + ToTerminal(e.Message);
  }
  if (table.GetCanModify()) return "yes";
  // The refusal an edit would meet, which writes nothing.
  try {
    table.Append();
  } catch (const Sysutils::Exception& e) {
    return "no: " + ToTerminal(e.Message);
  }
  table.Cancel();
  return "no";
}

struct ColumnInfo {
  AnsiString Name;
  AnsiString Type;
  int Key = 0;  // the place in the primary key, from 1; 0 for none
};

std::vector<ColumnInfo> Columns(const ReadOnlyDatabase& Db, const Db::TDataSet& Row) {
  std::vector<ColumnInfo> columns;
  std::unique_ptr<Dbtables::TQuery> q;
  if (Db.Postgres()) {
    q = Db.Query(
        "SELECT a.attname AS NAME, pg_catalog.format_type(a.atttypid, a.atttypmod) AS TYPE, "
        "CAST(coalesce((SELECT k.n FROM pg_catalog.pg_index i CROSS JOIN LATERAL "
        "pg_catalog.unnest(i.indkey::pg_catalog.int2[]) WITH ORDINALITY AS k(attnum, n) "
        "WHERE i.indrelid = a.attrelid AND i.indisprimary AND k.attnum = a.attnum), 0) AS "
        "pg_catalog.int4) AS PK FROM pg_catalog.pg_attribute a WHERE a.attrelid = "
        "CAST(:P0 AS pg_catalog.oid) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {Row.FieldByName("ID")->GetAsString()});
  } else {
    q = Db.Query("SELECT name AS NAME, type AS TYPE, pk AS PK FROM pragma_table_info(:P0)",
                 {Row.FieldByName("NAME")->GetAsString()});
  }
  for (; !q->GetEof(); q->Next())
    columns.push_back({q->FieldByName("NAME")->GetAsString(), q->FieldByName("TYPE")->GetAsString(),
                       q->FieldByName("PK")->GetAsInteger()});
  return columns;
}

void ListTables(const ReadOnlyDatabase& Db) {
  TableWriter grid({{"NAME"}, {"KIND"}, {"EDITABLE"}}, std::cout);
  for (auto q = Db.AllTables(); !q->GetEof(); q->Next()) {
    if (InterruptSignal()) throw Failure(InterruptText());
    const std::string kind = q->FieldByName("KIND")->GetAsString().str();
    grid.AddRow({ToTerminal(Shown(*q, Db.Postgres())), Kind(kind, Db.Postgres()),
                 Editable(Db, Shown(*q, Db.Postgres()))});
  }
  grid.Finish();
}

void DescribeTable(const ReadOnlyDatabase& Db, const std::string& Name) {
  const auto row = Db.NamedTable(Name);
  const bool postgres = Db.Postgres();
  const AnsiString sql = TableSql(*row, postgres);
  const std::string kind = row->FieldByName("KIND")->GetAsString().str();
  const std::string editable = Editable(Db, Shown(*row, postgres));
  const bool canEdit = editable == "yes";
  const std::vector<ColumnInfo> columns = Columns(Db, *row);
  std::vector<std::string> key;
  for (int place = 1;; ++place) {
    std::size_t before = key.size();
    for (const ColumnInfo& c : columns)
      if (c.Key == place) key.push_back(ToTerminal(c.Name));
    if (key.size() == before) break;
  }
  // Without a key an SQLite row is found by all its old values (a rowid is handed to the next
  // row once the highest is deleted); PostgreSQL's ctid and xmin find it and tell a reuse.
  const bool byValues = key.empty() && !postgres;

  TDecimalQuery query(nullptr);
  query.SetDatabaseName(AnsiString(Db.Name()));
  query.GetSQL()->SetText("SELECT * FROM " + sql + " LIMIT 0");
  query.Open();
  TableWriter grid({{"COLUMN"},
                    {"TYPE"},
                    {"FIELD"},
                    {"PRECISION", true},
                    {"SCALE", true},
                    {"KEY", true},
                    {"UPDATE MODES"}},
                   std::cout);
  Db::TFields& fields = *query.GetFields();
  for (int i = 0; i < fields.GetCount(); ++i) {
    const Db::TField* f = fields[i];
    const ColumnInfo* info = nullptr;
    for (const ColumnInfo& c : columns)
      if (SameText(c.Name, f->GetFieldName())) info = &c;
    const auto* bcd = dynamic_cast<const Db::TBCDField*>(f);
    const bool blob = f->InheritsFrom(Db::TBlobField::StaticClass()) &&
                      !f->InheritsFrom(Db::TMemoField::StaticClass());
    std::string modes;
    if (canEdit)
      modes = blob                              ? "none"
              : (info && info->Key) || byValues ? "all"
                                                : "upWhereAll, upWhereChanged";
    grid.AddRow({ToTerminal(f->GetFieldName()), info ? ToTerminal(info->Type) : "",
                 ToTerminal(f->ClassName()), bcd ? std::to_string(bcd->GetPrecision()) : "",
                 bcd ? std::to_string(bcd->GetSize()) : "",
                 info && info->Key ? std::to_string(info->Key) : "", modes});
  }
  std::cout << ToTerminal(Shown(*row, postgres)) << ": " << Kind(kind, postgres) << "\n";
  grid.Finish();
  std::string keyText;
  for (const std::string& k : key) keyText += (keyText.empty() ? "" : ", ") + k;
  if (!canEdit)
    std::cout << "A TDecimalTable cannot edit it (" << editable << ").\n";
  else if (!key.empty())
    std::cout << "A row is found by its primary key (" << keyText
              << "); UpdateMode names the other old values an UPDATE or DELETE compares.\n";
  else if (byValues)
    std::cout << "No primary key: a row is found by all its old values, whatever UpdateMode "
                 "says.\n";
  else
    std::cout << "No primary key: a row is found by its ctid and xmin; UpdateMode names the old "
                 "values an UPDATE or DELETE compares.\n";
}

}  // namespace

int RunSchema(const ParsedArguments& Args) {
  const std::string& database = Args.Positional(0);
  CheckDatabaseExists(database);
  CatchInterrupts();
  const ReadOnlyDatabase db(database);
  const std::vector<std::string>& names = Args.Positionals();
  if (names.size() == 1) ListTables(db);
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (i > 1) std::cout << "\n";
    DescribeTable(db, names[i]);
  }
  return ExitOk;
}

}  // namespace cli
