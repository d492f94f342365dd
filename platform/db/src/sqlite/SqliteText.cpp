// Converting SQLite's UTF-8 at the engine's boundary, and the URI parameter that turns it off.
#include "SqliteText.h"

#include <sqlite3.h>

#include "../engine/DatabaseName.h"
#include "../engine/Values.h"

namespace Db::Engine {

namespace {

constexpr const char* kParameter = "encoding";

// Only A to Z are folded, by adding 32, so "CP1251" equals "cp1251" whatever the process locale;
// bytes from 0x80 must match exactly.
bool EqualsNoCase(std::string_view A, std::string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    const auto a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
    if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return false;
  }
  return true;
}

// Whether Value names the file's encoding: Raw for the framework's bytes, else UTF-8.
bool KnownEncoding(std::string_view Value, bool& Raw) noexcept {
  // Raw is written even when the answer is false, so a caller may pass it uninitialised.
  Raw = EqualsNoCase(Value, "cp1251") || EqualsNoCase(Value, "windows-1251");
  return Raw || EqualsNoCase(Value, "utf8") || EqualsNoCase(Value, "utf-8");
}

[[noreturn]] void UnknownEncoding(std::string_view Value) {
  DatabaseError("Unknown encoding '" + AnsiString(std::string(Value)) +
                "' in the SQLite name: 'encoding=cp1251' keeps the file's Windows-1251 text as it "
                "is, 'encoding=utf8' (the default) converts");
}

}  // namespace

void CheckSqliteEncoding(std::string_view DatabaseName) {
  // A name shorter than five characters just gives a shorter piece here, and a '?' in a plain path
  // is not taken for a query.
  if (DatabaseName.substr(0, 5) != "file:") return;
  // The query runs from '?' to the fragment ('#'), as SQLite reads it.
  std::string_view query = DatabaseName.substr(0, DatabaseName.find('#'));
  const std::size_t mark = query.find('?');
  if (mark == std::string_view::npos) return;
  query.remove_prefix(mark + 1);
  // The first occurrence counts, as with sqlite3_uri_parameter.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    // For "mode=ro&encoding=cp1251" the first pass takes "mode=ro", then drops it with its '&';
    // the second finds no '&', so amp is npos and the pair is all that remains.
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // The key is decoded before it is compared, so a percent-encoded spelling matches too. Unlike
    // the values, it is case-sensitive.
    if (PercentDecoded(pair.substr(0, eq)) == kParameter) {
      const std::string value =
          eq == std::string_view::npos ? "" : PercentDecoded(pair.substr(eq + 1));
      bool raw;
      if (!KnownEncoding(value, raw)) UnknownEncoding(value);
      return;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
}

bool SqliteSpeaksUtf8(sqlite3* Db) noexcept {
  // An in-memory database's name is a static empty text that the URI routines may not read.
  const char* file = Db ? sqlite3_db_filename(Db, "main") : nullptr;
  if (!file || !*file) return true;
  const char* value = sqlite3_uri_parameter(file, kParameter);
  bool raw = false;
  // Only a recognised raw value turns conversion off. A missing or unknown one means UTF-8, since
  // this function is noexcept and cannot report it as CheckSqliteEncoding does.
  return !(value && KnownEncoding(value, raw) && raw);
}

std::string ToSqliteText(bool Utf8, std::string_view Text, const char* What) {
  std::string out;
  if (!Utf8) return std::string(Text);
  // The conversion puts '?' for an undefined byte and returns false; throwing keeps that altered
  // text from reaching the database.
  if (!Sysutils::TryAnsiToUtf8(Text, out))
    DatabaseError(AnsiString(What) + " holds a byte that is no Windows-1251 character");
  return out;
}

std::string FromSqliteText(bool Utf8, const char* Text) {
  if (!Text) return std::string();
  return Utf8 ? Sysutils::Utf8ToAnsi(Text) : std::string(Text);
}

std::string SqliteColumnName(bool Utf8, const char* Name, const std::string& Table) {
  std::string out = Name ? Name : "";
  // ASCII is the same in both encodings and needs no conversion. A null Name has become an empty
  // text, which passes as ASCII, so TryUtf8ToAnsi never gets the null. On failure it has already
  // filled out with the '?' form that the message quotes.
  if (Utf8 && !Sysutils::IsAsciiText(out) && !Sysutils::TryUtf8ToAnsi(Name, out))
    DatabaseError("Table " + AnsiString(Table) + " has a column named '" + AnsiString(out) +
                  "' with characters Windows-1251 lacks ('?' here); it can be read with a query "
                  "but not edited as a table");
  return out;
}

int BindSqliteText(bool Utf8, sqlite3_stmt* Statement, int Index, std::string_view Text) {
  if (Utf8 && !Sysutils::IsAsciiText(Text)) {
    const std::string t = ToSqliteText(true, Text, "A text parameter");
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which is needed because t is
    // destroyed on return.
    return sqlite3_bind_text(Statement, Index, t.data(), static_cast<int>(t.size()),
                             SQLITE_TRANSIENT);
  }
  return sqlite3_bind_text(Statement, Index, Text.data(), static_cast<int>(Text.size()),
                           SQLITE_TRANSIENT);
}

void StoreSqliteText(bool Utf8, const TSlot& Slot, TRecordBuffer& Record, std::string_view Text) {
  // Bytes of an encoding=cp1251 file are already in the framework's code page; decoding them as
  // UTF-8 would garble Cyrillic letters.
  if (Utf8)
    StoreUtf8Text(Slot, Record, Text);
  else
    StoreText(Slot, Record, Text);
}

}  // namespace Db::Engine
