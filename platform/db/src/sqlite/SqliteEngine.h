// The SQLite engine: DatabaseName is a file path (":memory:" for an in-memory database). A file
// made here is in WAL mode; an existing one keeps its journal mode, and one its user may not
// write (the file, its folder or its file system) opens read-only, a write then failing with a
// message that says why. Every connection synchronises fully, so a committed write survives a
// crash of the process or the machine.
#pragma once

#include <string>

#include "../engine/Engine.h"

struct sqlite3;

namespace Db::Engine {

// The engine of every name of no server's form; it registers itself.
TEngine& SqliteEngine();

// The field type, size and precision a declared column type maps to; DataType ftUnknown when
// the declaration is empty or says nothing the mapping knows (the value decides then).
//   DECIMAL(12,4), NUMERIC(p,s)  ftBCD, Size s, Precision p (bare: Size 4, Precision 32)
//   INT, INTEGER, SMALLINT, ...  ftLargeint (any name with INT: SQLite keeps up to 64 bits in
//                                each; a form's narrower integer field reads it range-checked)
//   BOOLEAN                      ftBoolean
//   REAL, FLOAT, DOUBLE          ftFloat        MONEY, CURRENCY ftCurrency
//   CHAR(n), VARCHAR(n), TEXT    ftString (Size n, or 0 unbounded)
//   DATE, TIME, DATETIME, TIMESTAMP   ftDate, ftTime, ftDateTime      BLOB  ftBlob
TColumnDesc MapDeclaredType(const char* DeclaredType);

// Raises EDatabaseError with the engine's message unless Result is SQLITE_OK, SQLITE_ROW or
// SQLITE_DONE.
void CheckSqlite(sqlite3* Db, int Result);
// Raises EDatabaseError with Message and Result as its ErrorCode: every failure SQLite reports
// goes through here.
[[noreturn]] void SqliteError(int Result, const AnsiString& Message);

}  // namespace Db::Engine
