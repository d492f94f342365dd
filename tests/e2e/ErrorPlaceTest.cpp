// A statement the engine refuses shows the line it is on (its line in the script) and a caret
// under the character the engine names, counted in characters however the engine counts.
#include <gtest/gtest.h>

#include <fstream>

#include "VoskelRun.h"

namespace e2e {
namespace {

TEST(ErrorPlace, TheCaretStandsUnderTheCharacterTheEngineNames) {
  ShopDatabase db;
  const std::string script = db / "script.sql";
  std::ofstream(script, std::ios::binary) << "-- a comment\n"
                                             "create table T (A int);\n"
                                             "\n"
                                             "insert into T values (1);\n"
                                             "select 1,\n"
                                             "\t2 frm frm;\n";
  const std::string longLine = "select " + std::string(80, 'x') + " frm frm";
  struct Case {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"query", db.File(), "selec 1"},
       "voskel: near \"selec\": syntax error\nLINE 1: selec 1\n        ^\n"},
      // The engine reads ?1 where :LONGNAME is written.
      {{"query", db.File(), "select :LONGNAME from from", "--param", "LONGNAME=1"},
       "voskel: near \"from\": syntax error\nLINE 1: select :LONGNAME from from\n" +
           std::string(30, ' ') + "^\n"},
      {{"exec", db.File(), "-f", script},
       "voskel: statement 3 (line 5) failed: near \"frm\": syntax error; the 2 statements "
       "before it stay done\nLINE 6:  2 frm frm;\n" +
           std::string(15, ' ') + "^\n"},
      {{"exec", db.File(), "select 1; selec 2"},
       "voskel: statement 2 (line 1) failed: near \"selec\": syntax error; the 1 statement "
       "before it stays done\nLINE 1: selec 2\n        ^\n"},
      {{"query", db.File(), longLine},
       "voskel: near \"frm\": syntax error\nLINE 1: ..." + std::string(31, 'x') + " frm frm\n" +
           std::string(47, ' ') + "^\n"},
      {{"query", db.File(), "select 1/0 from INVOICES where NO_SUCH = 1"},
       "voskel: no such column: NO_SUCH\nLINE 1: select 1/0 from INVOICES where NO_SUCH = 1\n" +
           std::string(39, ' ') + "^\n"},
      // An error the engine places nowhere is its one line.
      {{"exec", db.File(), "insert into INVOICES (ID, CUSTOMER_ID) values (1, 1)"},
       "voskel: UNIQUE constraint failed: INVOICES.ID\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunVoskel(c.Args);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, TerminalText(c.Err)) << c.Args[2];
  }
}

// SQLite counts UTF-8 bytes, two for each of these letters; the caret counts characters.
TEST(ErrorPlace, TheCaretCountsCharactersNotBytes) {
  ShopDatabase db;
  const std::string yellow = "\xd0\x96\xd1\x91\xd0\xbb\xd1\x82\xd1\x8b\xd0\xb9";
  const RunResult r = RunVoskel({"query", db.File(), "select '" + yellow + "' ,, 1"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, TerminalText("voskel: near \",\": syntax error\nLINE 1: select '" + yellow +
                                "' ,, 1\n" + std::string(25, ' ') + "^\n"));
}

}  // namespace
}  // namespace e2e
