// The import command: a --raw export imported again gives the same table (CSV, JSON, JSON
// Lines), a bad row stores nothing and names its line and column, --batch keeps what it
// committed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#endif

#include "VoskelRun.h"

namespace e2e {
namespace {

const char* const kTable =
    "create table R (ID integer primary key, N text, V varchar(10), A decimal(12,2), "
    "M decimal(18,4), S smallint, I bigint, F double precision, D date, B boolean)";

// NULL against empty text, Cyrillic, an emoji, quotes, CR LF and LF inside a text, and each
// column's ends (a decimal of 15 significant digits, which an SQLite REAL keeps).
const char* const kRows =
    "ID,N,V,A,M,S,I,F,D,B\r\n"
    "1,\"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80 \"\"q\"\", \xf0\x9f\x98\x80\r\nline2\n\""
    ",,9999999999.99,99999999999.9999,32767,9223372036854775807,1.7976931348623157e+308,"
    "9999-12-31,true\r\n"
    "2,\"\",\"\",-9999999999.99,-99999999999.9999,-32768,-9223372036854775808,-5e-324,"
    "0001-01-01,false\r\n"
    "3,,,,,,,,,\r\n";

class Import : public ::testing::Test {
 protected:
  // A new database holding the empty table R.
  std::string NewDatabase(const std::string& Name) {
    const std::string db = FDir / Name;
    std::ofstream(db, std::ios::binary).flush();
    const RunResult r = RunVoskel({"exec", db, kTable});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return db;
  }
  std::string Write(const std::string& Name, const std::string& Text) {
    std::ofstream(FDir / Name, std::ios::binary) << Text;
    return FDir / Name;
  }
  std::string Export(const std::string& Db, const std::string& Form) {
    RunOptions o;
    o.OutFile = Write("export", "");  // made empty: the run opens it without truncating
    const RunResult r = RunVoskel({"query", Db, "select * from R order by ID", "--raw", Form}, o);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return ReadFileBytes(o.OutFile);
  }
  TempDir FDir;
};

TEST_F(Import, ARawExportImportsBackAsItWas) {
  const std::string first = NewDatabase("first.db");
  const RunResult r = RunVoskel({"import", first, "R", Write("rows.csv", kRows)});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "3 rows imported\n");
  EXPECT_EQ(Export(first, "--csv"), kRows);
  for (const char* form : {"--csv", "--json", "--jsonl"}) {
    const std::string again = NewDatabase(std::string("again") + form + ".db");
    std::vector<std::string> args = {"import", again, "R",
                                     Write("export.txt", Export(first, form))};
    if (std::string(form) != "--csv") args.push_back(form);
    const RunResult back = RunVoskel(args);
    EXPECT_EQ(back.ExitCode, 0) << form << ": " << back.Err;
    EXPECT_EQ(Export(again, "--csv"), kRows) << form;
  }
}

TEST_F(Import, ABadRowStoresNothingAndIsNamed) {
  const std::string db = NewDatabase("bad.db");
  struct Case {
    const char* Input;
    const char* Message;
  } cases[] = {
      {"ID,A\n1,1.005\n2,x\n", "voskel: line 3, column A: 'x' is not a decimal number"},
      {"ID,D\n1,2024-02-30\n", "voskel: line 2, column D: "},
      {"ID,B\n1,yes\n", "voskel: line 2, column B: 'yes' is not true or false"},
      {"ID,I\n1,9223372036854775808\n", "voskel: line 2, column I: "},
      {"ID,S\n1, 5\n", "voskel: line 2, column S: ' 5' is no value of the column's type"},
      {"ID,NOPE\n1,2\n", "voskel: line 1, column NOPE: the table has no such column"},
      {"[{\"ID\":1,\"NOPE\":2}]", "voskel: line 1, column NOPE: the table has no such column"},
      {"ID,A\n1,\"2\n", "voskel: line 2: a quoted value is not closed"},
      {"ID,A\n1,2,3\n", "voskel: line 2: the record has 3 values, the header 2 columns"},
      {"ID,N\n1,\"a\"b\n", "voskel: line 2: a closing quote is followed by text"},
      {"ID,N\n1,\xff\n", "voskel: line 2, column N: the text is not UTF-8"},
      {"ID,ID\n1,1\n", "voskel: line 1: the header names the column ID twice"},
      {"ID\n1\n1\n", "voskel: line 3: UNIQUE constraint failed"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"import", db, "R", Write("bad.txt", c.Input)};
    if (c.Input[0] == '[') args.push_back("--json");
    const RunResult r = RunVoskel(args);
    EXPECT_EQ(r.ExitCode, 1) << c.Input;
    EXPECT_EQ(r.Err.rfind(c.Message, 0), 0u) << c.Input << " -> " << r.Err;
    // The header is read before anything is written.
    if (std::string(c.Message).find("line 1:") == std::string::npos) {
      EXPECT_NE(r.Err.find("; nothing was stored\n"), std::string::npos) << r.Err;
    }
  }
  EXPECT_EQ(Export(db, "--csv"), "ID,N,V,A,M,S,I,F,D,B\r\n");
  const RunResult json = RunVoskel(
      {"import", db, "R", Write("bad.json", "[\n{\"ID\":1},\n{\"ID\":[2]}\n]\n"), "--json"});
  EXPECT_EQ(json.Err,
            "voskel: line 3: a value must be a string, a number, true, false or null; nothing was "
            "stored\n");
}

TEST_F(Import, ABatchKeepsWhatItCommitted) {
  const std::string db = NewDatabase("batch.db");
  const RunResult r = RunVoskel(
      {"import", db, "R", Write("rows.csv", "ID,A\n1,1\n2,2\n3,3\n4,x\n5,5\n"), "--batch", "2"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err.rfind("voskel: line 5, column A: ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find("; the 2 rows of the committed batches stay stored\n"), std::string::npos)
      << r.Err;
  EXPECT_EQ(Export(db, "--csv"), "ID,N,V,A,M,S,I,F,D,B\r\n1,,,1,,,,,,\r\n2,,,2,,,,,,\r\n");
}

#if !defined(_WIN32)
// Ctrl-C while the file streams in: the rows read so far are rolled back.
TEST_F(Import, AnInterruptRollsBack) {
  const std::string db = NewDatabase("interrupted.db");
  const std::string fifo = FDir / "rows.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  BackgroundRun run({"import", db, "R", fifo});
  {
    std::ofstream rows(fifo, std::ios::binary);  // waits for the import to open it
    rows << "ID,A\n1,1\n2,2\n" << std::flush;
    // The rows are written once SQLite's rollback journal is there; the import then waits for
    // more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat journal {};
    while (::stat((db + "-journal").c_str(), &journal) != 0 &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::stat((db + "-journal").c_str(), &journal), 0);
    run.Signal(SIGINT);
    rows << "3,3\n";
  }
  const RunResult r = run.Wait();
  EXPECT_EQ(r.ExitCode, 130) << r.Err;
  EXPECT_EQ(r.Err, "voskel: interrupted (SIGINT); nothing was stored\n");
  EXPECT_EQ(Export(db, "--csv"), "ID,N,V,A,M,S,I,F,D,B\r\n");
}
#endif

}  // namespace
}  // namespace e2e
