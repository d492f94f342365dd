// The start-up anchor of bench/tool-bench: a program linked to vcl35, vcldb35 and libsqlite3
// that prints one line or, given a database and a statement, runs it and prints the rows it
// changed. Each library is called once, so that none is dropped at link time.
#include <sqlite3.h>

#include <cstdio>

#include "vcl/Bde.h"
#include "vcl/SysUtils.h"

int main(int Argc, char** Argv) {
  Bde::FMTBcd bcd{};
  char digits[Bde::MaxFMTBcdTextLength];
  const bool linked = Sysutils::IsAsciiText("anchor") && Bde::TextToFMTBCD("1", bcd) &&
                      Bde::FMTBCDToChars(bcd, digits) == 1;
  if (Argc < 3) {
    std::puts(linked ? "anchor 1" : "anchor");
    return 0;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "anchor: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  char* error = nullptr;
  const int rc = sqlite3_exec(db, Argv[2], nullptr, nullptr, &error);
  if (rc != SQLITE_OK)
    std::fprintf(stderr, "anchor: %s\n", error ? error : "failed");
  else
    std::printf("%d row\n", sqlite3_changes(db));
  sqlite3_free(error);
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : 1;
}
