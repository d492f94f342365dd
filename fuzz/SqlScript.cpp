// Fuzzes splitting scripts into statements: on SQLite's reading each statement ends at the first
// ';' at which sqlite3_complete takes the text from its start as complete (the engine's own
// judgement, read in one pass here); on PostgreSQL's the pieces come back in order, none empty,
// or the script is refused with EDatabaseError (a NUL byte, a comment left open).
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vcl/DBTables.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string script(reinterpret_cast<const char*>(Data), Size);
  const bool nul = script.find('\0') != std::string::npos;
  try {
    const std::vector<Dbtables::TSqlStatement> statements =
        Dbtables::SplitSqlScript("fuzz.db", AnsiString(script));
    Check(!nul);
    for (std::size_t s = 0; s < statements.size(); ++s) {
      const std::string& text = statements[s].Text.str();
      Check(!text.empty());
      for (std::size_t semi = text.find(';'); semi != std::string::npos && semi + 1 < text.size();
           semi = text.find(';', semi + 1))
        Check(!sqlite3_complete(text.substr(0, semi + 1).c_str()));
      if (s + 1 < statements.size()) Check(sqlite3_complete(text.c_str()) != 0);
    }
  } catch (const Db::EDatabaseError&) {
    Check(nul);
  }
  try {
    int line = 0;
    for (const Dbtables::TSqlStatement& s :
         Dbtables::SplitSqlScript("postgresql://localhost/fuzz", AnsiString(script))) {
      Check(!s.Text.str().empty() && s.Line >= line);
      line = s.Line;
    }
  } catch (const Db::EDatabaseError&) {
  }
  return 0;
}
