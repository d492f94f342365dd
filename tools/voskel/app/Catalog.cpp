// The read-only connection and the catalog queries.
#include "Catalog.h"

#include "Console.h"
#include "DatabaseName.h"
#include "Encoding.h"

namespace cli {

namespace {

// Opens an SQLite or PostgreSQL database for reading only and looks up its tables and views.
// ReadOnlyDatabase turns the user's name into FName and opens it; its queries then connect through
// that same name. SQLite is restricted by the mode in the rewritten name, PostgreSQL by a session
// setting made right after opening. AllTables and NamedTable complete the SQL texts below and
// return open queries, whose columns differ between the two databases.
constexpr const char* kSqliteTables =
    "SELECT name AS NAME, type AS KIND, wr AS WITHOUT_ROWID FROM pragma_table_list "
    "WHERE schema = 'main' AND type IN ('table', 'view', 'virtual') AND "
    "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
// Has no WHERE clause, as NamedTable adds its own. Kind and visibility are not filtered, so a
// table outside the search path can be found by its qualified name, with VISIBLE false.
constexpr const char* kPgNamed =
    "SELECT CAST(c.oid AS pg_catalog.int8) AS ID, n.nspname AS SCHEMA_NAME, c.relname AS NAME, "
    "CAST(c.relkind AS pg_catalog.text) AS KIND, pg_catalog.pg_table_is_visible(c.oid) AS "
    "VISIBLE FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
    "n.oid = c.relnamespace";
// Leaves out partitions, so a partitioned table is listed once, through its parent.
constexpr const char* kPgTables =
    "SELECT CAST(c.oid AS pg_catalog.int8) AS ID, n.nspname AS SCHEMA_NAME, c.relname AS NAME, "
    "CAST(c.relkind AS pg_catalog.text) AS KIND, pg_catalog.pg_table_is_visible(c.oid) AS "
    "VISIBLE FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
    "n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND NOT "
    "c.relispartition AND pg_catalog.pg_table_is_visible(c.oid) AND n.nspname NOT IN "
    "('pg_catalog', 'information_schema')";

}  // namespace

std::string QuotedIdentifier(const std::string& Name, bool Postgres) {
  const char quote = Postgres ? '"' : '`';
  std::string out(1, quote);
  for (char c : Name) {
    // A quote inside the name is doubled, or it would end the identifier early: a"b becomes "a""b"
    // for PostgreSQL.
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

std::string ReadOnlyName(const std::string& Name) {
  if (KindOf(Name) != DatabaseKind::SqliteFile) return Name;
  std::string uri;
  std::string query;
  if (Name.rfind("file:", 0) == 0) {
    // Separates path, query and fragment, and drops the fragment: "file:a.db?cache=shared#x"
    // becomes "file:a.db?mode=ro&cache=shared".
    const std::size_t mark = Name.find_first_of("?#");
    uri = Name.substr(0, mark);
    if (mark != std::string::npos && Name[mark] == '?')
      query = Name.substr(mark + 1, Name.find('#', mark) - mark - 1);
  } else {
    static const char hex[] = "0123456789ABCDEF";
    uri = "file:";
    for (const unsigned char c : Name) {
      // Characters with a meaning in a URI are percent-encoded, so "my db%.sqlite" becomes
      // "file:my%20db%25.sqlite".
      if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
        uri += '%';
        uri += hex[c >> 4];
        uri += hex[c & 15];
      } else {
        uri += static_cast<char>(c);
      }
    }
  }
  // SQLite takes the first of a parameter given twice.
  return uri + "?mode=ro" + (query.empty() ? "" : "&" + query);
}

ReadOnlyDatabase::ReadOnlyDatabase(const std::string& Database)
    : FName(ReadOnlyName(Database)), FPostgres(KindOf(Database) == DatabaseKind::PostgreSql) {
  // Messages name the database as the user did.
  if (FName != Database) AddMaskedText(FName, Database);
  FDatabase.SetDatabaseName(AnsiString(FName));
  FDatabase.Open();
  // Every query shares this connection.
  if (FPostgres) Exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
}

std::unique_ptr<Dbtables::TQuery> ReadOnlyDatabase::Query(
    const std::string& Sql, const std::vector<AnsiString>& Params) const {
  auto q = std::make_unique<Dbtables::TQuery>(nullptr);
  q->SetDatabaseName(AnsiString(FName));
  // The SQL comes before the parameters, because ParamByName finds the names parsed from it:
  // Params[0] goes to :P0, Params[1] to :P1.
  q->GetSQL()->SetText(AnsiString(Sql));
  for (std::size_t i = 0; i < Params.size(); ++i)
    q->ParamByName("P" + Sysutils::IntToStr(static_cast<int>(i)))->SetAsString(Params[i]);
  // Rows can be read only forwards, so a caller gets one pass over the result.
  q->SetUniDirectional(true);
  q->Open();
  return q;
}

void ReadOnlyDatabase::Exec(const std::string& Sql) const {
  Dbtables::TQuery q(nullptr);
  q.SetDatabaseName(AnsiString(FName));
  q.GetSQL()->SetText(AnsiString(Sql));
  q.ExecSQL();
}

std::unique_ptr<Dbtables::TQuery> ReadOnlyDatabase::AllTables() const {
  return FPostgres ? Query(std::string(kPgTables) + " ORDER BY n.nspname, c.relname")
                   : Query(std::string(kSqliteTables) + " ORDER BY name");
}

std::unique_ptr<Dbtables::TQuery> ReadOnlyDatabase::NamedTable(const std::string& Name) const {
  const AnsiString name = FromTerminal(Name, "the table name");
  // PostgreSQL tries the name exactly as typed first, then as SQL would read it: "Orders" finds a
  // mixed-case table before orders, and "sales.orders" falls back to schema and table. If both
  // give null, no row matches.
  auto q = FPostgres ? Query(std::string(kPgNamed) +
                                 " WHERE c.oid = coalesce(pg_catalog.to_regclass("
                                 "pg_catalog.quote_ident(:P0)), pg_catalog.to_regclass(:P0))",
                             {name})
                     : Query(std::string(kSqliteTables) + " AND name = :P0 COLLATE NOCASE", {name});
  // At the end right after opening means no row; otherwise the caller receives the query standing
  // on the first match.
  if (q->GetEof()) throw Failure("no table named " + Name);
  return q;
}

}  // namespace cli
