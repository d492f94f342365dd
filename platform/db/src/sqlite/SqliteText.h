// Text between the framework's code page and SQLite, whose text is UTF-8: SQL, text parameters,
// character columns, column and table names, and the engine's messages. A file named with our
// URI parameter "file:NAME?encoding=cp1251" (SQLite ignores parameters it does not know) holds
// the framework's Windows-1251 bytes, as older builds wrote them, and passes them unconverted.
#pragma once

#include <string>
#include <string_view>

#include "../engine/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Db::Engine {

// EDatabaseError for an "encoding" parameter in an SQLite URI name that is neither "cp1251" nor
// "utf8"; checked before SQLite opens (and perhaps creates) the file.
void CheckSqliteEncoding(std::string_view DatabaseName);
// Whether the open connection's texts are converted (false for encoding=cp1251). In-memory
// databases always speak UTF-8.
bool SqliteSpeaksUtf8(sqlite3* Db) noexcept;

// Framework text for the engine: UTF-8 when Utf8. EDatabaseError naming What for a byte the
// code page leaves undefined.
std::string ToSqliteText(bool Utf8, std::string_view Text, const char* What);
// The engine's text (names, messages) in the framework's code page, '?' for what it lacks.
std::string FromSqliteText(bool Utf8, const char* Text);
// A name the datasets write by (a table's column): EDatabaseError naming Table when it has a
// character the code page lacks, since with '?' in its place it could name another column.
std::string SqliteColumnName(bool Utf8, const char* Name, const std::string& Table);
// Binds a framework text as parameter Index (1-based); the engine's result code.
int BindSqliteText(bool Utf8, sqlite3_stmt* Statement, int Index, std::string_view Text);
// A text value of the current row into Slot: converted for a character column when Utf8 (a
// text that is not UTF-8 or has characters the code page lacks reads with '?' and flags the
// slot), the bytes as they are otherwise.
void StoreSqliteText(bool Utf8, const TSlot& Slot, TRecordBuffer& Record, std::string_view Text);

}  // namespace Db::Engine
