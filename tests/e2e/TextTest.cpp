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
  EXPECT_EQ(failed.Err, "voskel: no such column: " + kPrivetUtf8 + "\n");
}

}  // namespace
}  // namespace e2e
