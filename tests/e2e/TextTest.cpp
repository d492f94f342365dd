// Texts between the terminal, voskel and an SQLite file in UTF-8: what the tool appends is
// stored as UTF-8, a file of older builds in Windows-1251 shows '?' with one note naming the
// option, and with the option its text reads right.
#include <gtest/gtest.h>

#include "VoskelRun.h"
#include "vcl/DBTables.h"

namespace e2e {
namespace {

const std::string kPrivetUtf8 = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";

void Exec(const std::string& Database, const std::string& Sql) {
  Dbtables::TQuery q(nullptr);
  q.SetDatabaseName(Database.c_str());
  q.GetSQL()->SetText(Sql.c_str());
  q.ExecSQL();
}

TEST(Text, AnOldWindows1251FileIsNamedOnceAndReadsWithTheOption) {
  TempDir dir;
  const std::string file = dir / "old.db";
  const std::string raw = "file:" + file + "?encoding=cp1251";
  Exec(raw, "create table T (ID integer primary key, NAME text)");
  Exec(raw, "insert into T values (1, '\xcf\xf0\xe8\xe2\xe5\xf2'), (2, '\xc4\xe0')");

  const RunResult plain = RunVoskel({"query", file, "select NAME from T order by ID", "--csv"});
  EXPECT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_EQ(plain.Out, "NAME\r\n??????\r\n??\r\n");
  EXPECT_EQ(plain.Err, "voskel: " + file +
                           " holds text that is not UTF-8 (shown as '?'); if it was written as "
                           "Windows-1251, open it as '" +
                           raw + "'\n");

  const RunResult kept = RunVoskel({"query", raw, "select NAME from T order by ID", "--csv"});
  EXPECT_EQ(kept.ExitCode, 0) << kept.Err;
  EXPECT_EQ(kept.Err, "");
  EXPECT_EQ(kept.Out, "NAME\r\n" + kPrivetUtf8 + "\r\n\xd0\x94\xd0\xb0\r\n");

  const RunResult missing =
      RunVoskel({"query", "file:" + file + ".gone?encoding=cp1251", "select 1"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("does not exist"), std::string::npos) << missing.Err;
}

// A --raw export promises what reads back as stored: text with a character Windows-1251 lacks
// (an emoji, U+2028, a byte order mark) goes out as the engine's UTF-8, every character kept;
// bytes that are no UTF-8 are written as '?' with a warning naming row and column, and exit 3.
TEST(Text, ARawExportCarriesTextTheCodePageLacksAndWarnsOfWhatIsNoUtf8) {
  TempDir dir;
  const std::string file = dir / "wide.db";
  Exec(file, "create table T (ID integer primary key, NAME text)");
  Exec(file,
       "insert into T values (1, 'plain'), (2, 'smile ' || char(128512)), (3, char(8232)), "
       "(4, char(65279) || 'bom'), (5, cast(x'41ff42' as text))");
  const std::string sql = "select NAME from T order by ID";
  const std::string wide[] = {"plain", "smile \xf0\x9f\x98\x80", "\xe2\x80\xa8",
                              "\xef\xbb\xbf"
                              "bom",
                              "A?B"};
  const RunResult csv = RunVoskel({"query", file, sql, "--csv", "--raw", "--no-header"});
  EXPECT_EQ(csv.ExitCode, 3) << csv.Err;
  std::string expected;
  for (const std::string& w : wide) expected += w + "\r\n";
  EXPECT_EQ(csv.Out, expected);
  EXPECT_NE(csv.Err.find("warning: row 5, column NAME: the text is not UTF-8, written with '?'"),
            std::string::npos)
      << csv.Err;
  EXPECT_EQ(csv.Err.find("row 2"), std::string::npos) << csv.Err;
  const RunResult json = RunVoskel({"query", file, sql + " limit 4", "--json", "--raw"});
  EXPECT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_NE(json.Out.find("\"smile \xf0\x9f\x98\x80\""), std::string::npos) << json.Out;
  // Without --raw the field's text is shown, '?' and all.
  const RunResult shown = RunVoskel({"query", file, sql + " limit 4", "--csv"});
  EXPECT_EQ(shown.ExitCode, 0) << shown.Err;
  EXPECT_NE(shown.Out.find("smile ?"), std::string::npos) << shown.Out;
}

TEST(Text, AppendedTextIsStoredAsUtf8AndEngineMessagesReachTheTerminal) {
  TempDir dir;
  const std::string file = dir / "new.db";
  Exec(file, "create table T (ID integer primary key, NAME text)");
  const RunResult appended =
      RunVoskel({"table", file, "T", "--append", "ID=1", "NAME=" + kPrivetUtf8});
  EXPECT_EQ(appended.ExitCode, 0) << appended.Err;
  Dbtables::TQuery q(nullptr);
  q.SetDatabaseName(file.c_str());
  q.GetSQL()->SetText("select hex(NAME) as H from T");
  q.Open();
  EXPECT_EQ(q.FieldByName("H")->GetAsString(), "D09FD180D0B8D0B2D0B5D182");

  // SQLite's message, in UTF-8, went through Windows-1251 to the terminal.
  const RunResult failed = RunVoskel({"query", file, "select " + kPrivetUtf8 + " from T"});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_EQ(failed.Err,
            TerminalText("voskel: no such column: " + kPrivetUtf8 + "\nLINE 1: select " +
                         kPrivetUtf8 + " from T\n               ^\n"));
}

#if defined(_WIN32)
// On Windows the terminal's text is in the program's code page. In the Western one, Cyrillic
// framework text shows as '?', a character each, and exports stay UTF-8; an argument the code
// page cannot hold is refused, as is one Windows-1251 cannot hold, and nothing is stored.
TEST(Text, TerminalTextIsInTheProgramsCodePage) {
  if (ProgramCodePage() != 1252)
    GTEST_SKIP() << "runs in code page 1252, not " << ProgramCodePage();
  TempDir dir;
  const std::string file = dir / "new.db";
  Exec(file, "create table T (ID integer primary key, NAME text)");
  Exec(file, "insert into T values (1, '\xcf\xf0\xe8\xe2\xe5\xf2')");  // Привет in 1251

  const RunResult grid = RunVoskel({"query", file, "select NAME from T"});
  EXPECT_EQ(grid.ExitCode, 0) << grid.Err;
  EXPECT_EQ(grid.Out, "NAME\n------\n??????\n(1 row)\n");
  EXPECT_EQ(RunVoskel({"query", file, "select NAME from T", "--csv"}).Out,
            "NAME\r\n" + kPrivetUtf8 + "\r\n");
  const RunResult message = RunVoskel({"calc", "1", "--precision", "9"});
  EXPECT_EQ(message.Err, "voskel: --precision: ???????????? ????????.\n");

  const RunResult cyrillic =
      RunVoskel({"table", file, "T", "--append", "ID=2", "NAME=" + kPrivetUtf8});
  EXPECT_EQ(cyrillic.ExitCode, 2);
  EXPECT_EQ(cyrillic.Err,
            "voskel: argument 6 has characters that the terminal's code page (CP1252) cannot "
            "show\n");
  const RunResult accented =
      RunVoskel({"table", file, "T", "--append", "ID=2", "NAME=caf\xc3\xa9"});
  EXPECT_EQ(accented.ExitCode, 2);
  EXPECT_EQ(accented.Err,
            "voskel: --append NAME has characters that the 8-bit code page (Windows-1251) cannot "
            "hold\n");
  EXPECT_EQ(RunVoskel({"query", file, "select count(*) as N from T", "--csv"}).Out, "N\r\n1\r\n");
}
#endif

}  // namespace
}  // namespace e2e
