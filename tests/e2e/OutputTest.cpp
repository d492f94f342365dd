// voskel's output formats: CSV and JSON exports of the stored values read back exactly by
// Python's csv and json modules, nulls and headers, values that cannot be shown (a warning and
// exit code 3 in an export, the marker alone in the grid), and the grid that streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "VoskelRun.h"
#include "vcl/DBTables.h"

namespace e2e {
namespace {

// Reads the exports and the database with Python's own modules and compares every value with
// what SQLite stored (a REAL as Python's shortest text for it, which reads back the same double;
// texts in UTF-8, as SQLite keeps them).
const char kReadBack[] = R"(
import csv, json, sqlite3, sys
db, sql, csv_file, json_file, jsonl_file = sys.argv[1:]
from decimal import Decimal
def same(cell, v):
    return cell is None if v is None else (
        Decimal(cell) == Decimal(repr(v)) if isinstance(v, float) else cell == str(v))
con = sqlite3.connect(db)
cur = con.execute(sql)
names = [d[0] for d in cur.description]
stored = list(cur)
with open(csv_file, newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
assert rows[0] == names, rows[0]
assert len(rows) == len(stored) + 1
for r, s in zip(rows[1:], stored):
    assert all(same(None if c == '' else c, v) for c, v in zip(r, s)), (r, s)
with open(json_file, encoding='utf-8') as f:
    objects = json.load(f)
with open(jsonl_file, encoding='utf-8') as f:
    lines = [json.loads(line) for line in f]
assert lines == objects
exact = {'AMOUNT', 'LEDGER_TOTAL', 'SHIPPING'}
for o, s in zip(objects, stored):
    assert list(o) == names, list(o)
    for name, v, want in zip(names, o.values(), s):
        assert v is None or isinstance(v, str) == (name in exact or name in ('ISSUED', 'NOTE')), (name, v)
        assert same(None if v is None else str(v), want), (name, v, want)
assert len(objects) == len(stored)
print('ok', len(stored))
)";

// GoogleTest builds a new fixture object for each test, so every test works on its own FDb, and
// the invoice one test inserts is not there for the next.
class Output : public ::testing::Test {
 protected:
  // Args is taken by value, so the placeholder is replaced in a copy. Only an argument that equals
  // DB as a whole becomes the database path; the same letters inside an SQL text stay.
  RunResult Run(std::vector<std::string> Args, const RunOptions& Options = {}) {
    for (std::string& a : Args)
      if (a == "DB") a = FDb.File();
    return RunVoskel(Args, Options);
  }

  ShopDatabase FDb;
};

// Adds invoice 8, exports the table three times with --raw, then lets the Python script read the
// same query from the database and compare it with the three files.
TEST_F(Output, RawExportsReadBackAsTheStoredValues) {
  // A value beyond the Currency range and beyond 64 bits; text with a comma, quotes, a line
  // break, a tab and Cyrillic letters.
  const RunResult added =
      Run({"exec", "DB",
           "insert into INVOICES (ID, CUSTOMER_ID, LEDGER_TOTAL, NOTE) values "
           "(8, 1, 98765432109876500000, :NOTE)",
           "--param", "NOTE=\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2, \"Q\"\n\ttab"});
  // Stops here on failure, since the count of 8 at the end needs this row.
  ASSERT_EQ(added.ExitCode, 0) << added.Err;
  // The same text goes to voskel and to the Python script. The script pairs rows by position, so
  // the order by keeps both sides in step, and the text has no single quote because RunPython
  // could not pass one.
  const std::string sql =
      "select ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE from INVOICES order by "
      "ID";
  const std::string script = FDb / "readback.py";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before Python opens it.
  std::ofstream(script) << kReadBack;
  std::vector<std::string> files;
  // The order of the formats fixes files[0], files[1] and files[2], which the script takes as its
  // CSV, JSON and JSON Lines arguments.
  for (const char* format : {"--csv", "--json", "--jsonl"}) {
    // Skipping the two dashes turns --csv into csv.out.
    files.push_back(FDb / (std::string(format + 2) + ".out"));
    RunOptions options;
    options.OutFile = files.back();
    std::ofstream(options.OutFile).close();
    const RunResult r = Run({"query", "DB", sql, format, "--raw"}, options);
    EXPECT_EQ(r.ExitCode, 0) << format << r.Err;
    EXPECT_EQ(r.Err, "") << format;
  }
  // The script prints this only after its asserts have held; 8 is the number of rows SQLite
  // returned, the inserted one included.
  EXPECT_EQ(RunPython({script, FDb.File(), sql, files[0], files[1], files[2]}), "ok 8\n");
}

// The SQLite shell's CSV and JSON beside voskel's raw exports of the same query, read back by
// Python row by row: the same texts and whole numbers, and each amount the double SQLite holds.
const char kShellCompare[] = R"(
import csv, json, sys
from decimal import Decimal
ours_csv, shell_csv, ours_json, shell_json = sys.argv[1:]
def rows(path):
    with open(path, newline='', encoding='utf-8') as f:
        return list(csv.reader(f))
def same(name, a, b):
    if a is None or b is None or a == '' or b == '':
        return a == b
    # The shell writes a REAL with 15 (CSV) or 17 (JSON) digits: the same double either way.
    return float(Decimal(str(a))) == float(Decimal(str(b))) if name == 'AMOUNT' else a == b
o, s = rows(ours_csv), rows(shell_csv)
assert o[0] == s[0] and len(o) == len(s), (o[0], s[0], len(o), len(s))
for x, y in zip(o[1:], s[1:]):
    assert all(same(n, a, b) for n, a, b in zip(o[0], x, y)), (x, y)
load = lambda path: json.load(open(path, encoding='utf-8'), parse_float=Decimal)
oj, sj = load(ours_json), load(shell_json)
assert len(oj) == len(sj) == len(o) - 1, (len(oj), len(sj))
for x, y in zip(oj, sj):
    assert list(x) == list(y) and all(same(k, x[k], y[k]) for k in x), (x, y)
print('ok', len(oj))
)";

TEST_F(Output, RawExportsCarryTheValuesTheSqliteShellPrints) {
  TempDir dir;
  const std::string db = dir / "t.db";
  // Amounts of up to 4 places, texts with commas, quotes, a line break, Cyrillic letters, a
  // character Windows-1251 lacks, and nulls.
  const std::string create =
      "sqlite3 '" + db +
      "' \"CREATE TABLE T(ID INTEGER PRIMARY KEY, AMOUNT DECIMAL(18,4), NAME TEXT); "
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
      "INSERT INTO T SELECT i, (i * 7919 % 100000000 - 50000000) / 10000.0, 'name ' || i "
      "FROM c; INSERT INTO T VALUES (3001, NULL, NULL), (3002, 0, ''), "
      "(3003, 12.5, 'a, \"b\"' || char(10) || 'c'), "
      "(3004, -0.0001, '\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2 \xe2\x82\xac "
      "\xf0\x9f\x98\x80');\"";
  ASSERT_EQ(std::system(create.c_str()), 0);
  const std::string sql = "select ID, AMOUNT, NAME from T order by ID";
  std::vector<std::string> files;
  for (const char* format : {"--csv", "--json"}) {
    files.push_back(dir / (std::string("ours") + (format + 2)));
    RunOptions options;
    options.OutFile = files.back();
    std::ofstream(options.OutFile).close();
    const RunResult r = RunVoskel({"query", db, sql, format, "--raw"}, options);
    EXPECT_EQ(r.ExitCode, 0) << format << r.Err;
    files.push_back(dir / (std::string("shell") + (format + 2)));
    const std::string shell = std::string("sqlite3 ") +
                              (format[2] == 'c' ? "-csv -header" : "-json") + " '" + db + "' '" +
                              sql + "' > '" + files.back() + "'";
    ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
  }
  const std::string script = dir / "compare.py";
  std::ofstream(script) << kShellCompare;
  EXPECT_EQ(RunPython({script, files[0], files[1], files[2], files[3]}), "ok 3004\n");
}

TEST_F(Output, NullsHeadersAndJsonTypes) {
  // Row 4 has a null text and row 7 a null number, so both kinds of column are covered in two
  // rows.
  const std::string sql = "select ID, AMOUNT, NOTE from INVOICES where ID in (4, 7) order by ID";
  // Out is the whole standard output. The stored 2.005 shows as 2.01 by default, as $2.01 with
  // --currency and as 2.005 with --raw. The --null text replaces nulls in the grid and in CSV,
  // while JSON keeps its own null whatever the option says.
  struct Case {
    std::vector<std::string> Options;
    std::string Out;
  } cases[] = {
      {{"--null", "NULL"},
       "ID  AMOUNT  NOTE\n"
       "--  ------  -----------------\n"
       " 4    2.01  NULL\n"
       " 7    NULL  nothing known yet\n"
       "(2 rows)\n"},
      {{"--no-header"}, "4  2.01\n7        nothing known yet\n"},
      {{"--csv", "--no-header", "--null", "\\N"}, "4,2.01,\\N\r\n7,\\N,nothing known yet\r\n"},
      {{"--json", "--currency"},
       "[\n{\"ID\":4,\"AMOUNT\":\"$2.01\",\"NOTE\":null},\n"
       "{\"ID\":7,\"AMOUNT\":null,\"NOTE\":\"nothing known yet\"}\n]\n"},
      {{"--jsonl", "--raw"},
       "{\"ID\":4,\"AMOUNT\":\"2.005\",\"NOTE\":null}\n"
       "{\"ID\":7,\"AMOUNT\":null,\"NOTE\":\"nothing known yet\"}\n"},
      {{"--json", "--null", "x"},
       "[\n{\"ID\":4,\"AMOUNT\":\"2.01\",\"NOTE\":null},\n"
       "{\"ID\":7,\"AMOUNT\":null,\"NOTE\":\"nothing known yet\"}\n]\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"query", "DB", sql};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The first option labels a failure, so each case here needs at least one.
    EXPECT_EQ(r.Out, c.Out) << c.Options[0];
  }
  // A result without rows must still be a valid JSON document, here an empty array.
  EXPECT_EQ(Run({"query", "DB", "select 1 where 0", "--json"}).Out, "[]\n");
}

// CSV tells a null from an empty text and from a text equal to the --null text: only the null
// is written bare.
TEST_F(Output, CsvNullsReadApartFromEveryText) {
  const std::string sql = "select '' as A, null as B, 'NULL' as C, '\\N' as D";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "\"\",,NULL,\\N\r\n"},
      {{"--null", "NULL"}, "\"\",NULL,\"NULL\",\\N\r\n"},
      {{"--null", "\\N"}, "\"\",\\N,NULL,\"\\N\"\r\n"},
      {{"--raw"}, "\"\",,NULL,\\N\r\n"},
  };
  for (const auto& [options, out] : cases) {
    std::vector<std::string> args = {"query", "DB", sql, "--csv", "--no-header"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, out);
  }
  const RunResult r = Run({"query", "DB", sql, "--csv", "--null", "a,b"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Err.find("--null"), std::string::npos) << r.Err;
}

// Stored values no field can hold never cut an export short: each is its marker with a
// warning, the rows after it are written, the JSON is whole, and the exit code is 3.
TEST(OutputValues, StoredValuesNoFieldHoldsAreMarkedAndTheReadGoesOn) {
  TempDir dir;
  const std::string file = dir / "odd.db";
  for (const char* sql :
       {"create table T (ID integer primary key, TS timestamp, D date, TM time, M money)",
        "insert into T values (1, '0001-01-01 00:00:01', 0.5, 0.5, 1e20), (2, 0.5, "
        "'2024-02-29', '12:00:00', 922337203685478), (3, '2024-02-29 12:00:00', NULL, NULL, "
        "1.5)"}) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(file.c_str());
    q.GetSQL()->SetText(sql);
    q.ExecSQL();
  }
  const RunResult r = RunVoskel({"query", file, "select * from T order by ID", "--json"});
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  EXPECT_EQ(r.Out,
            "[\n{\"ID\":1,\"TS\":\"0001-01-01 00:00:01\",\"D\":\"Invalid Value\",\"TM\":\"Invalid "
            "Value\",\"M\":\"Invalid Value\"},\n{\"ID\":2,\"TS\":\"Invalid "
            "Value\",\"D\":\"2024-02-29\",\"TM\":\"12:00:00\",\"M\":\"Invalid Value\"},\n{\"ID\":3,"
            "\"TS\":\"2024-02-29 12:00:00\",\"D\":null,\"TM\":null,\"M\":\"$1.50\"}\n]\n");
  EXPECT_NE(r.Err.find("row 2, column M: the value cannot be shown"), std::string::npos) << r.Err;
}

TEST_F(Output, AValueThatCannotBeShownWarnsInExportsOnly) {
  const std::string sql = "select ID, LEDGER_TOTAL from INVOICES where ID in (5, 6) order by ID";
  // Row 2 is the position in the result, not the ID: the query returns invoice 5 first and invoice
  // 6 second.
  const std::string warning =
      "voskel: warning: row 2, column LEDGER_TOTAL: the value cannot be shown (written as 'BCD "
      "Overflow')\n";
  // Invoice 6 stores 1000000000000000, more than the largest Currency value, 922337203685477.5807.
  // The grid shows the marker and exits with 0, CSV and JSON Lines add the warning and exit with
  // 3, and --raw writes the stored digits, so it has nothing to warn about.
  struct Case {
    std::vector<std::string> Options;
    int ExitCode;
    std::string Out;
    std::string Err;
  } cases[] = {
      {{},
       0,
       "ID  LEDGER_TOTAL\n--  ------------\n 5        104.47\n 6  BCD Overflow\n(2 rows)\n",
       ""},
      {{"--csv"}, 3, "ID,LEDGER_TOTAL\r\n5,104.47\r\n6,BCD Overflow\r\n", warning},
      {{"--jsonl"},
       3,
       "{\"ID\":5,\"LEDGER_TOTAL\":\"104.47\"}\n{\"ID\":6,\"LEDGER_TOTAL\":\"BCD Overflow\"}\n",
       warning},
      {{"--csv", "--raw"}, 0, "ID,LEDGER_TOTAL\r\n5,104.4699\r\n6,1000000000000000\r\n", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"query", "DB", sql};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_EQ(r.Out, c.Out);
    // Compared whole, so a warning printed twice, or one in the grid, fails the test.
    EXPECT_EQ(r.Err, c.Err);
  }
}

// The widths come from the first 1000 rows; a wider value after them is written whole.
TEST_F(Output, TheGridStreamsWithWidthsFromTheFirstRows) {
  // Row 1 gives T its width of 3 and row 1000 gives X its width of 4. The text 'wider' comes in
  // row 1002, after the rows that are measured.
  const RunResult r = Run({"query", "DB",
                           "with recursive N(X) as (select 1 union all select X + 1 from N where "
                           "X < 1002) select case X when 1 then 'abc' when 1002 then 'wider' else "
                           "'' end as T, X from N"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // Three lines of ten characters each, the line break included: 3 for T, 2 between the columns, 4
  // for X.
  EXPECT_EQ(r.Out.substr(0, 30), "T       X\n---  ----\nabc     1\n");
  // The last row is two characters longer than the others, because 'wider' takes 5 places in a
  // column of 3 and pushes 1002 to the right instead of being cut.
  const std::string end = "\n      999\n     1000\n     1001\nwider  1002\n(1002 rows)\n";
  EXPECT_EQ(r.Out.substr(r.Out.size() - end.size()), end);
}

}  // namespace

// Passes each argument in single quotes, so the shell leaves spaces, commas and double quotes
// alone; an argument must therefore hold no single quote itself. Standard error is joined to the
// output, so a failed Python assert shows its traceback in the comparison. If the shell cannot be
// started the result is empty.
std::string RunPython(const std::vector<std::string>& Args) {
  std::string command = "python3";
  for (const std::string& a : Args) command += " '" + a + "'";
  command += " 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace e2e
