// Classifying database names and masking the passwords in them.
#include "DatabaseName.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "Console.h"
#include "Encoding.h"
#include "vcl/Blanks.h"
#include "vcl/DBTables.h"

namespace cli {

namespace {

using Range = std::pair<std::size_t, std::size_t>;  // [first, last) of a password in the name

bool StartsWith(const std::string& Text, const char* Prefix) {
  return Text.rfind(Prefix, 0) == 0;
}

// Blanks between a connection string's settings, as libpq skips them.
using System::IsWhiteSpace;

std::string Lower(std::string Text) {
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text;
}

bool IsPasswordKeyword(const std::string& Keyword) {
  return Keyword == "password" || Keyword == "sslpassword";
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// libpq decodes a URI's query keywords too ("pass%77ord").
std::string PercentDecoded(const std::string& Text) {
  std::string out;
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

// The passwords of postgresql://user:PASSWORD@host/db?password=PASSWORD; Body is where the part
// after "://" starts. As libpq reads it, the user name and password end at the first '@' that
// comes before any '/'.
std::vector<Range> UriPasswords(const std::string& Name, std::size_t Body) {
  std::vector<Range> found;
  const std::size_t credentialsEnd = Name.find_first_of("@/", Body);
  std::size_t hostStart = Body;
  if (credentialsEnd != std::string::npos && Name[credentialsEnd] == '@') {
    const std::size_t colon = Name.find(':', Body);
    if (colon < credentialsEnd) found.push_back({colon + 1, credentialsEnd});
    hostStart = credentialsEnd + 1;
  }
  const std::size_t query = Name.find('?', hostStart);
  if (query == std::string::npos) return found;
  for (std::size_t pos = query + 1; pos <= Name.size();) {
    std::size_t amp = Name.find('&', pos);
    if (amp == std::string::npos) amp = Name.size();
    const std::size_t eq = Name.find('=', pos);
    if (eq < amp && IsPasswordKeyword(Lower(PercentDecoded(Name.substr(pos, eq - pos)))))
      found.push_back({eq + 1, amp});
    pos = amp + 1;
  }
  return found;
}

// The password values of a libpq keyword string "host=db password='a b'": a value is quoted with
// '...' or ends at a blank, and a backslash escapes the character after it either way.
std::vector<Range> KeywordPasswords(const std::string& Name) {
  std::vector<Range> found;
  std::size_t i = 0;
  const std::size_t n = Name.size();
  while (i < n) {
    while (i < n && IsWhiteSpace(Name[i])) ++i;
    const std::size_t keyStart = i;
    while (i < n && Name[i] != '=' && !IsWhiteSpace(Name[i])) ++i;
    const std::string key = Name.substr(keyStart, i - keyStart);
    while (i < n && IsWhiteSpace(Name[i])) ++i;
    if (i >= n || Name[i] != '=') {
      ++i;
      continue;
    }
    ++i;
    while (i < n && IsWhiteSpace(Name[i])) ++i;
    const std::size_t valueStart = i;
    const bool quoted = i < n && Name[i] == '\'';
    if (quoted) ++i;
    while (i < n && (quoted ? Name[i] != '\'' : !IsWhiteSpace(Name[i])))
      i += Name[i] == '\\' ? 2 : 1;
    if (quoted && i < n) ++i;
    i = std::min(i, n);
    if (IsPasswordKeyword(key) && i > valueStart) found.push_back({valueStart, i});
  }
  return found;
}

}  // namespace

DatabaseKind KindOf(const std::string& Name) {
  if (!Dbtables::IsSqliteDatabaseName(AnsiString(Name))) return DatabaseKind::PostgreSql;
  if (Name == ":memory:") return DatabaseKind::SqliteMemory;
  return DatabaseKind::SqliteFile;
}

namespace {

// Where the passwords of a PostgreSQL name stand; none for any other name.
std::vector<Range> Passwords(const std::string& Name) {
  if (KindOf(Name) != DatabaseKind::PostgreSql) return {};
  const std::size_t first = static_cast<std::size_t>(
      std::find_if_not(Name.begin(), Name.end(), IsWhiteSpace) - Name.begin());
  const std::string head = Lower(Name.substr(first == std::string::npos ? 0 : first, 13));
  if (head.rfind("postgresql://", 0) == 0) return UriPasswords(Name, first + 13);
  if (head.rfind("postgres://", 0) == 0) return UriPasswords(Name, first + 11);
  return KeywordPasswords(Name);
}

}  // namespace

std::string MaskedDatabaseName(const std::string& Name) {
  const std::vector<Range> passwords = Passwords(Name);
  std::string masked = Name;
  for (auto it = passwords.rbegin(); it != passwords.rend(); ++it)
    masked.replace(it->first, it->second - it->first, "***");
  return masked;
}

void BlankPasswords(int Argc, char** Argv) {
  for (int i = 1; i < Argc; ++i) {
    std::string arg = Argv[i];
    // "--database=NAME" as well as NAME on its own.
    const std::size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::size_t start = eq == std::string::npos ? 0 : eq + 1;
    for (const Range& r : Passwords(arg.substr(start)))
      for (std::size_t at = start + r.first; at < start + r.second; ++at) Argv[i][at] = '*';
  }
}

void RegisterSecrets(const std::string& Name) {
  const std::string masked = MaskedDatabaseName(Name);
  AddMaskedText(Name, masked);
  // A name from a form is framework text, and a message quoting it reaches the terminal converted.
  AddMaskedText(ToTerminal(Name), ToTerminal(masked));
}

std::string SqliteFilePath(const std::string& Name) {
  if (!StartsWith(Name, "file:")) return Name;
  const std::size_t end = Name.find_first_of("?#");
  std::string path = Name.substr(5, end == std::string::npos ? std::string::npos : end - 5);
  if (StartsWith(path, "//")) {
    const std::size_t slash = path.find('/', 2);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  return PercentDecoded(path);
}

void CheckDatabaseExists(const std::string& Name) {
  if (KindOf(Name) != DatabaseKind::SqliteFile) return;
  const std::string path = SqliteFilePath(Name);
  if (path == ":memory:") return;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Failure("database '" + Name + "' does not exist");
  if (!S_ISREG(st.st_mode)) throw Failure("database '" + Name + "' is not a file");
}

}  // namespace cli
