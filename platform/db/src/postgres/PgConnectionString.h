// How a PostgreSQL DatabaseName becomes libpq connection options, and how its password is kept
// out of every message.
//
// The name is a URI ("postgresql://user@host:5432/db?sslmode=require") or a keyword string
// ("host=db1 dbname=shop user=clerk"), as libpq reads them. The password should not be written
// in it: libpq finds one itself (PGPASSWORD, ~/.pgpass, the service file), or it comes from the
// settings file named by the environment variable VOSKEL_PG_SETTINGS. That file holds one
// "keyword = value" line per libpq keyword (host, port, dbname, user, password, sslmode, ...);
// blank lines and lines starting with '#' are skipped, and the value is the rest of the line
// with the blanks around it removed, so it needs no quoting. Its values apply where the
// DatabaseName gives none, before libpq's own defaults. A settings file holding a password must
// be readable by its owner only (chmod 600), as libpq asks of ~/.pgpass.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Db::Engine {

struct TPgConnectOptions {
  // For PQconnectdbParams, in the same order.
  std::vector<std::string> Keywords;
  std::vector<std::string> Values;
  // The name for messages: the DatabaseName with each secret in it masked
  // ("host=/run/pg dbname=shop password=***").
  std::string Description;
  // Every password value the options hold, to be removed from any message.
  std::vector<std::string> Secrets;
};

// EDatabaseError for a name libpq cannot read, an unreadable or malformed settings file, or a
// URI whose user name, password or database name has an '@' or '/' that is not percent-encoded
// (libpq would take part of the password for the host). No message quotes the name itself.
TPgConnectOptions ParsePgConnectOptions(std::string_view DatabaseName);

// The settings of a libpq options text ("-c lock_timeout=30s --search_path=shop", a backslash
// keeping a blank in a value), as names and values. EDatabaseError for anything else in it, which
// only the server's command line reads.
std::vector<std::pair<std::string, std::string>> PgOptionSettings(std::string_view Options);

// Message with each secret that stands as a whole "quoted" value replaced by "***".
std::string ScrubSecrets(std::string Message, const std::vector<std::string>& Secrets);

// libpq's multi-line messages ("...\n\tHINT...") as one line.
std::string OneLine(std::string_view Message);

}  // namespace Db::Engine
