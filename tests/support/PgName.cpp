// Keyword strings take the value quoted; URIs take it percent-encoded.
#include "support/PgName.h"

#include <cstdlib>

namespace voskel::test {

namespace {

// Unset and set-but-empty look the same to callers: both give "". The null check is needed because
// a std::string cannot be built from a null pointer.
std::string Environment(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

}  // namespace

std::string PgServerName() {
  return Environment("VOSKEL_PG_URI");
}

std::string PgPoolerName() {
  return Environment("VOSKEL_PG_POOLER_URI");
}

std::string WithPgOption(const std::string& Name, const std::string& Keyword,
                         const std::string& Value) {
  // rfind from position 0 matches only at the very start, so a keyword string that merely contains
  // a URI later on is not taken for one.
  const bool uri = Name.rfind("postgresql://", 0) == 0 || Name.rfind("postgres://", 0) == 0;
  if (!uri) {
    std::string quoted;
    for (char c : Value) {
      // Inside libpq's quotes a backslash must precede both characters: it's becomes 'it\'s'.
      if (c == '\'' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return Name + " " + Keyword + "='" + quoted + "'";
  }
  std::string encoded;
  // Unsigned, so that bytes above 127 still shift to an index from 0 to 15. A space (0x20) becomes
  // %20.
  for (unsigned char c : Value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.') {
      encoded += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return Name + (Name.find('?') == std::string::npos ? "?" : "&") + Keyword + "=" + encoded;
}

}  // namespace voskel::test
