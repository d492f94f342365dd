// Reading a DatabaseName's form, its SQLite file and where its secrets stand, as libpq and SQLite
// read the same name.
#include "DatabaseName.h"

#include <algorithm>

#include "vcl/Blanks.h"

namespace Db::Engine {

namespace {

using System::IsWhiteSpace;

// Every connection keyword of libpq since release 10, those of later releases included, so that
// a name of the form is known as PostgreSQL's in every build and with every libpq.
constexpr std::string_view kLibpqKeywords[] = {"application_name",
                                               "channel_binding",
                                               "client_encoding",
                                               "connect_timeout",
                                               "dbname",
                                               "fallback_application_name",
                                               "gssdelegation",
                                               "gssencmode",
                                               "gsslib",
                                               "host",
                                               "hostaddr",
                                               "keepalives",
                                               "keepalives_count",
                                               "keepalives_idle",
                                               "keepalives_interval",
                                               "krbsrvname",
                                               "load_balance_hosts",
                                               "max_protocol_version",
                                               "min_protocol_version",
                                               "oauth_client_id",
                                               "oauth_client_secret",
                                               "oauth_issuer",
                                               "oauth_scope",
                                               "options",
                                               "passfile",
                                               "password",
                                               "port",
                                               "replication",
                                               "require_auth",
                                               "requirepeer",
                                               "requiressl",
                                               "scram_client_key",
                                               "scram_server_key",
                                               "service",
                                               "servicefile",
                                               "ssl_max_protocol_version",
                                               "ssl_min_protocol_version",
                                               "sslcert",
                                               "sslcertmode",
                                               "sslcompression",
                                               "sslcrl",
                                               "sslcrldir",
                                               "sslkey",
                                               "sslkeylogfile",
                                               "sslmode",
                                               "sslnegotiation",
                                               "sslpassword",
                                               "sslrootcert",
                                               "sslsni",
                                               "target_session_attrs",
                                               "tcp_user_timeout",
                                               "tty",
                                               "user"};

constexpr std::string_view kSecretKeywords[] = {"password", "sslpassword", "oauth_client_secret",
                                                "scram_client_key", "scram_server_key"};

constexpr std::string_view kMask = "***";

char LowerAscii(char C) noexcept {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool EqualNoCase(std::string_view A, std::string_view B) noexcept {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

bool StartsWithNoCase(std::string_view Text, std::string_view Prefix) noexcept {
  return Text.size() >= Prefix.size() && EqualNoCase(Text.substr(0, Prefix.size()), Prefix);
}

int HexValue(char C) noexcept {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool IsKeywordCharacter(char C) noexcept {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

std::size_t FirstNonWhiteSpace(std::string_view Name) noexcept {
  std::size_t i = 0;
  while (i < Name.size() && IsWhiteSpace(Name[i])) ++i;
  return i;
}

// Whether Name starts with a libpq keyword and '=' ("host = db1 ..."), blanks allowed around.
bool IsKeywordString(std::string_view Name) noexcept {
  std::size_t i = FirstNonWhiteSpace(Name);
  const std::size_t start = i;
  while (i < Name.size() && IsKeywordCharacter(Name[i])) ++i;
  const std::string_view keyword = Name.substr(start, i - start);
  while (i < Name.size() && IsWhiteSpace(Name[i])) ++i;
  return i < Name.size() && Name[i] == '=' && IsLibpqKeyword(keyword);
}

void AddSpan(std::vector<TSecretSpan>& Secrets, std::size_t Start, std::size_t End) {
  if (End > Start) Secrets.push_back({Start, End - Start});
}

// As libpq reads postgresql://user:SECRET@host/db?password=SECRET: the user information ends at
// the first '@' ahead of any '/', and the password at that '@'; a query's keywords are decoded.
std::vector<TSecretSpan> UriSecrets(std::string_view Name, std::size_t Body) {
  std::vector<TSecretSpan> found;
  const std::size_t credentialsEnd = Name.find_first_of("@/", Body);
  std::size_t hostStart = Body;
  if (credentialsEnd != std::string_view::npos && Name[credentialsEnd] == '@') {
    const std::size_t colon = Name.find(':', Body);
    if (colon < credentialsEnd) AddSpan(found, colon + 1, credentialsEnd);
    hostStart = credentialsEnd + 1;
  }
  const std::size_t query = Name.find('?', hostStart);
  if (query == std::string_view::npos) return found;
  for (std::size_t pos = query + 1; pos <= Name.size();) {
    std::size_t amp = Name.find('&', pos);
    if (amp == std::string_view::npos) amp = Name.size();
    const std::size_t eq = Name.find('=', pos);
    if (eq < amp && IsSecretKeyword(PercentDecoded(Name.substr(pos, eq - pos))))
      AddSpan(found, eq + 1, amp);
    pos = amp + 1;
  }
  return found;
}

// As libpq reads "host=db password='a b'": blanks around '=', a value quoted with '...' or
// ending at a blank, and a backslash taking the character after it either way. A quoted value is
// what stands between its quotes, so that the masked name keeps them; one left unterminated runs
// to the end.
std::vector<TSecretSpan> KeywordSecrets(std::string_view Name) {
  std::vector<TSecretSpan> found;
  const std::size_t n = Name.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && IsWhiteSpace(Name[i])) ++i;
    const std::size_t keyStart = i;
    while (i < n && Name[i] != '=' && !IsWhiteSpace(Name[i])) ++i;
    const std::string_view key = Name.substr(keyStart, i - keyStart);
    while (i < n && IsWhiteSpace(Name[i])) ++i;
    if (i >= n || Name[i] != '=') {
      ++i;
      continue;
    }
    ++i;
    while (i < n && IsWhiteSpace(Name[i])) ++i;
    const bool quoted = i < n && Name[i] == '\'';
    if (quoted) ++i;
    const std::size_t valueStart = i;
    while (i < n && (quoted ? Name[i] != '\'' : !IsWhiteSpace(Name[i])))
      i += Name[i] == '\\' ? 2 : 1;
    i = std::min(i, n);
    if (IsSecretKeyword(key)) AddSpan(found, valueStart, i);
    if (quoted && i < n) ++i;
  }
  return found;
}

// The path of a "file:" URI as SQLite opens it: up to the query or fragment, without an
// authority ("file://host/path"), decoded.
std::string SqliteUriPath(std::string_view Name) {
  const std::size_t end = Name.find_first_of("?#");
  std::string_view path = Name.substr(5, end == std::string_view::npos ? end : end - 5);
  if (path.substr(0, 2) == "//") {
    const std::size_t slash = path.find('/', 2);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  return PercentDecoded(path);
}

}  // namespace

std::string PercentDecoded(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '%' && i + 2 < Text.size() && HexValue(Text[i + 1]) >= 0 &&
        HexValue(Text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(Text[i + 1]) * 16 + HexValue(Text[i + 2]));
      i += 2;
    } else {
      out += Text[i];
    }
  }
  return out;
}

bool IsLibpqKeyword(std::string_view Keyword) noexcept {
  return std::any_of(std::begin(kLibpqKeywords), std::end(kLibpqKeywords),
                     [&](std::string_view k) { return EqualNoCase(k, Keyword); });
}

bool IsSecretKeyword(std::string_view Keyword) noexcept {
  return std::any_of(std::begin(kSecretKeywords), std::end(kSecretKeywords),
                     [&](std::string_view k) { return EqualNoCase(k, Keyword); });
}

std::size_t PostgresUriBody(std::string_view Name) noexcept {
  const std::size_t first = FirstNonWhiteSpace(Name);
  for (std::string_view scheme : {"postgresql://", "postgres://"})
    if (StartsWithNoCase(Name.substr(first), scheme)) return first + scheme.size();
  return std::string_view::npos;
}

bool IsPostgresDatabaseName(std::string_view Name) noexcept {
  return PostgresUriBody(Name) != std::string_view::npos || IsKeywordString(Name);
}

TDatabaseName ParseDatabaseName(std::string_view Name) {
  TDatabaseName parsed;
  if (const std::size_t body = PostgresUriBody(Name); body != std::string_view::npos) {
    parsed.Form = nfPostgresUri;
    parsed.Secrets = UriSecrets(Name, body);
  } else if (IsKeywordString(Name)) {
    parsed.Form = nfPostgresKeywords;
    parsed.Secrets = KeywordSecrets(Name);
  } else {
    parsed.Form = Name == ":memory:" ? nfSqliteMemory : nfSqliteFile;
    parsed.File = Name.substr(0, 5) == "file:" ? SqliteUriPath(Name) : std::string(Name);
  }
  return parsed;
}

std::string MaskedDatabaseName(std::string_view Name, const TDatabaseName& Parsed) {
  std::string masked;
  masked.reserve(Name.size());
  std::size_t at = 0;
  for (const TSecretSpan& s : Parsed.Secrets) {
    masked.append(Name.substr(at, s.Start - at));
    masked.append(kMask);
    at = s.Start + s.Length;
  }
  masked.append(Name.substr(std::min(at, Name.size())));
  return masked;
}

std::string MaskedDatabaseName(std::string_view Name) {
  return MaskedDatabaseName(Name, ParseDatabaseName(Name));
}

}  // namespace Db::Engine
