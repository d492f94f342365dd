// The SQLite engine object, its registration, the declared-type mapping and the one error check.
#include "SqliteEngine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "../engine/DatabaseName.h"
#include "SqliteConnection.h"
#include "SqliteScript.h"
#include "SqliteText.h"

namespace Db::Engine {

namespace {

class TSqliteEngine : public TEngine {
 public:
  const char* Name() const noexcept override { return "sqlite"; }
  // Every name of no server's form: the fallback.
  bool Accepts(std::string_view DatabaseName) const noexcept override {
    return !IsPostgresDatabaseName(DatabaseName);
  }
  std::shared_ptr<TConnection> Connect(const std::string& DatabaseName) override {
    return std::make_shared<TSqliteConnection>(DatabaseName);
  }
  // SQLite's own reading: the statement is complete at the first ';' that sqlite3_complete
  // would accept, so a trigger's body stays whole.
  std::size_t StatementEnd(std::string_view Script, std::size_t From) const override {
    return SqliteStatementEnd(Script, From);
  }
  bool NestedComments() const noexcept override { return false; }
};

// Registered when the library is loaded, ahead of any dataset.
const bool kRegistered = (RegisterEngine(&SqliteEngine()), true);

bool Has(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

// "(12, 4)" after the type name: up to two integers.
void ReadArguments(const std::string& args, int& a, int& b, int& count) {
  count = 0;
  const char* p = args.c_str();
  while (*p && count < 2) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) {
      if (*p == ')') return;
      ++p;
    }
    if (!*p) return;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      if (v < 100000) v = v * 10 + (*p - '0');
      ++p;
    }
    (count == 0 ? a : b) = static_cast<int>(v);
    ++count;
  }
}

}  // namespace

TEngine& SqliteEngine() {
  static TSqliteEngine engine;
  (void)kRegistered;
  return engine;
}

TColumnDesc MapDeclaredType(const char* DeclaredType) {
  TColumnDesc d;
  if (!DeclaredType || !*DeclaredType) return d;
  std::string decl(DeclaredType);
  for (char& c : decl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t paren = decl.find('(');
  const std::string base = decl.substr(0, paren);
  int a = 0, b = 0, count = 0;
  if (paren != std::string::npos) ReadArguments(decl.substr(paren + 1), a, b, count);

  if (Has(base, "DECIMAL") || Has(base, "NUMERIC")) {
    d.DataType = ftBCD;
    if (count == 0) {
      d.Precision = 32;
      d.Size = 4;
    } else {
      // More places than digits: the precision grows to hold them, as PostgreSQL's does.
      const int s = count == 2 ? b : 0;
      const int p = a < s ? s : a;
      d.Precision = p < 1 ? 1 : (p > Bde::MaxFMTBcdDigits ? Bde::MaxFMTBcdDigits : p);
      d.Size = std::min({s, d.Precision, Bde::MaxFMTBcdPlaces});
      d.Scale = d.Size;
    }
  } else if (Has(base, "MONEY") || Has(base, "CURRENCY")) {
    d.DataType = ftCurrency;
  } else if (Has(base, "BOOL")) {
    d.DataType = ftBoolean;
  } else if (Has(base, "DATETIME") || Has(base, "TIMESTAMP")) {
    d.DataType = ftDateTime;
  } else if (Has(base, "DATE")) {
    d.DataType = ftDate;
  } else if (Has(base, "TIME")) {
    d.DataType = ftTime;
  } else if (Has(base, "INT")) {
    // SQLite keeps any integer up to 64 bits in a column of any of these declarations.
    d.DataType = ftLargeint;
  } else if (Has(base, "CHAR") || Has(base, "CLOB") || Has(base, "TEXT")) {
    d.DataType = ftString;
    d.Size = count >= 1 ? a : 0;
  } else if (Has(base, "BLOB")) {
    d.DataType = ftBlob;
  } else if (Has(base, "REAL") || Has(base, "FLOA") || Has(base, "DOUB")) {
    d.DataType = ftFloat;
  }
  return d;
}

void CheckSqlite(sqlite3* Db, int Result) {
  if (Result == SQLITE_OK || Result == SQLITE_ROW || Result == SQLITE_DONE) return;
  const char* message = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(Result);
  SqliteError(Result,
              AnsiString(message ? FromSqliteText(SqliteSpeaksUtf8(Db), message) : "SQLite error"));
}

void SqliteError(int Result, const AnsiString& Message) {
  throw EDatabaseError(Message, Result, AnsiString());
}

}  // namespace Db::Engine
