// The shell command: statements read from a pipe as a script (every system), and typed at a
// pseudo-terminal with prompts, transactions, Ctrl-C and the history file (POSIX).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "VoskelRun.h"
#if !defined(_WIN32)
#include "TerminalSession.h"
#endif

namespace e2e {
namespace {

RunResult RunScript(const ShopDatabase& Shop, const std::string& Script,
                    std::vector<std::string> Options = {}) {
  const std::string file = Shop / "input.sql";
  std::ofstream(file, std::ios::binary) << Script;
  std::vector<std::string> args = {"shell", Shop.File()};
  args.insert(args.end(), Options.begin(), Options.end());
  RunOptions options;
  options.InFile = file;
  return RunVoskel(args, options);
}

std::string Count(const ShopDatabase& Shop, const std::string& Table) {
  return RunVoskel({"query", Shop.File(), "select count(*) as N from " + Table, "--csv"}).Out;
}

TEST(Shell, AScriptFromAPipeRunsEachStatementAsQueryAndExecDo) {
  ShopDatabase shop;
  const RunResult r =
      RunScript(shop,
                "create table LOG (N integer);\n"
                "create trigger KEEP after insert on CUSTOMERS begin\n"
                "  insert into LOG values (1);\n"
                "  insert into LOG values (2);\n"
                "end;\n"
                "insert into CUSTOMERS (ID, NAME) values (10, 'x'); select count(*) as N\n"
                "  from LOG;\n"
                "\\mode csv\n"
                "\\param ID=10\n"
                "select NAME from CUSTOMERS where ID = :ID;\n"
                "\\mode table\n"
                "\\precision 1\n"
                "select AMOUNT from INVOICES where ID = 1\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "0 rows changed\n0 rows changed\n1 row changed\n"
            "N\n-\n2\n(1 row)\n"
            "NAME\r\nx\r\n"
            "AMOUNT\n------\n   1.2\n(1 row)\n");
  EXPECT_EQ(r.Err, "");
}

TEST(Shell, AScriptStopsAtItsFirstErrorAndRollsBackWhatItLeftOpen) {
  ShopDatabase shop;
  const std::string before = Count(shop, "CUSTOMERS");
  RunResult r = RunScript(shop,
                          "insert into CUSTOMERS (ID, NAME) values (20, 'kept');\n"
                          "select 1;\n\n  select NOPE\n  from CUSTOMERS;\n"
                          "insert into CUSTOMERS (ID, NAME) values (21, 'never');\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "voskel: line 4: no such column: NOPE\nLINE 4: select NOPE\n               ^\n");
  EXPECT_EQ(r.Out.find("never"), std::string::npos);
  EXPECT_NE(RunVoskel({"query", shop.File(), "select NAME from CUSTOMERS where ID = 20"})
                .Out.find("kept"),
            std::string::npos);
  EXPECT_EQ(RunVoskel({"query", shop.File(), "select count(*) from CUSTOMERS where ID = 21",
                       "--csv", "--no-header"})
                .Out,
            "0\r\n");

  // A transaction the script leaves open is not committed by the end of the input.
  const std::string kept = Count(shop, "CUSTOMERS");
  r = RunScript(shop, "begin;\ndelete from INVOICES;\ndelete from CUSTOMERS;\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out.rfind("transaction open\n", 0), 0u) << r.Out;
  EXPECT_NE(r.Err.find("rolled back"), std::string::npos) << r.Err;
  EXPECT_EQ(Count(shop, "CUSTOMERS"), kept);
  EXPECT_NE(kept, before);

  // A bad backslash command is a usage error there too.
  r = RunScript(shop, "\\mode wide\nselect 1;\n");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("line 1: \\mode: 'wide' is none of table, csv"), std::string::npos) << r.Err;
}

#if !defined(_WIN32)
TEST(Shell, AtATerminalPromptsFollowTheTransactionAndCtrlCStopsOnlyTheStatement) {
  ShopDatabase shop;
  const std::string state = shop / "state";
  TerminalSession t({"shell", shop.File()}, {{"XDG_STATE_HOME", state}});
  t.Expect("voskel=> ");
  t.Send("select ID,\n");
  t.Expect("voskel-> ");
  t.Send("  NAME from CUSTOMERS where ID = 1;\n");
  EXPECT_NE(t.Expect("voskel=> ").find("(1 row)"), std::string::npos);
  t.Send("begin;\n");
  EXPECT_NE(t.Expect("voskel*> ").find("transaction open"), std::string::npos);
  t.Send("delete from INVOICES;\n");
  t.Expect("voskel*> ");
  t.Send("alter user x password 'secret';\n");
  t.Expect("voskel*> ");
  t.Send("select 'host=h scram_client_key=k3y oauth_client_secret=s3c';\n");
  t.Expect("voskel*> ");
  // Ctrl-C stops a statement that would never end; the shell and its transaction stay.
  t.WaitForEditor();
  t.Send(
      "with recursive C(X) as (select 1 union all select X + 1 from C) select count(*) from C;\n");
  t.Expect("from C;\n");
  t.Send("\x03");
  EXPECT_NE(t.Expect("voskel*> ").find("interrupted"), std::string::npos);
  // ... and drops a line being typed.
  t.WaitForEditor();
  t.Send("select 'dropped'\x03");
  t.Expect("voskel*> ");
  t.Send("select count(*) as N from INVOICES;\n");
  EXPECT_NE(t.Expect("voskel*> ").find("N\n-\n0\n(1 row)"), std::string::npos);
  t.Send("\\q\n");
  std::string rest;
  EXPECT_EQ(t.Wait(&rest), 0);
  EXPECT_NE(rest.find("the transaction left open was rolled back"), std::string::npos) << rest;
  EXPECT_NE(Count(shop, "INVOICES"), "N\r\n0\r\n");

  // The history is the user's alone and holds no password.
  struct stat info {};
  const std::string history = state + "/voskel/history";
  ASSERT_EQ(stat(history.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string kept = ReadFileBytes(history);
  EXPECT_NE(kept.find("delete"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("secret"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("k3y"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("dropped"), std::string::npos) << kept;

  // The next session recalls it; Ctrl-D leaves.
  TerminalSession again({"shell", shop.File()}, {{"XDG_STATE_HOME", state}});
  again.Expect("voskel=> ");
  again.Send("\x1b[A\x1b[A");  // the up arrow twice: the line before \q
  again.Expect("select count(*) as N from INVOICES;");
  again.Send("\n");
  EXPECT_NE(again.Expect("voskel=> ").find("(1 row)"), std::string::npos);
  again.Send("\x04");
  EXPECT_EQ(again.Wait(), 0);
}

TEST(Shell, AtATerminalALineEditsByCharacterNotByte) {
  const std::string word = "\xd0\xb6\xd1\x91\xd0\xbb\xd1\x82\xd1\x8b\xd0\xb9";  // жёлтый
  const std::string capitalYa = "\xd0\xaf", capitalZhe = "\xd0\x96";
  const std::string backspace = "\x7f", left = "\x1b[D";
  std::string steps;  // over the word and "' as W;"
  for (int i = 0; i < 13; ++i) steps += left;
  ShopDatabase shop;
  TerminalSession t({"shell", shop.File()}, {{"XDG_STATE_HOME", shop / "state"}});
  t.Expect("voskel=> ");
  t.WaitForEditor();
  // Backspace takes the two-byte letter after the word whole; the arrows step over one letter
  // each, to type another before the word.
  t.Send("select '" + word + capitalYa + backspace + "' as W;" + steps + capitalZhe + "\n");
  const std::string shown = t.Expect("voskel=> ");
  EXPECT_NE(shown.find("\n" + capitalZhe + word + "\n"), std::string::npos) << shown;
  t.Send("\x04");
  EXPECT_EQ(t.Wait(), 0);
}
#endif

}  // namespace
}  // namespace e2e
