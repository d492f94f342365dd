// Reading a PostgreSQL DatabaseName and the settings file into libpq's keyword and value lists.
#include "PgConnectionString.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "../engine/DatabaseName.h"
#include "PgHandles.h"
#include "vcl/Blanks.h"
#include "vcl/Db.h"

namespace Db::Engine {

namespace {

const char kSettingsVariable[] = "VOSKEL_PG_SETTINGS";

using System::TrimBlanks;

// The cast through unsigned char matters: std::tolower is undefined for a negative char, which a
// byte above 127 can be.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// libpq ends the user name and password at the first '@' or '/': an unencoded '@' or '/' in a
// password would make the rest of it the host or the database name, and so part of messages.
void CheckUriCredentials(std::string_view Name) {
  const std::size_t body = PostgresUriBody(Name);
  if (body == std::string_view::npos) return;
  const std::string_view tail = Name.substr(body);
  const std::size_t slash = tail.find('/');
  const std::string_view authority = tail.substr(0, slash);
  // Two '@' before the first '/' mean one stands unencoded: "clerk:p@ss@db1/shop" has the
  // authority "clerk:p@ss@db1" and is refused.
  const auto ats = std::count(authority.begin(), authority.end(), '@');
  bool bad = ats > 1;
  // A '/' in the password cuts the authority short, leaving the real '@' in the path:
  // "clerk:a/b@db1/shop" gives the authority "clerk:a" and the path "/b@db1/shop". The query is
  // left out of the path, so an '@' in a parameter after '?' does not count here.
  if (ats == 0 && slash != std::string_view::npos) {
    const std::size_t query = tail.find('?', slash);
    const std::string_view path =
        tail.substr(slash, query == std::string_view::npos ? query : query - slash);
    bad = path.find('@') != std::string_view::npos;
  }
  if (bad)
    DatabaseError(
        "The PostgreSQL URI has an '@' or '/' that is not percent-encoded in its user name, "
        "password or database name; write '@' as %40 and '/' as %2F");
}

// Whether libpq's message about an unreadable name might quote part of a password.
bool MayHoldSecret(std::string_view Name) {
  // A coarse test on purpose of caution costs little: a match only makes ParsePgConnectOptions
  // drop the quoted parts of libpq's reason. The search ignores case and finds "pass" inside
  // longer keywords too.
  const std::string lower = Lower(Name);
  return lower.find("pass") != std::string::npos || lower.find('%') != std::string::npos ||
         lower.find('@') != std::string::npos;
}

// Each "quoted" part of Message replaced by "...".
std::string WithoutQuotedParts(std::string_view Message) {
  std::string out;
  bool inside = false;
  for (char c : Message) {
    if (c == '"') {
      out += inside ? "...\"" : "\"";
      inside = !inside;
    } else if (!inside) {
      out += c;
    }
  }
  // A quote left open hides everything after it, and is closed here so that the message stays
  // balanced.
  if (inside) out += "...\"";
  return out;
}

std::string ReadWholeFile(const std::string& Path, bool& OthersMayRead) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    DatabaseError("Cannot read the PostgreSQL settings file " + AnsiString(Path) + " (" +
                  kSettingsVariable + "): " + std::strerror(errno));
  struct stat st {};
  // The type and mode come from the open descriptor, not the path, so they belong to the very file
  // read below even if the path is replaced meanwhile. A directory can be opened for reading and
  // is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    DatabaseError("The PostgreSQL settings file " + AnsiString(Path) + " (" + kSettingsVariable +
                  ") is not a regular file");
  }
  // Any group or other bit counts, not just reading: 0640 and 0610 set the flag, 0600 does not.
  OthersMayRead = (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      DatabaseError("Cannot read the PostgreSQL settings file " + AnsiString(Path) + ": " +
                    std::strerror(error));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The settings file's keywords and values; none when the variable is unset or empty.
std::map<std::string, std::string> ReadSettingsFile() {
  std::map<std::string, std::string> settings;
  const char* env = std::getenv(kSettingsVariable);
  if (!env || !*env) return settings;
  const std::string path(env);
  bool othersMayRead = false;
  const std::string text = ReadWholeFile(path, othersMayRead);
  std::size_t start = 0;
  // With "a\n" the second pass starts at 2, the text's size, finds an empty line and moves start
  // to 3, which ends the loop. A last line without a newline is read the same way.
  for (int line = 1; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view content = TrimBlanks(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (content.empty() || content.front() == '#') continue;
    // The line's text is never quoted: it may be a mistyped password.
    const std::size_t eq = content.find('=');
    if (eq == std::string_view::npos)
      DatabaseError("Line " + AnsiString(std::to_string(line)) +
                    " of the PostgreSQL settings file " + AnsiString(path) +
                    " is not a 'keyword = value' line");
    const std::string keyword = Lower(TrimBlanks(content.substr(0, eq)));
    if (!IsLibpqKeyword(keyword))
      DatabaseError("Line " + AnsiString(std::to_string(line)) +
                    " of the PostgreSQL settings file " + AnsiString(path) +
                    " names no libpq connection keyword");
    // A keyword written twice keeps its last value, and an empty value is stored as well.
    settings[keyword] = std::string(TrimBlanks(content.substr(eq + 1)));
  }
  // Checked once all lines are read, so the final values decide. A file that others can read is
  // accepted while it sets only such things as host and port.
  if (othersMayRead)
    for (const auto& [keyword, value] : settings)
      if (IsSecretKeyword(keyword) && !value.empty())
        DatabaseError("The PostgreSQL settings file " + AnsiString(path) +
                      " holds a password and can be read by other users; allow only its owner "
                      "to read it (chmod 600)");
  return settings;
}

// Whether Masked, read by libpq, gives "***" for each secret Parsed holds and every other value
// unchanged: the masked name then shows nothing libpq would send as a secret.
bool HidesEverySecret(const std::string& Masked, const PQconninfoOption* Parsed) {
  const TPgConninfo masked{PQconninfoParse(Masked.c_str(), nullptr)};
  if (!masked) return false;
  // Both lists come from libpq's one table of options, in the same order, and so can be walked in
  // step; a keyword that differs counts as not hidden.
  for (const PQconninfoOption *o = Parsed, *m = masked.get(); o->keyword; ++o, ++m) {
    if (!m->keyword || std::strcmp(o->keyword, m->keyword) != 0) return false;
    const std::string given = o->val ? o->val : "";
    const std::string shown = m->val ? m->val : "";
    // An empty secret needs no mask. Other values must match exactly, which catches a mask that
    // swallowed a neighbouring setting or left part of a password to be read as one.
    const bool hidden =
        IsSecretKeyword(o->keyword) ? given.empty() || shown == "***" : shown == given;
    if (!hidden) return false;
  }
  return true;
}

}  // namespace

// The name's own values go in first, then the settings file's for keywords still missing; secrets
// are gathered only after that merge, so they cover both sources.
TPgConnectOptions ParsePgConnectOptions(std::string_view DatabaseName) {
  DatabaseName = TrimBlanks(DatabaseName);
  // Must come before libpq parses the name, since a misplaced '@' or '/' can still parse, with
  // part of the password as host.
  CheckUriCredentials(DatabaseName);
  const std::string name(DatabaseName);
  char* rawError = nullptr;
  const TPgConninfo parsed{PQconninfoParse(name.c_str(), &rawError)};
  const TPgMemory<char> error{rawError};
  if (!parsed) {
    // libpq leaves the error text null when it had no memory even for that.
    std::string reason = error ? OneLine(error.get()) : "out of memory";
    if (MayHoldSecret(DatabaseName)) reason = WithoutQuotedParts(reason);
    DatabaseError("Invalid PostgreSQL connection string: " + AnsiString(reason));
  }
  TPgConnectOptions options;
  std::set<std::string> given;
  for (const PQconninfoOption* o = parsed.get(); o->keyword; ++o) {
    // PQconninfoParse fills in no defaults, so null means the name did not give the keyword. An
    // empty value, as in password='', counts as given and keeps the file's value out.
    if (!o->val) continue;
    options.Keywords.emplace_back(o->keyword);
    options.Values.emplace_back(o->val);
    given.insert(o->keyword);
  }
  for (auto& [keyword, value] : ReadSettingsFile()) {
    if (given.count(keyword)) continue;
    options.Keywords.push_back(keyword);
    options.Values.push_back(value);
  }
  for (std::size_t i = 0; i < options.Keywords.size(); ++i)
    if (IsSecretKeyword(options.Keywords[i]) && !options.Values[i].empty())
      options.Secrets.push_back(options.Values[i]);
  // libpq reads this variable by itself, so it never appears among the keywords and has to be
  // added for scrubbing.
  if (const char* env = std::getenv("PGPASSWORD"); env && *env) options.Secrets.emplace_back(env);

  options.Description = MaskedDatabaseName(DatabaseName);
  // When the masked name cannot be shown to hide every secret, messages get this neutral wording
  // instead.
  if (!HidesEverySecret(options.Description, parsed.get())) options.Description = "the server";
  return options;
}

std::vector<std::pair<std::string, std::string>> PgOptionSettings(std::string_view Options) {
  // Words as the server splits them: at unescaped blanks, a backslash taking the next byte.
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < Options.size(); ++i) {
    const char c = Options[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    // A backslash at the very end has nothing to take and stays as a character of the word.
    if (c == '\\' && i + 1 < Options.size()) ++i;
    word += Options[i];
  }
  if (inWord) words.push_back(std::move(word));
  std::vector<std::pair<std::string, std::string>> settings;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string setting;
    // "-c" takes the next word as its setting; as the last word it matches no branch, leaves the
    // setting empty and is refused below. "-cname=value" in one word works too.
    if (words[i] == "-c" && i + 1 < words.size())
      setting = words[++i];
    else if (words[i].compare(0, 2, "-c") == 0 && words[i].size() > 2)
      setting = words[i].substr(2);
    else if (words[i].compare(0, 2, "--") == 0)
      setting = words[i].substr(2);
    const std::size_t eq = setting.find('=');
    if (eq == std::string::npos || eq == 0)
      DatabaseError("The options of the PostgreSQL name hold '" + AnsiString(words[i]) +
                    "'; through a connection pooler only settings (-c name=value) can be given");
    std::string name = setting.substr(0, eq);
    // Only the name changes, as the server reads dashes in option names as underscores; dashes in
    // the value stay.
    std::replace(name.begin(), name.end(), '-', '_');
    settings.emplace_back(std::move(name), setting.substr(eq + 1));
  }
  return settings;
}

std::string ScrubSecrets(std::string Message, const std::vector<std::string>& Secrets) {
  // libpq and the server quote a value they name in double quotes; only there could a password
  // stand. Masking it inside other words would garble the message ("Cann***t") and tell what it is.
  for (const std::string& secret : Secrets) {
    // An empty secret would turn every "" in the message into a masked value.
    if (secret.empty()) continue;
    const std::string quoted = '"' + secret + '"';
    for (std::size_t pos = 0; (pos = Message.find(quoted, pos)) != std::string::npos;) {
      Message.replace(pos, quoted.size(), "\"***\"");
      // Steps over the five characters just written; otherwise a secret that is itself *** would
      // be found again without end.
      pos += 5;
    }
  }
  return Message;
}

std::string OneLine(std::string_view Message) {
  std::string out;
  bool blank = false;
  for (char c : Message) {
    if (c == '\n' || c == '\t' || c == '\r' || c == ' ') {
      blank = true;
      continue;
    }
    // The space is written only when another character follows, so blanks at either end vanish:
    // "failed\n\tHINT: retry\n" becomes "failed HINT: retry".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace Db::Engine
