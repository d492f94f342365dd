// Wide and long grids: --vertical everywhere, and at a terminal (POSIX: a pseudo-terminal) the
// table that turns vertical when it is wider than the screen and the pager for output longer
// than it. Output to a pipe or a file does not change.
#include <gtest/gtest.h>

#include "VoskelRun.h"
#if !defined(_WIN32)
#include "TerminalSession.h"
#endif

namespace e2e {
namespace {

const char* const kTwoRows = "select 1 as ID, 'Alice' as NAME union all select 22, 'Bob'";

TEST(WideRows, VerticalShowsOneFieldALine) {
  ShopDatabase shop;
  RunResult r = RunVoskel({"query", shop.File(), kTwoRows, "--vertical", "--total", "ID"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "-[ row 1 ]-\nID   | 1\nNAME | Alice\n-[ row 2 ]-\nID   | 22\nNAME | Bob\n"
            "-[ total ]-\nID   | 23\n(2 rows)\n");
  r = RunVoskel({"query", shop.File(), kTwoRows, "--vertical", "--no-header"});
  EXPECT_EQ(r.Out, "ID   | 1\nNAME | Alice\n\nID   | 22\nNAME | Bob\n");
  r = RunVoskel({"query", shop.File(), kTwoRows, "--vertical", "--csv"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "voskel: --vertical lays out the table, not an export\n");

  // Not at a terminal, a table wider than COLUMNS stays a table.
  RunOptions narrow;
  narrow.Env["COLUMNS"] = "8";
  r = RunVoskel({"query", shop.File(), kTwoRows}, narrow);
  EXPECT_EQ(r.Out, "ID  NAME\n--  -----\n 1  Alice\n22  Bob\n(2 rows)\n");
}

#if !defined(_WIN32)
std::string AtTerminal(const std::vector<std::string>& Args,
                       const std::map<std::string, std::string>& Env, unsigned short Columns,
                       unsigned short Rows, int* Exit = nullptr) {
  TerminalSession t(Args, Env, Columns, Rows);
  std::string out;
  const int code = t.Wait(&out);
  if (Exit) *Exit = code;
  return out;
}

TEST(WideRows, AtATerminalTheTableFitsItsWidth) {
  ShopDatabase shop;
  const std::string wide =
      "select 1 as ID, 'a note long enough to pass the edge of the screen' as NOTE";
  EXPECT_EQ(AtTerminal({"query", shop.File(), wide}, {}, 40, 24),
            "-[ row 1 ]-\nID   | 1\nNOTE | a note long enough to pass the edge of the screen\n"
            "(1 row)\n");
  // COLUMNS stands in for the terminal's width; a table that fits stays one.
  EXPECT_EQ(AtTerminal({"query", shop.File(), wide}, {{"COLUMNS", "100"}}, 40, 24).find("-[ row"),
            std::string::npos);
  EXPECT_EQ(AtTerminal({"query", shop.File(), kTwoRows}, {}, 40, 24),
            "ID  NAME\n--  -----\n 1  Alice\n22  Bob\n(2 rows)\n");
}

TEST(WideRows, OutputLongerThanTheScreenGoesThroughThePager) {
  ShopDatabase shop;
  const std::string rows =
      "with recursive C(X) as (select 1 union all select X + 1 from C "
      "where X < 30) select X from C";
  const std::map<std::string, std::string> pager = {{"PAGER", "sed 's/^/paged: /'"}};
  EXPECT_NE(AtTerminal({"query", shop.File(), rows}, pager, 80, 24).find("paged:  1\n"),
            std::string::npos);
  EXPECT_EQ(AtTerminal({"query", shop.File(), rows, "--no-pager"}, pager, 80, 24).find("paged"),
            std::string::npos);
  EXPECT_EQ(AtTerminal({"query", shop.File(), rows}, pager, 80, 40).find("paged"),
            std::string::npos);

  // A pager the shell cannot find showed nothing: that is no success.
  int exit = -1;
  EXPECT_NE(
      AtTerminal({"query", shop.File(), rows}, {{"PAGER", "no-such-pager-here"}}, 80, 24, &exit)
          .find("voskel: the pager 'no-such-pager-here' could not be run"),
      std::string::npos);
  EXPECT_EQ(exit, 1);

  // Leaving the pager early stops a read that would never end, and that is no failure.
  const std::string endless =
      "with recursive C(X) as (select 1 union all select X + 1 from C) select X from C";
  const std::string shown =
      AtTerminal({"query", shop.File(), endless}, {{"PAGER", "head -n 3"}}, 80, 24, &exit);
  EXPECT_EQ(exit, 0) << shown;
  // The first thousand rows, held back, set the width.
  EXPECT_EQ(shown, "   X\n----\n   1\n");
}
#endif

}  // namespace
}  // namespace e2e
