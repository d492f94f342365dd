// voskel verify and --total: the stored values that do not fit their columns, each named by
// table, column and key, with the database left as it was; and exact column totals after the
// rows, shown as the column shows its values, with a warning where the shown lines do not add
// up. On SQLite, and on PostgreSQL when VOSKEL_PG_URI names a server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "VoskelRun.h"
#include "support/PgName.h"
#include "vcl/DBTables.h"
#include "vcl/Int128.h"

namespace e2e {
namespace {

void Exec(const std::string& Database, const std::string& Sql) {
  for (const Dbtables::TSqlStatement& s :
       Dbtables::SplitSqlScript(AnsiString(Database), AnsiString(Sql))) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(AnsiString(Database));
    q.GetSQL()->SetText(s.Text);
    q.ExecSQL();
  }
}

using System::Int128;

// A count of millionths as plain text with Places places.
std::string MillionthsText(Int128 Value, int Places) {
  const bool negative = Value < 0;
  Int128 m = negative ? -Value : Value;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m > 0);
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  digits.insert(digits.size() - 6, ".");
  digits.resize(digits.size() - static_cast<std::size_t>(6 - Places));
  if (Places == 0) digits.pop_back();
  return (negative ? "-" : "") + digits;
}

// Plain decimal text at exactly six places, or the text itself when it has non-zero digits
// beyond them.
std::string Millionths(std::string Text) {
  std::size_t point = Text.find('.');
  if (point == std::string::npos) {
    point = Text.size();
    Text += '.';
  }
  const std::size_t places = Text.size() - point - 1;
  if (places < 6) return Text + std::string(6 - places, '0');
  if (Text.find_first_not_of('0', point + 7) != std::string::npos) return Text;
  return Text.substr(0, point + 7);
}

// Millionths rounded half away from zero to Places places (still in millionths).
Int128 RoundedMillionths(Int128 Value, int Places) {
  Int128 step = 1;
  for (int i = Places; i < 6; ++i) step *= 10;
  const Int128 m = Value < 0 ? -Value : Value;
  const Int128 r = (m + step / 2) / step * step;
  return Value < 0 ? -r : r;
}

// The last line (without its line end) of Text.
std::string LastLine(const std::string& Text) {
  std::string t = Text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  return t.substr(t.rfind('\n') + 1);
}

// Random ledgers of both signs, 0 to 6 places and up to 15 significant digits (so that a REAL
// keeps each exactly), against an exact model: the --raw total exact, the shown total rounded
// half away from zero once, and the warning exactly where the rounded rows do not add up.
void CheckRandomTotals(const std::string& Database, const std::string& Decimal) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937_64 random(seed);
    Exec(Database, "drop table if exists R; create table R (A " + Decimal + ")");
    std::string insert = "insert into R (A) values ";
    Int128 total = 0, shown = 0;
    const int rows = 1500;
    for (int i = 0; i < rows; ++i) {
      const int places = static_cast<int>(random() % 7);
      // Up to 15 digits in all; a few rows large, most of them ledger-sized.
      const int digits = i % 50 == 0 ? 15 : 1 + static_cast<int>(random() % 8);
      Int128 units = 1;
      for (int d = 0; d < digits; ++d) units *= 10;
      Int128 v = static_cast<Int128>(random() % static_cast<std::uint64_t>(units));
      for (int d = places; d < 6; ++d) v *= 10;
      if (random() % 2) v = -v;
      total += v;
      shown += RoundedMillionths(v, 2);
      insert += (i ? ", (" : "(") + MillionthsText(v, places) + ")";
    }
    Exec(Database, insert + ", (null)");
    const RunResult raw =
        RunVoskel({"query", Database, "select A from R", "--total", "A", "--raw", "--csv"});
    ASSERT_EQ(raw.ExitCode, 0) << raw.Err;
    // The exact total, with as many places as the most any stored value has (a REAL's text may
    // write a trailing zero: 7.0e-06).
    EXPECT_EQ(Millionths(LastLine(raw.Out)), MillionthsText(total, 6)) << "seed " << seed;

    const RunResult grid =
        RunVoskel({"query", Database, "select A from R", "--total", "A", "--csv"});
    const Int128 rounded = RoundedMillionths(total, 2);
    const bool beyond = (rounded < 0 ? -rounded : rounded) > Int128{922337203685477} * 1000000;
    if (beyond) {
      EXPECT_EQ(LastLine(grid.Out), "BCD Overflow");
      continue;
    }
    std::string text = MillionthsText(rounded, 2);
    while (text.back() == '0') text.pop_back();  // the general format writes no trailing zeros
    if (text.back() == '.') text.pop_back();
    EXPECT_EQ(LastLine(grid.Out), text == "-0" ? "0" : text) << "seed " << seed;
    EXPECT_EQ(grid.Err.find("add up to") != std::string::npos, shown != rounded)
        << grid.Err << " seed " << seed;
  }
}

class Ledger : public ::testing::Test {
 protected:
  void SetUp() override { FDb = FDir / "ledger.db"; }
  RunResult Run(std::vector<std::string> Args) {
    for (std::string& a : Args)
      if (a == "DB") a = FDb;
    return RunVoskel(Args);
  }
  TempDir FDir;
  std::string FDb;
};

TEST_F(Ledger, VerifyNamesEachValueThatDoesNotFitAndChangesNothing) {
  Exec(FDb,
       "create table L (ID integer primary key, AMOUNT decimal(12,2), BARE decimal, "
       "WHOLE numeric(5), M money, D date);"
       "insert into L values (1, 0.005, 1.23456, 12.5, 4.95001, '2024-02-30');"
       "insert into L values (2, 'abc', 1, 123456, 1e20, '2024-01-01');"
       "insert into L values (3, 0.30000000000000004, 1e200, 1, 1, 'soon');"
       "insert into L values (4, 12345678901, 1e15, null, null, null);"
       "insert into L values (5, x'0102', null, null, null, null);"
       "insert into L values (6, 1.25, 2.5, 3, 4.5, '2024-03-01');"
       "create table K (A integer, B text, V decimal(4,1), primary key (A, B)) without rowid;"
       "insert into K values (1, 'k', 1.25), (2, 'k', 1.5);"
       "create table CLEAN (A decimal(12,2), N text);"
       "insert into CLEAN values (1.25, 'x'), (null, 'y');"
       "create view V as select * from L;"
       "create table `Q\"``T` (`C\"``1` decimal(5,2)); insert into `Q\"``T` values (1.234)");
  const std::string before = ReadFileBytes(FDb);
  const RunResult r = Run({"verify", "DB"});
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  EXPECT_EQ(r.Out,
            "K.V [A 1, B k] 1.25: 2 places, more than the column's scale, 1\n"
            "L.AMOUNT [rowid 1] 0.005: 3 places, more than the column's scale, 2\n"
            "L.BARE [rowid 1] 1.23456: 5 places, more than the column's scale, 4\n"
            "L.WHOLE [rowid 1] 12.5: 1 place, more than the column's scale, 0\n"
            "L.M [rowid 1] 4.95001: 5 places, more than the 4 of money\n"
            "L.D [rowid 1] '2024-02-30': text that is no date or time; shown as \"Invalid "
            "Value\"\n"
            "L.AMOUNT [rowid 2] 'abc': text that is no number; shown as \"Invalid Value\"\n"
            "L.WHOLE [rowid 2] 123456: 6 integer digits, more than the 5 of the column's "
            "precision 5 and scale 0\n"
            "L.M [rowid 2] 1e+20: beyond the Currency range; shown as \"Invalid Value\"\n"
            "L.AMOUNT [rowid 3] 0.30000000000000004: a REAL whose 15-digit text 0.3 reads back "
            "as another double\n"
            "L.BARE [rowid 3] 1e+200: more than 64 integer digits, shown as \"BCD Overflow\"\n"
            "L.D [rowid 3] 'soon': text that is no date or time; shown as \"Invalid Value\"\n"
            "L.AMOUNT [rowid 4] 12345678901: 11 integer digits, more than the 10 of the "
            "column's precision 12 and scale 2\n"
            "L.BARE [rowid 4] 1000000000000000: beyond the Currency range, shown as \"BCD "
            "Overflow\"\n"
            "L.AMOUNT [rowid 5] X'0102': binary data; shown as \"Invalid Value\"\n"
            "Q\"`T.C\"`1 [rowid 1] 1.234: 3 places, more than the column's scale, 2\n");
  EXPECT_EQ(r.Err,
            "voskel: V is a view: skipped\n"
            "voskel: 8 columns in 4 tables read (11 rows): 16 values do not fit\n");
  // A read never changes the file.
  EXPECT_EQ(ReadFileBytes(FDb), before);

  const RunResult clean = Run({"verify", "DB", "clean", "V"});
  EXPECT_EQ(clean.ExitCode, 0) << clean.Err;
  EXPECT_EQ(clean.Out, "");
  EXPECT_EQ(clean.Err,
            "voskel: V is a view: skipped\n"
            "voskel: 1 column in 1 table read (2 rows): every value fits\n");
  const RunResult missing = Run({"verify", "DB", "NOPE"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Err, "voskel: no table named NOPE\n");
  EXPECT_EQ(Run({"verify"}).ExitCode, 2);
  EXPECT_EQ(Run({"verify", FDir / "none.db"}).ExitCode, 1);
}

TEST_F(Ledger, VerifyShowsProgressOnATerminal) {
  Exec(FDb,
       "create table L (A decimal(12,2));"
       "insert into L with recursive n(i) as (select 1 union all select i + 1 from n "
       "where i < 2000) select i / 100.0 from n");
  RunOptions terminal;
  terminal.ErrIsTerminal = true;
  terminal.Env["VOSKEL_PROGRESS_DELAY_MS"] = "0";
  const RunResult r = RunVoskel({"verify", FDb}, terminal);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("rows of L read..."), std::string::npos) << r.Err;
  const std::string summary = "voskel: 1 column in 1 table read (2000 rows): every value fits";
  EXPECT_NE(r.Err.find("\r\033[K" + summary), std::string::npos) << r.Err;
}

// The 0.005 trap: three stored values each show as 0.01, while their total shows as 0.02.
TEST_F(Ledger, TotalsTheStoredValuesExactlyAndShowsThemAsTheColumnDoes) {
  Exec(FDb,
       "create table L (ID integer primary key, G integer, AMOUNT decimal(12,2), NOTE text);"
       "insert into L (G, AMOUNT, NOTE) values (1, 0.005, 'a'), (1, 0.005, 'b'), "
       "(2, 0.005, 'c'), (2, null, 'd')");
  const std::string sql = "select ID, G, AMOUNT from L order by ID";
  const std::string trap =
      "voskel: warning: --total AMOUNT: the values as shown add up to 0.03, but the total of "
      "the stored values, 0.015, shows as 0.02 (stored values have more places than the "
      "column shows)\n";
  RunResult r = Run({"query", "DB", sql, "--total", "AMOUNT"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "   ID  G  AMOUNT\n"
            "-----  -  ------\n"
            "    1  1    0.01\n"
            "    2  1    0.01\n"
            "    3  2    0.01\n"
            "    4  2\n"
            "          ------\n"
            "total       0.02\n"
            "(4 rows)\n");
  EXPECT_EQ(r.Err, trap);

  r = Run({"query", "DB", sql, "--total", "AMOUNT", "--total", "G", "--csv", "--currency"});
  EXPECT_EQ(r.Out,
            "ID,G,AMOUNT\r\n1,1,$0.01\r\n2,1,$0.01\r\n3,2,$0.01\r\n4,2,\r\ntotal,6,$0.02\r\n");
  r = Run({"query", "DB", sql, "--total", "AMOUNT", "--total", "G", "--raw", "--jsonl"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");  // the stored values add up to their total
  EXPECT_EQ(r.Out.substr(r.Out.find("{\"ID\":4")),
            "{\"ID\":4,\"G\":2,\"AMOUNT\":null}\n{\"total\":{\"G\":6,\"AMOUNT\":\"0.015\"}}\n");
  r = Run({"query", "DB", sql, "--total", "AMOUNT", "--precision", "3", "--json"});
  EXPECT_EQ(r.Err, "");
  EXPECT_NE(r.Out.find(",\n{\"total\":{\"AMOUNT\":\"0.015\"}}\n]\n"), std::string::npos) << r.Out;
  // No rows total 0; the same rule in table.
  r = Run({"query", "DB", "select AMOUNT from L where 0", "--total", "amount", "--no-header"});
  EXPECT_EQ(r.Out, "0\n");
  r = Run({"table", "DB", "L", "--total", "AMOUNT", "--csv", "--precision", "4"});
  EXPECT_EQ(r.Out.substr(r.Out.rfind("\r\n", r.Out.size() - 3) + 2), "total,,0.015,\r\n");

  struct Case {
    std::vector<std::string> Args;
    std::string Err;
  } errors[] = {
      {{"query", "DB", sql, "--total", "NOTE"},
       "--total NOTE: the grid has no column of that name"},
      {{"table", "DB", "L", "--total", "NOTE"}, "--total NOTE: the column is not a number"},
      {{"table", "DB", "L", "--total", "G", "--append", "G=1"},
       "give --total or --append, not both"},
  };
  for (const Case& c : errors) {
    r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("voskel: " + c.Err, 0), 0u) << r.Err;
  }
}

// 100,000 rows of 0.10 and one of -10,000.00 total exactly 0; a total beyond the Currency range
// and four places is exact with --raw, and its marker otherwise.
TEST_F(Ledger, TotalsAreExactAtAnySize) {
  Exec(FDb,
       "create table L (AMOUNT decimal(12,2), WIDE decimal(30,6));"
       "insert into L (AMOUNT) with recursive n(i) as (select 1 union all select i + 1 from n "
       "where i < 100000) select 0.10 from n;"
       "insert into L values (-10000.00, 1000000000000000);"
       "insert into L values (null, 2.000001)");
  RunResult r = Run({"query", "DB", "select AMOUNT from L", "--total", "AMOUNT", "--csv"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out.substr(r.Out.size() - 3), "0\r\n");
  r = Run({"query", "DB", "select WIDE from L where WIDE is not null", "--total", "WIDE", "--raw",
           "--csv"});
  EXPECT_EQ(r.Out, "WIDE\r\n1000000000000000\r\n2.000001\r\n1000000000000002.000001\r\n");
  r = Run({"query", "DB", "select WIDE from L where WIDE is not null", "--total", "WIDE", "--csv"});
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.Out, "WIDE\r\nBCD Overflow\r\n2\r\nBCD Overflow\r\n");
}

TEST_F(Ledger, RandomLedgersTotalAsTheExactModelSays) {
  CheckRandomTotals(FDb, "decimal(30,6)");
}

TEST(LedgerForm, FormTotalsTheDatasetItShows) {
  ShopDatabase shop;
  const std::string form = ExamplesDir() + "/Invoices.dfm";
  const RunResult r = RunVoskel({"form", form, "--database", shop.File(), "--total", "AMOUNT",
                                 "--total", "SHIPPING", "--csv"});
  EXPECT_EQ(r.ExitCode, 3) << r.Err;  // the ledger total beyond the Currency range
  // 1.235 - 1.235 + 1.2349 + 2.005 + 99.995 + 0.0049 at the field's precision 4.
  EXPECT_EQ(r.Out.substr(r.Out.rfind("\r\n", r.Out.size() - 3) + 2),
            "total,,103.2398,,,$22.40\r\n");
  EXPECT_EQ(RunVoskel({"form", form, "--database", shop.File(), "--total", "NAME"}).ExitCode, 2);
}

class LedgerPg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VOSKEL_WITH_POSTGRESQL) GTEST_SKIP() << "No PostgreSQL engine is available";
    FAdmin = voskel::test::PgServerName();
    if (FAdmin.empty()) GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
    FSchema = "voskel_ledger_" + std::to_string(::getpid());
    Exec(FAdmin, "create schema " + FSchema);
    FUri = voskel::test::WithPgOption(FAdmin, "options", "-csearch_path=" + FSchema);
  }
  void TearDown() override {
    if (!FSchema.empty()) Exec(FAdmin, "drop schema " + FSchema + " cascade");
  }
  std::string FAdmin, FSchema, FUri;
};

TEST_F(LedgerPg, VerifyAndTotalsOnPostgreSql) {
  Exec(FUri,
       "create table l (id integer primary key, amount numeric(12,2), bare numeric, "
       "big numeric(20,2), d date);"
       "insert into l values (1, 0.01, 1.23456, 1e16, '2024-01-01'), "
       "(2, 1.00, 'NaN', 1, '-infinity'), (3, null, null, null, null);"
       "create table n (a numeric(5,1)); insert into n values (1.5);"
       "create view v as select * from n");
  RunResult r = RunVoskel({"verify", FUri});
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  EXPECT_EQ(r.Out,
            "l.bare [id 1] 1.23456: 5 places, more than the column's scale, 4\n"
            "l.big [id 1] 10000000000000000.00: beyond the Currency range, shown as \"BCD "
            "Overflow\"\n"
            "l.bare [id 2] NaN: shown as \"Invalid Value\"\n"
            "l.d [id 2] -infinity: shown as \"Invalid Value\"\n");
  EXPECT_EQ(r.Err,
            "voskel: v is a view: skipped\n"
            "voskel: 5 columns in 2 tables read (4 rows): 4 values do not fit\n");
  r = RunVoskel({"verify", FUri, "n"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  CheckRandomTotals(FUri, "numeric(30,6)");

  Exec(FUri,
       "create table t (g integer, amount numeric(12,3)); insert into t values "
       "(1, 0.005), (1, 0.005), (2, 0.005), (2, null)");
  r = RunVoskel({"query", FUri, "select g, amount from t order by g, amount", "--total", "amount",
                 "--total", "g", "--csv"});
  EXPECT_EQ(r.Out, "g,amount\r\n1,0.01\r\n1,0.01\r\n2,0.01\r\n2,\r\n6,0.02\r\n");
  EXPECT_NE(r.Err.find("add up to 0.03"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace e2e
