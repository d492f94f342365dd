// What a DatabaseName names and where its secrets stand: the one reading behind the choice of an
// engine, the PostgreSQL engine's options, and every message or output that shows a name.
//
// Forms, in the order they are tried (blanks ahead of the name are skipped):
//   postgresql://user:secret@host:5432/db?sslmode=require   a PostgreSQL URI ("postgres://" too)
//   host=db1 dbname=shop password='a b'                      a libpq keyword string: the first
//                                                            word is a libpq keyword before '='
//   :memory:                                                 an in-memory SQLite database
//   anything else                                            an SQLite file, or a "file:" URI
// A name is a PostgreSQL one by its form alone, whether or not the PostgreSQL engine is built in,
// so that a build without it refuses the name rather than making an SQLite file of it.
//
// Secrets are the values of password, sslpassword, oauth_client_secret, scram_client_key and
// scram_server_key (in a keyword string or a URI's query), and the password of a URI's user
// information. passfile, sslkey and the other keywords that name files are not secrets: they say
// where a secret is kept, not what it is. The masked form replaces each secret's value by "***"
// and keeps every other byte, a quoted value's quotes included, so that libpq reads the masked
// name as the name with "***" for each secret; a name with no secret is its own masked form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Db::Engine {

enum TNameForm : unsigned char {
  nfSqliteFile,
  nfSqliteMemory,
  nfPostgresUri,
  nfPostgresKeywords,
};

// Where one secret's value stands in a name: [Start, Start + Length).
struct TSecretSpan {
  std::size_t Start = 0;
  std::size_t Length = 0;
};

struct TDatabaseName {
  TNameForm Form = nfSqliteFile;
  // The file an SQLite name opens: the name itself, or a "file:" URI's path with its query and
  // fragment left off and its %HH escapes decoded; empty for the other forms.
  std::string File;
  // In the order they stand; none for an SQLite name.
  std::vector<TSecretSpan> Secrets;
  bool IsPostgres() const noexcept { return Form == nfPostgresUri || Form == nfPostgresKeywords; }
};

TDatabaseName ParseDatabaseName(std::string_view Name);

bool IsPostgresDatabaseName(std::string_view Name) noexcept;
// Where the part after a PostgreSQL URI's "://" starts, or npos for a name of another form.
std::size_t PostgresUriBody(std::string_view Name) noexcept;

// Name with each secret's value replaced by "***".
std::string MaskedDatabaseName(std::string_view Name);
std::string MaskedDatabaseName(std::string_view Name, const TDatabaseName& Parsed);

// Text with its %HH escapes decoded, as libpq and SQLite read a URI; a '%' that starts none stays.
std::string PercentDecoded(std::string_view Text);

// Whether Keyword is a connection keyword of libpq (any release since 10), ignoring case.
bool IsLibpqKeyword(std::string_view Keyword) noexcept;
// Whether the value of connection keyword Keyword is a secret, ignoring case.
bool IsSecretKeyword(std::string_view Keyword) noexcept;

}  // namespace Db::Engine
