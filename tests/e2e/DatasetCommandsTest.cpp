// voskel query, table and form on the example shop: the grid of display texts with rounding
// half away from zero, the options applied to every TDecimalField, CSV, appending a record, and
// the stored form.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "VoskelRun.h"
#include "vcl/DBTables.h"

namespace e2e {
namespace {

class Shop : public ::testing::Test {
 protected:
  RunResult Run(std::vector<std::string> Args, const RunOptions& Options = {}) {
    for (std::string& a : Args)
      if (a == "DB") a = FDb.File();
    return RunVoskel(Args, Options);
  }
  // The CSV rows after the header, without line ends, joined by '|'; ExitCode 3 where a value
  // cannot be shown.
  std::string CsvColumn(std::vector<std::string> Args, int ExitCode = 0) {
    Args.push_back("--csv");
    const RunResult r = Run(Args);
    EXPECT_EQ(r.ExitCode, ExitCode) << r.Err;
    std::string rows;
    const std::size_t header = r.Out.find("\r\n");
    for (std::size_t at = header + 2; at < r.Out.size();) {
      const std::size_t end = r.Out.find("\r\n", at);
      rows += (rows.empty() ? "" : "|") + r.Out.substr(at, end - at);
      at = end + 2;
    }
    return rows;
  }

  ShopDatabase FDb;
};

TEST_F(Shop, QueryPrintsAlignedGridRoundedHalfAwayFromZero) {
  const RunResult r = Run({"query", "DB", "select ID, AMOUNT, NOTE from INVOICES order by ID"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out,
            "ID  AMOUNT  NOTE\n"
            "--  ------  ----------------------------------\n"
            " 1    1.24  half a cent: rounds up\n"
            " 2   -1.24  credit note: rounds away from zero\n"
            " 3    1.23  just below the half: rounds down\n"
            " 4    2.01\n"
            " 5     100  carries into the next unit\n"
            " 6       0  ledger beyond the Currency range\n"
            " 7          nothing known yet\n"
            "(7 rows)\n");
}

// MONEY and REAL keep their own field classes (a currency text; a float's shortest text), and
// a NUMERIC(30,4) value beyond the Currency range reads "BCD Overflow" (in CSV with exit code 3).
TEST_F(Shop, OtherColumnsKeepTheirFieldClasses) {
  EXPECT_EQ(CsvColumn({"query", "DB",
                       "select SHIPPING, WEIGHT_KG, LEDGER_TOTAL from INVOICES where ID in (3, 6) "
                       "order by ID"},
                      3),
            "$12.50,2.25,2.47|$0.00,0.125,BCD Overflow");
  // --precision and --currency act on the decimal fields only.
  EXPECT_EQ(
      CsvColumn({"query", "DB", "select SHIPPING, WEIGHT_KG, AMOUNT from INVOICES where ID = 3",
                 "--precision", "0", "--currency"}),
      "$12.50,2.25,$1.00");
}

TEST_F(Shop, FieldOptionsApplyToEveryDecimalField) {
  const std::string sql =
      "select AMOUNT, LEDGER_TOTAL from INVOICES where ID in (1, 2, 5) order by ID";
  struct Case {
    std::vector<std::string> Options;
    std::string Rows;
  } cases[] = {
      {{}, "1.24,1.24|-1.24,0|100,104.47"},
      {{"--precision", "4"}, "1.235,1.235|-1.235,0|99.995,104.4699"},
      {{"--precision", "1"}, "1.2,1.2|-1.2,0|100,104.5"},
      {{"--precision", "0"}, "1,1|-1,0|100,104"},
      {{"--currency"}, "$1.24,$1.24|($1.24),$0.00|$100.00,$104.47"},
      {{"--currency", "--edit"}, "1.24,1.24|-1.24,0.00|100.00,104.47"},
      // A display format formats the stored value, not the rounded one.
      {{"--display-format", "0.000"}, "1.235,1.235|-1.235,0.000|99.995,104.470"},
      {{"--display-format", "0.000", "--edit"}, "1.235,1.235|-1.235,0.000|99.995,104.470"},
      {{"--display-format", "0.000", "--edit-format", "0.0", "--edit"},
       "1.2,1.2|-1.2,0.0|100.0,104.5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"query", "DB", sql};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    EXPECT_EQ(CsvColumn(args), c.Rows) << (c.Options.empty() ? "" : c.Options[0]);
  }
}

TEST_F(Shop, CsvQuotesAsRfc4180InUtf8) {
  const RunResult r = Run({"query", "DB",
                           "select NAME, CITY, 'say \"hi\"' as Q, 'two' || char(10) || 'lines' as "
                           "L, '\xd0\xaf' as CYR from CUSTOMERS order by ID",
                           "--csv"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "NAME,CITY,Q,L,CYR\r\n"
            "Acme Tools,Springfield,\"say \"\"hi\"\"\",\"two\nlines\",\xd0\xaf\r\n"
            "Bluebird Books,Riverton,\"say \"\"hi\"\"\",\"two\nlines\",\xd0\xaf\r\n"
            "\"Corner Cafe, Ltd.\",,\"say \"\"hi\"\"\",\"two\nlines\",\xd0\xaf\r\n");
}

// A stored value no field can hold shows its marker in the grid and in an export, and the
// other values of its row and the rows after it are shown.
TEST_F(Shop, ValuesNoFieldCanHoldShowTheirMarkerAndTheRestShows) {
  for (const char* sql :
       {"create table ODD (ID integer primary key, V decimal(10,2), D date)",
        "insert into ODD values (1, 1e200, '2024-13-45'), (2, 1e-100, '2024-01-02'), "
        "(3, 9e999, '2024-01-03')"}) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(FDb.File().c_str());
    q.GetSQL()->SetText(sql);
    q.ExecSQL();
  }
  EXPECT_EQ(CsvColumn({"table", "DB", "ODD"}, 3),
            "1,BCD Overflow,Invalid Value|2,0,2024-01-02|3,Invalid Value,2024-01-03");
  const RunResult grid = Run({"query", "DB", "select V from ODD order by ID"});
  EXPECT_EQ(grid.ExitCode, 0) << grid.Err;
  EXPECT_EQ(grid.Out,
            "            V\n-------------\n BCD Overflow\n            0\nInvalid Value\n"
            "(3 rows)\n");
}

TEST_F(Shop, ParametersBindByTheirText) {
  const std::string sql =
      "select ID from INVOICES where AMOUNT > :MIN and NOTE like :TEXT order by ID";
  EXPECT_EQ(CsvColumn({"query", "DB", sql, "--param", "MIN=1.2349", "--param", "TEXT=%r%"}), "1|5");
  EXPECT_EQ(CsvColumn({"query", "DB", sql, "--param", "MIN=2", "--param=TEXT=%"}), "5");
  EXPECT_EQ(CsvColumn({"query", "DB", "select :N + 1 as X", "--param", "N=41"}), "42");
}

// A declared type binds the value as that type: SQLite then stores it by the column's affinity.
TEST_F(Shop, TypedParametersBindAsDeclared) {
  EXPECT_EQ(CsvColumn({"query", "DB",
                       "select :T || '|' || typeof(:T), :I + 1, typeof(:D), :D, :X is null, :B",
                       "--param", "T:text=007", "--param", "I:int=007", "--param", "D:decimal=0.10",
                       "--param", "X:null", "--param", "B:bool=true"}),
            "007|text,8,real,0.1,1,1");
  EXPECT_EQ(CsvColumn({"query", "DB", "select :D, typeof(:D)", "--param", "D:date=2024-02-29"}),
            "2024-02-29,text");
  const RunResult r = Run({"exec", "DB",
                           "create table T (I integer, S text, N); "
                           "insert into T values (:A, :A, :Z)",
                           "--param", "A:text=007", "--param", "Z:null"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(CsvColumn({"query", "DB", "select I, typeof(I), S, N is null from T"}),
            "7,integer,007,1");
  const RunResult appended =
      Run({"table", "DB", "T", "--append", "I:int=5", "S:text=0012", "N:null", "--csv"});
  EXPECT_EQ(appended.ExitCode, 0) << appended.Err;
  EXPECT_EQ(appended.Out, "I,S,N\r\n5,0012,\r\n");
  EXPECT_EQ(Run({"table", "DB", "T", "--append", "I:int=x"}).Err,
            "voskel: --append I: 'x' is not a 64-bit integer\n");
}

#if !defined(_WIN32)
// A command loads only the libraries it needs: libedit is the shell's at a terminal, libpq a
// PostgreSQL name's, zlib the palette's pictures'. The dynamic linker says what it loads.
TEST_F(Shop, ASqliteCommandStartsWithoutTheLibrariesOfOthers) {
  RunOptions traced;
  traced.Env["LD_DEBUG"] = "files";
  const RunResult r = Run({"table", "DB", "CUSTOMERS", "--append", "ID=9", "NAME=n"}, traced);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_NE(r.Err.find("libvoskel-app"), std::string::npos) << "the linker said nothing";
  for (const char* library : {"libedit.so", "libpq.so", "libz.so"})
    EXPECT_EQ(r.Err.find(library), std::string::npos) << library << " was loaded";
}
#endif

TEST_F(Shop, TableAppendRoundsTheStrictlyReadValueAndShowsTheStoredRecord) {
  const RunResult r = Run({"table", "DB", "INVOICES", "--append", "ID=8", "CUSTOMER_ID=2",
                           "AMOUNT=10.125", "LEDGER_TOTAL=-2.00449", "NOTE=new, with comma"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "ID  CUSTOMER_ID  ISSUED  AMOUNT  LEDGER_TOTAL  SHIPPING  WEIGHT_KG  NOTE\n"
            "--  -----------  ------  ------  ------------  --------  ---------  ---------------\n"
            " 8            2           10.13            -2                       new, with comma\n"
            "(1 row)\n");
  // The database holds the rounded values, not the texts as typed.
  EXPECT_EQ(CsvColumn({"query", "DB", "select AMOUNT, LEDGER_TOTAL from INVOICES where ID = 8",
                       "--precision", "4"}),
            "10.13,-2");
  // At precision 4 the value is read to four places, half away from zero, in one step.
  Run({"table", "DB", "INVOICES", "--precision", "4", "--append", "ID=9", "CUSTOMER_ID=1",
       "AMOUNT=1.23445"});
  EXPECT_EQ(
      CsvColumn({"query", "DB", "select AMOUNT from INVOICES where ID = 9", "--precision", "4"}),
      "1.2345");
}

TEST_F(Shop, TableAppendRefusesABadNumberAndStoresNothing) {
  const RunResult r =
      Run({"table", "DB", "INVOICES", "--append", "ID=8", "CUSTOMER_ID=2", "AMOUNT=12x"});
  EXPECT_EQ(r.ExitCode, 2);
  // '12x' не является числом: ошибка в позиции 3.
  EXPECT_EQ(r.Err, TerminalText("voskel: --append AMOUNT: '12x' \xd0\xbd\xd0\xb5 "
                                "\xd1\x8f\xd0\xb2\xd0\xbb\xd1\x8f\xd0\xb5\xd1\x82\xd1\x81"
                                "\xd1\x8f \xd1\x87\xd0\xb8\xd1\x81\xd0\xbb\xd0\xbe\xd0\xbc: "
                                "\xd0\xbe\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0 \xd0\xb2 "
                                "\xd0\xbf\xd0\xbe\xd0\xb7\xd0\xb8\xd1\x86\xd0\xb8\xd0\xb8 3.\n"));
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(CsvColumn({"query", "DB", "select count(*) as N from INVOICES"}), "7");
}

TEST_F(Shop, TableListsEveryRecord) {
  EXPECT_EQ(CsvColumn({"table", "DB", "CUSTOMERS", "--precision", "3"}),
            "1,Acme Tools,Springfield,5000|2,Bluebird Books,Riverton,1250.505|"
            "3,\"Corner Cafe, Ltd.\",,");
}

TEST_F(Shop, FormOpensWithItsPersistentDecimalFields) {
  const RunResult r = Run({"form", ExamplesDir() + "/Invoices.dfm", "--database", "DB"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Invoices: TDecimalQuery\n"
            "ID  CUSTOMER           AMOUNT  AMOUNT AT 2  LEDGER_TOTAL  SHIPPING\n"
            "--  -----------------  ------  -----------  ------------  --------\n"
            " 1  Acme Tools          1.235         1.24         1.235     $4.95\n"
            " 2  Acme Tools         -1.235        -1.24             0     $0.00\n"
            " 3  Bluebird Books     1.2349         1.23        2.4699    $12.50\n"
            " 4  Bluebird Books      2.005         2.01        4.4749     $4.95\n"
            " 5  Corner Cafe, Ltd.  99.995          100      104.4699\n"
            " 6  Corner Cafe, Ltd.  0.0049            0  BCD Overflow     $0.00\n"
            " 7  Acme Tools\n"
            "(7 rows)\n");
}

// --write gives the form as the writer stores it: a decimal field's Precision 4 is kept, the
// default 2 left out, and the written form reads back into the same form.
TEST_F(Shop, FormWritesItselfBack) {
  const RunResult first = Run({"form", ExamplesDir() + "/Invoices.dfm", "--write"});
  EXPECT_EQ(first.ExitCode, 0) << first.Err;
  const std::string amount2 =
      "object InvoicesAMOUNT_2: TDecimalField\n"
      "    FieldName = 'AMOUNT_2'\n"
      "    DisplayLabel = 'AMOUNT AT 2'\n"
      "  end\n";
  EXPECT_NE(first.Out.find(amount2), std::string::npos) << first.Out;
  EXPECT_NE(first.Out.find("object InvoicesLEDGER_TOTAL: TDecimalField\n"
                           "    FieldName = 'LEDGER_TOTAL'\n"
                           "    Precision = 4\n"),
            std::string::npos)
      << first.Out;
  TempDir dir;
  const std::string copy = dir / "Copy.dfm";
  FILE* f = std::fopen(copy.c_str(), "wb");
  std::fwrite(first.Out.data(), 1, first.Out.size(), f);
  std::fclose(f);
  EXPECT_EQ(Run({"form", copy, "--write"}).Out, first.Out);
  EXPECT_EQ(Run({"form", copy, "--database", "DB"}).Out,
            Run({"form", ExamplesDir() + "/Invoices.dfm", "--database", "DB"}).Out);
}

TEST_F(Shop, FormAsCsvAndOnlyTheDatasetAskedFor) {
  EXPECT_EQ(CsvColumn({"form", ExamplesDir() + "/Invoices.dfm", "--database", "DB", "--dataset",
                       "invoices", "--edit"},
                      3)
                .substr(0, 34),
            "1,Acme Tools,1.235,1.24,1.235,4.95");
  const RunResult r = Run({"form", ExamplesDir() + "/Invoices.dfm", "--dataset", "Other"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "voskel: --dataset: the form has no dataset named 'Other'\n");
}

// A form that gives Precision a value above 4 fails while it is read, with the component's
// message, and prints nothing.
TEST_F(Shop, FormWithABadPrecisionIsRefused) {
  TempDir dir;
  const std::string form = dir / "Bad.dfm";
  {
    std::string text = ReadFileBytes(ExamplesDir() + "/Invoices.dfm");
    text.replace(text.find("Precision = 4"), 13, "Precision = 7");
    FILE* f = std::fopen(form.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const RunResult r = Run({"form", form, "--database", "DB"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find(TerminalText(
                "\xd0\x9d\xd0\xb5\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xb8\xd0\xbb\xd1\x8c"
                "\xd0\xbd\xd0\xb0\xd1\x8f \xd1\x82\xd0\xbe\xd1\x87\xd0\xbd\xd0\xbe\xd1\x81"
                "\xd1\x82\xd1\x8c.")),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  EXPECT_EQ(r.Out, "");
}

#if !defined(_WIN32)
// Ctrl-C while a form's dataset opens stops its statement, and voskel ends as the other commands
// do, with 130 and what stopped it. The signal comes once the database is open, which form opens
// after its handlers are in place.
TEST_F(Shop, FormStopsAtAnInterrupt) {
  TempDir dir;
  const std::string form = dir / "Slow.dfm";
  {
    const std::string text =
        "object Slow: TQuery\n"
        "  DatabaseName = '" +
        FDb.File() +
        "'\n"
        "  SQL.Strings = (\n"
        "    'with recursive N(I) as (select 1 union all select I + 1 from N where I < 4e9)'\n"
        "    'select count(*) from N')\n"
        "end\n";
    FILE* f = std::fopen(form.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  BackgroundRun tool({"form", form});
  while (!tool.HasOpen(FDb.File()) && tool.Running()) ::usleep(1000);
  tool.Signal(SIGINT);
  const RunResult r = tool.Wait();
  EXPECT_EQ(r.ExitCode, 130) << r.Err;
  // Before the statement began, or while it ran.
  EXPECT_EQ(r.Err.rfind("voskel: interrupted (SIGINT): ", 0), 0u) << r.Err;
}
#endif

// On a terminal a long read shows a row counter on stderr, and removes it again.
TEST_F(Shop, LongQueryShowsProgressOnATerminal) {
  const std::string sql =
      "with recursive N(I) as (select 1 union all select I + 1 from N where I < 2000) "
      "select I from N";
  RunOptions terminal;
  terminal.ErrIsTerminal = true;
  terminal.Env["VOSKEL_PROGRESS_DELAY_MS"] = "0";
  const RunResult r = Run({"query", "DB", sql}, terminal);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("rows read..."), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.substr(r.Err.size() - 4), "\r\033[K");
  EXPECT_NE(r.Out.find("(2000 rows)"), std::string::npos);
  // Without a terminal there is no counter.
  RunOptions pipe;
  pipe.Env["VOSKEL_PROGRESS_DELAY_MS"] = "0";
  EXPECT_EQ(Run({"query", "DB", sql}, pipe).Err, "");
}

}  // namespace
}  // namespace e2e
