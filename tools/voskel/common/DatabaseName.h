// What a DATABASE argument names, as the datasets read it: a PostgreSQL URI ("postgresql://")
// or libpq keyword string ("host=... dbname=..."), an in-memory SQLite database (":memory:"), or
// the path of an SQLite file. SQLite creates a file that is missing, so the application commands
// check first; and a password in the name is masked where it stands before anything can print it.
#pragma once

#include <string>

namespace cli {

enum class DatabaseKind { SqliteFile, SqliteMemory, PostgreSql };

// Read as the datasets read it: the platform's own rule decides.
DatabaseKind KindOf(const std::string& Name);

// Name as every message shows it: each secret it holds (a password, as the platform reads the
// name) replaced by "***" where it stands, every other byte kept.
std::string MaskedDatabaseName(const std::string& Name);

// Overwrites with '*' each password of a database name among the program's arguments, in
// place, so that the process list (/proc/PID/cmdline) no longer shows it once the arguments
// are copied. Where the system keeps the command line elsewhere (Windows), that copy stays.
void BlankPasswords(int Argc, char** Argv);

// Makes every message voskel prints show Name as MaskedDatabaseName(Name).
void RegisterSecrets(const std::string& Name);

// The file an SQLite name opens: the name itself, or the path of a "file:" URI (the query,
// such as "?encoding=cp1251", left off and %HH escapes decoded).
std::string SqliteFilePath(const std::string& Name);

// For an SQLite file: Failure "database 'NAME' does not exist" (or "is not a file") unless it is
// there; other kinds pass. Call RegisterSecrets first.
void CheckDatabaseExists(const std::string& Name);

}  // namespace cli
