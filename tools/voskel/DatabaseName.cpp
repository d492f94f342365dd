// Classifying database names and finding the secrets in them.
#include "DatabaseName.h"

#include <sys/stat.h>

#include <cctype>

#include "Console.h"
#include "vcl/DBTables.h"

namespace cli {

namespace {

// Sorts a database name into PostgreSQL, in-memory SQLite or SQLite file, and lets that answer
// steer the rest. For a PostgreSQL name, passwords are cut out of the URI or keyword string and
// handed to AddSecret. For an SQLite file, the name is reduced to a path and looked up on disk.
// Nothing is kept here between calls.
bool StartsWith(const std::string& Text, const char* Prefix) {
  const std::string p(Prefix);
  return Text.size() >= p.size() && Text.compare(0, p.size(), p) == 0;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& Text) {
  std::string out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // A % is decoded only when two hex digits follow: %41 becomes A (4 * 16 + 1 = 65), while a
    // trailing %4 or a %zz is copied as it stands.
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

// Registers the text as written and, when it differs, its decoded form, so p%40ss is known both as
// p%40ss and as p@ss.
void AddBoth(const std::string& Secret) {
  AddSecret(Secret);
  const std::string decoded = PercentDecoded(Secret);
  if (decoded != Secret) AddSecret(decoded);
}

// password=VALUE in a libpq keyword string; VALUE may be single-quoted with \' and \\ escapes.
void KeywordPasswords(const std::string& Text) {
  std::size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && std::isspace(static_cast<unsigned char>(Text[i]))) ++i;
    const std::size_t keyStart = i;
    while (i < Text.size() && Text[i] != '=' && !std::isspace(static_cast<unsigned char>(Text[i])))
      ++i;
    const std::string key = Text.substr(keyStart, i - keyStart);
    while (i < Text.size() && std::isspace(static_cast<unsigned char>(Text[i]))) ++i;
    if (i >= Text.size() || Text[i] != '=') {
      ++i;
      continue;
    }
    ++i;
    while (i < Text.size() && std::isspace(static_cast<unsigned char>(Text[i]))) ++i;
    std::string value, raw;
    const std::size_t valueStart = i;
    if (i < Text.size() && Text[i] == '\'') {
      ++i;
      while (i < Text.size() && Text[i] != '\'') {
        // The character after a backslash is taken literally, so \' does not end the value; a
        // backslash that ends the text is kept.
        if (Text[i] == '\\' && i + 1 < Text.size()) ++i;
        value += Text[i++];
      }
      if (i < Text.size()) ++i;
    } else {
      while (i < Text.size() && !std::isspace(static_cast<unsigned char>(Text[i])))
        value += Text[i++];
    }
    // For a quoted value, raw still has its quotes and backslashes, so it differs from value and
    // both spellings are registered.
    raw = Text.substr(valueStart, i - valueStart);
    if (key == "password") {
      AddSecret(value);
      if (raw != value) AddSecret(raw);
    }
  }
}

std::string Lower(std::string Text) {
  // tolower is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text;
}

}  // namespace

DatabaseKind KindOf(const std::string& Name) {
  // PostgreSQL is the fallback: it takes every name the SQLite test does not recognise.
  if (!Dbtables::IsSqliteDatabaseName(AnsiString(Name))) return DatabaseKind::PostgreSql;
  if (Name == ":memory:") return DatabaseKind::SqliteMemory;
  return DatabaseKind::SqliteFile;
}

void RegisterSecrets(const std::string& Name) {
  if (KindOf(Name) != DatabaseKind::PostgreSql) return;
  const std::size_t schemeAt = Name.find("://");
  const std::size_t first = Name.find_first_not_of(" \t\r\n\f\v");
  // A name containing :// is not blank, so first is a valid position here; substr would throw on
  // npos.
  if (schemeAt != std::string::npos && StartsWith(Lower(Name.substr(first)), "postgres")) {
    const std::size_t scheme = schemeAt + 3;
    const std::size_t hostEnd = Name.find_first_of("/?#", scheme);
    const std::string authority =
        Name.substr(scheme, hostEnd == std::string::npos ? std::string::npos : hostEnd - scheme);
    // The last @ ends the user info and the first colon in it starts the password: u:a@b:c@host
    // yields a@b:c.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      const std::string userInfo = authority.substr(0, at);
      const std::size_t colon = userInfo.find(':');
      if (colon != std::string::npos) AddBoth(userInfo.substr(colon + 1));
    }
    const std::size_t query = Name.find('?');
    if (query != std::string::npos) {
      std::string rest = Name.substr(query + 1);
      std::size_t pos = 0;
      // After a final & pos equals rest.size(); the last pair is then empty and the loop ends at
      // the break.
      while (pos <= rest.size()) {
        const std::size_t amp = rest.find('&', pos);
        const std::string pair =
            rest.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        if (StartsWith(pair, "password=")) AddBoth(pair.substr(9));
        if (amp == std::string::npos) break;
        pos = amp + 1;
      }
    }
  } else {
    KeywordPasswords(Name);
  }
}

std::string SqliteFilePath(const std::string& Name) {
  if (!StartsWith(Name, "file:")) return Name;
  const std::size_t end = Name.find_first_of("?#");
  std::string path = Name.substr(5, end == std::string::npos ? std::string::npos : end - 5);
  if (StartsWith(path, "//")) {
    const std::size_t slash = path.find('/', 2);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  // Decoding follows the cuts, so an encoded %3F or %23 stays part of the file name.
  return PercentDecoded(path);
}

// SQLite by default creates a missing file when opening it, so a mistyped name has to be caught
// before the open.
void CheckDatabaseExists(const std::string& Name) {
  if (KindOf(Name) != DatabaseKind::SqliteFile) return;
  const std::string path = SqliteFilePath(Name);
  // KindOf compares the whole name, so file::memory: is not SqliteMemory there; its path shows it
  // here.
  if (path == ":memory:") return;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Failure("database '" + Name + "' does not exist");
  if (!S_ISREG(st.st_mode)) throw Failure("database '" + Name + "' is not a file");
}

}  // namespace cli
