// Failures end with one clear line on stderr and a non-zero exit code; help is there for every
// command; the framework's Windows-1251 texts reach the terminal in its own encoding; a
// password never shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "VoskelRun.h"
#include "vcl/DBTables.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace e2e {
namespace {

// "Неправильная точность." in UTF-8.
const std::string kBadPrecision =
    "\xd0\x9d\xd0\xb5\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbd\xd0\xb0\xd1"
    "\x8f "
    "\xd1\x82\xd0\xbe\xd1\x87\xd0\xbd\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c.";

void WriteFileBytes(const std::string& Path, const std::string& Text) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + Path);
  std::fwrite(Text.data(), 1, Text.size(), f);
  std::fclose(f);
}

struct ErrorCase {
  std::vector<std::string> Args;  // "DB" is the example database, "MISSING" a file not there
  int ExitCode;
  std::string Err;  // the whole of stderr
};

TEST(Errors, EachFailureIsOneLineAndAnExitCode) {
  ShopDatabase db;
  const std::string missing = db / "missing.db";
  const ErrorCase cases[] = {
    {{"query", "MISSING", "select 1"}, 1, "voskel: database 'MISSING' does not exist\n"},
    {{"table", "MISSING", "INVOICES"}, 1, "voskel: database 'MISSING' does not exist\n"},
    {{"form", ExamplesDir() + "/Invoices.dfm", "--database", "MISSING"},
     1,
     "voskel: database 'MISSING' does not exist\n"},
    {{"query", "DB", "selec ID from INVOICES"},
     1,
     "voskel: near \"selec\": syntax error\nLINE 1: selec ID from INVOICES\n        ^\n"},
    {{"query", "DB", "select * from NO_SUCH_TABLE"}, 1, "voskel: no such table: NO_SUCH_TABLE\n"},
    {{"query", "DB", "select 1; select 2"},
     1,
     "voskel: Only one SQL statement can be run at a time\n"},
    {{"query", "DB", "select * from INVOICES", "--precision", "5"},
     2,
     "voskel: --precision: " + kBadPrecision + "\n"},
    {{"table", "DB", "INVOICES", "--precision", "4294967295"},
     2,
     "voskel: --precision: " + kBadPrecision + "\n"},
    {{"query", "DB", "select 1", "--precision", "1.5"},
     2,
     "voskel: --precision: '1.5' is not a whole number\n"},
    {{"query", "DB", "select 1", "--precision", "99999999999"},
     2,
     "voskel: --precision: '99999999999' is out of range\n"},
    {{"query", "DB", "select :X"},
     2,
     "voskel: the SQL has the parameter :X; give it a value with --param X=VALUE\n"},
    {{"query", "DB", "select 1", "--param", "X=1"},
     2,
     "voskel: --param X: the SQL has no parameter :X\n"},
    {{"query", "DB", "select 1", "--csv", "--json"},
     2,
     "voskel: give one of --csv, --json, --jsonl, --tsv, --markdown and --html\n"},
    {{"query", "DB", "select :X", "--param", "X"},
     2,
     "voskel: --param: 'X' is not of the form NAME[:TYPE]=VALUE\n"},
    {{"query", "DB", "select :X", "--param", "X:money=1"},
     2,
     "voskel: --param X: unknown type 'money'; the types are text, int, decimal, date, bool and "
     "null\n"},
    {{"query", "DB", "select :X", "--param", "X:int=1.5"},
     2,
     "voskel: --param X: '1.5' is not a 64-bit integer\n"},
    {{"query", "DB", "select :X", "--param", "X:int=9223372036854775808"},
     2,
     "voskel: --param X: '9223372036854775808' is not a 64-bit integer\n"},
    {{"query", "DB", "select :X", "--param", "X:date=2024-02-30"},
     2,
     "voskel: --param X: '2024-02-30' is not a date (YYYY-MM-DD)\n"},
    {{"query", "DB", "select :X", "--param", "X:decimal=1e5"},
     2,
     "voskel: --param X: '1e5' is not a decimal number\n"},
    {{"query", "DB", "select :X", "--param", "X:bool=yes"},
     2,
     "voskel: --param X: 'yes' is not true or false\n"},
    {{"query", "DB", "select :X", "--param", "X:null=1"},
     2,
     "voskel: --param X: a null takes no value\n"},
    {{"table", "DB", "NO_SUCH_TABLE"}, 1, "voskel: no such table: NO_SUCH_TABLE\n"},
    {{"table", "DB", "INVOICES", "--append", "NOPE=1"},
     2,
     "voskel: --append NOPE: Field 'NOPE' not found\n"},
    {{"table", "DB", "INVOICES", "--append", "ID=1", "CUSTOMER_ID=1"},
     1,
     "voskel: UNIQUE constraint failed: INVOICES.ID\n"},
    {{"form", "MISSING"}, 1, "voskel: cannot read form 'MISSING': no such file or not readable\n"},
    {{"frobnicate"}, 2, "voskel: unknown command 'frobnicate' (see 'voskel --help')\n"},
    // Control characters reach the terminal escaped: C0, DEL, and C1 in UTF-8.
    {{"table", "DB", "X\x1b]0;title\a\x7f"},
     1,
     "voskel: no such table: X\\x1b]0;title\\x07\\x7f\n"},
#if defined(_WIN32)
    // A Windows code page has no C1 controls: such an argument is refused whole.
    {{"\x1b[31m\xc2\x9b"
      "1m\xc3\xa9"},
     2,
     "voskel: argument 1 has characters that the terminal's code page (CP" +
         std::to_string(ProgramCodePage()) + ") cannot show\n"},
#else
    {{"\x1b[31m\xc2\x9b"
      "1m\xc3\xa9"},
     2,
     "voskel: unknown command '\\x1b[31m\\xc2\\x9b1m\xc3\xa9' (see 'voskel --help')\n"},
#endif
    {{"query", "DB", "select 1", "--frob"},
     2,
     "voskel: unknown option '--frob' (see 'voskel query --help')\n"},
    {{"query", "DB"},
     2,
     "voskel: missing SQL (give it, or - for standard input, or --file FILE); usage: voskel "
     "query DATABASE SQL [options]\n"},
    {{"query", "DB", "select 1", "extra"},
     2,
     "voskel: unexpected argument 'extra'; usage: voskel query DATABASE SQL [options]\n"},
    {{"query", "DB", "select 1", "--precision"},
     2,
     "voskel: option '--precision' needs a value (N)\n"},
    {{"query", "DB", "select 1", "--csv=yes"}, 2, "voskel: option '--csv' takes no value\n"},
    {{"table", "DB", "INVOICES", "--append"},
     2,
     "voskel: option '--append' needs at least one FIELD[:TYPE]=VALUE\n"},
    {{"example"},
     2,
     "voskel: nothing to do: give --create DATABASE or --sql (see 'voskel example --help')\n"},
  };
  for (const ErrorCase& c : cases) {
    std::vector<std::string> args = c.Args;
    std::string expected = c.Err;
    for (std::string& a : args) {
      if (a == "DB") a = db.File();
      if (a == "MISSING") a = missing;
    }
    for (std::size_t at; (at = expected.find("MISSING")) != std::string::npos;)
      expected.replace(at, 7, missing);
    const RunResult r = RunVoskel(args);
    const std::string label = c.Args[0] + " " + (c.Args.size() > 1 ? c.Args.back() : "");
    EXPECT_EQ(r.ExitCode, c.ExitCode) << label;
    EXPECT_EQ(r.Err, TerminalText(expected)) << label;
    EXPECT_EQ(r.Out, "") << label;
  }
  // SQLite would have made an empty file of a missing database.
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A file name with '=' in it is still a file name, unless it starts with a libpq keyword.
  EXPECT_EQ(RunVoskel({"query", "rate=1.db", "select 1"}).Err,
            "voskel: database 'rate=1.db' does not exist\n");
}

// What is not a regular file would block (a FIFO) or never end (/dev/zero; NUL on Windows, which
// has no FIFO in its file system), and a form is read whole, so its size is bounded.
TEST(Errors, AFormOrPackageMustBeARegularFileAndAFormOfBoundedSize) {
  TempDir dir;
  const std::string big = dir / "big.dfm", most = dir / "most.dfm";
  WriteFileBytes(big, "");
  WriteFileBytes(most, "");
  std::filesystem::resize_file(big, (16 << 20) + 1);
  std::filesystem::resize_file(most, 16 << 20);
#if defined(_WIN32)
  const std::string device = "NUL", special = dir.Path().string();
#else
  const std::string device = "/dev/zero", special = dir / "fifo.dfm";
  ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
#endif
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"form", special}, "voskel: cannot read form '" + special + "': it is not a regular file\n"},
      {{"form", device}, "voskel: cannot read form '" + device + "': it is not a regular file\n"},
      {{"form", dir.Path().string()},
       "voskel: cannot read form '" + dir.Path().string() + "': it is not a regular file\n"},
      {{"form", big},
       "voskel: cannot read form '" + big +
           "': it is larger than 16 MiB, the most a form may hold\n"},
      {{"palette", "--package", special}, "voskel: package '" + special + "' is not a file\n"},
  };
  for (const auto& [args, err] : cases) {
    const RunResult r = RunVoskel(args);
    EXPECT_EQ(r.ExitCode, 1) << args.back();
    EXPECT_EQ(r.Err, err);
  }
  // At the limit the form is read (and found to be no form).
  const RunResult r = RunVoskel({"form", most});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err.find("larger"), std::string::npos) << r.Err;
}

#if !defined(_WIN32)
// Output that cannot be written is a failure, not a success.
TEST(Errors, UnwritableOutputFails) {
  RunOptions full;
  full.OutFile = "/dev/full";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"calc", "1 + 1"}, std::vector<std::string>{"palette"}}) {
    const RunResult r = RunVoskel(args, full);
    EXPECT_EQ(r.ExitCode, 1) << args[0];
    EXPECT_EQ(r.Err, "voskel: cannot write the output\n") << args[0];
  }
  // An appended row is committed before it is shown: the message says it was stored, and which.
  ShopDatabase db;
  const RunResult appended = RunVoskel(
      {"table", db.File(), "INVOICES", "--append", "ID=8", "CUSTOMER_ID=2", "AMOUNT=10.125"}, full);
  EXPECT_EQ(appended.ExitCode, 1);
  EXPECT_EQ(appended.Err,
            "voskel: cannot write the output, but the row was stored: ID=8 CUSTOMER_ID=2 "
            "AMOUNT=10.13\n");
  EXPECT_EQ(
      RunVoskel({"query", db.File(), "select AMOUNT from INVOICES where ID = 8", "--csv"}).Out,
      "AMOUNT\r\n10.13\r\n");
  // So is a change that exec or example committed before reporting it: a retry would repeat it.
  const RunResult changed =
      RunVoskel({"exec", db.File(), "update INVOICES set NOTE = 'paid' where ID < 3"}, full);
  EXPECT_EQ(changed.ExitCode, 1);
  EXPECT_EQ(changed.Err,
            "voskel: cannot write the output, but the changes were stored: 2 rows "
            "changed\n");
  EXPECT_EQ(RunVoskel({"query", db.File(), "select count(*) from INVOICES where NOTE = 'paid'",
                       "--csv", "--no-header"})
                .Out,
            "2\r\n");
  TempDir dir;
  const RunResult created = RunVoskel({"example", "--create", dir / "shop.db"}, full);
  EXPECT_EQ(created.ExitCode, 1);
  EXPECT_EQ(created.Err, "voskel: cannot write the output, but the example shop was created in " +
                             dir / "shop.db" + ": 2 tables, 10 rows\n");
  // A failed write wins over values the export could not show.
  const RunResult marked = RunVoskel(
      {"query", db.File(), "select LEDGER_TOTAL from INVOICES where ID = 6", "--csv"}, full);
  EXPECT_EQ(marked.ExitCode, 1);
  EXPECT_NE(marked.Err.find("voskel: cannot write the output\n"), std::string::npos) << marked.Err;
}
#endif  // !_WIN32

TEST(Errors, EveryCommandHasHelp) {
  for (const char* command : {"palette", "query", "exec", "table", "form", "calc", "example"}) {
    const RunResult r = RunVoskel({command, "--help"});
    EXPECT_EQ(r.ExitCode, 0) << command;
    EXPECT_EQ(r.Out.rfind(std::string("usage: voskel ") + command, 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("-h, --help"), std::string::npos) << command;
  }
  const RunResult overview = RunVoskel({"--help"});
  EXPECT_EQ(overview.ExitCode, 0);
  EXPECT_NE(overview.Out.find("calc"), std::string::npos);
  EXPECT_NE(overview.Out.find("-V, --version"), std::string::npos);
  EXPECT_EQ(RunVoskel({"-V"}).Out, RunVoskel({"--version"}).Out);
  EXPECT_EQ(RunVoskel({"-V"}).Out.rfind("voskel ", 0), 0u);
  EXPECT_EQ(RunVoskel({}).ExitCode, 2);
  EXPECT_EQ(RunVoskel({"help", "calc"}).Out.rfind("usage: voskel calc", 0), 0u);
}

// The framework's messages are Windows-1251; the terminal gets them in its own codeset, which
// for the C locale means a transliteration in plain ASCII. (On Windows the code page is the user
// locale's, which LC_ALL does not choose.)
TEST(Errors, FrameworkTextIsConvertedToTheTerminalsEncoding) {
#if !defined(_WIN32)
  RunOptions ascii;
  ascii.Env["LC_ALL"] = "C";
  const RunResult c = RunVoskel({"calc", "1", "--precision", "9"}, ascii);
  EXPECT_EQ(c.ExitCode, 2);
  for (unsigned char ch : c.Err) EXPECT_LT(ch, 0x80) << c.Err;
  EXPECT_EQ(c.Err.rfind("voskel: ", 0), 0u);
  EXPECT_EQ(c.Err.back(), '\n');
#endif

  const RunResult utf8 = RunVoskel({"calc", "1", "--precision", "9"});
  EXPECT_EQ(utf8.Err, TerminalText("voskel: --precision: " + kBadPrecision + "\n"));
  const RunResult palette = RunVoskel({"palette"});
  // The package's description is Russian text.
  EXPECT_NE(palette.Out.find(TerminalText("Description  Voskel: \xd1\x82")), std::string::npos)
      << palette.Out;
}

TEST(Errors, APasswordInTheDatabaseNameNeverShows) {
  for (const std::string& name :
       {std::string("postgresql://shop:s3cr%65t-pw@127.0.0.1:1/shop"),
        std::string("host=127.0.0.1 port=1 dbname=shop password='s3cret-pw'"),
        std::string("postgresql://127.0.0.1:1/shop?user=shop&password=s3cret-pw")}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"query", name, "select 1"},
          std::vector<std::string>{"table", name, "INVOICES"},
          std::vector<std::string>{"example", "--create", name},
          std::vector<std::string>{"form", ExamplesDir() + "/Invoices.dfm", "--database", name}}) {
      const RunResult r = RunVoskel(args);
      EXPECT_EQ(r.ExitCode, 1) << name;
      EXPECT_EQ(r.Err.find("s3cr"), std::string::npos) << r.Err;
      EXPECT_EQ(r.Out.find("s3cr"), std::string::npos) << r.Out;
      EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
    }
  }
}

// A form that stores a password in its DatabaseName is written back as the same form with the
// password masked where it stands: every other byte as it is.
TEST(Errors, AFormsPasswordIsMaskedWhenWrittenBack) {
  TempDir dir;
  const std::string longTail = "&application_name=" + std::string(90, 'o');
  const std::pair<std::string, std::string> names[] = {
      {"postgresql://shop:s3cret-pw@127.0.0.1:1/shop", "postgresql://shop:***@127.0.0.1:1/shop"},
      {"host=/nonexistent password=o", "host=/nonexistent password=***"},
      {"host=/x password = 's3cret \\'o' dbname=o", "host=/x password = '***' dbname=o"},
      {"host=/x password=s3cret\\ o dbname=o", "host=/x password=*** dbname=o"},
      {"postgresql:///shop?user=o&pass%77ord=s3cret" + longTail,
       "postgresql:///shop?user=o&pass%77ord=***" + longTail},
  };
  const auto form = [](const std::string& Name) {
    std::string quoted;
    for (char c : Name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return "object Shop: TDecimalQuery\n"
           "  DatabaseName = '" +
           quoted +
           "'\n"
           "  SQL.Strings = (\n"
           "    'select ''o'' as OBJECT, ''s3c'' as S')\n"
           "  object ShopOBJECT: TStringField\n"
           "    FieldName = 'OBJECT'\n"
           "  end\n"
           "end\n";
  };
  for (const auto& [name, masked] : names) {
    WriteFileBytes(dir / "Secret.dfm", form(name));
    WriteFileBytes(dir / "Masked.dfm", form(masked));
    const RunResult secret = RunVoskel({"form", dir / "Secret.dfm", "--write"});
    const RunResult expected = RunVoskel({"form", dir / "Masked.dfm", "--write"});
    EXPECT_EQ(secret.ExitCode, 0) << secret.Err;
    EXPECT_EQ(secret.Out, expected.Out) << name;
    EXPECT_NE(secret.Out.find("***"), std::string::npos) << secret.Out;
    EXPECT_EQ(secret.Out.find("s3cret"), std::string::npos) << secret.Out;
  }
  // A password given with --database changes nothing that is printed.
  const std::string invoices = ExamplesDir() + "/Invoices.dfm";
  EXPECT_EQ(
      RunVoskel({"form", invoices, "--database", "host=/nonexistent password=o", "--write"}).Out,
      RunVoskel({"form", invoices, "--write"}).Out);
}

// A message is masked where the password stands, never where its text happens to appear.
TEST(Errors, APasswordIsMaskedOnlyWhereItStands) {
  TempDir nowhere;
  for (const char* password : {"o", "2", "5432"}) {
    const std::string name = "host=" + nowhere.Path().string() + " port=5432 password=" + password;
    const std::string shown = "host=" + nowhere.Path().string() + " port=5432 password=***";
    const RunResult r = RunVoskel({"query", name, "select 1"});
    if (!VOSKEL_WITH_POSTGRESQL) {  // refused before any connection, in the same masked form
      EXPECT_EQ(r.Err, "voskel: No PostgreSQL engine is available for '" + shown + "'\n");
      continue;
    }
    EXPECT_EQ(r.Err.rfind("voskel: Cannot connect to PostgreSQL (" + shown +
                              "): connection to server on socket \"" + nowhere.Path().string() +
                              "/.s.PGSQL.5432\" failed: No such file or directory",
                          0),
              0u)
        << r.Err;
  }
}

TEST(Errors, ExampleScriptIsPrintedAndRerunsCleanly) {
  const RunResult sql = RunVoskel({"example", "--sql"});
  EXPECT_EQ(sql.ExitCode, 0);
  EXPECT_EQ(sql.Out, ReadFileBytes(ExamplesDir() + "/shop.sql"));
  ShopDatabase db;
  // The tables are there: replaced only when asked for.
  const RunResult refused = RunVoskel({"example", "--create", db.File()});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Err, "voskel: " + db.File() +
                             " already has a table or view named CUSTOMERS; give --force to "
                             "replace the example's tables and lose what they hold\n");
  const RunResult again = RunVoskel({"example", "--create", db.File(), "--force"});
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(again.Out, "created the example shop in " + db.File() + ": 2 tables, 10 rows\n");
}

void ExecSql(const std::string& Database, const std::string& Sql) {
  Dbtables::TQuery q(nullptr);
  q.SetDatabaseName(Database.c_str());
  q.GetSQL()->SetText(Sql.c_str());
  q.ExecSQL();
}

// Notes and warnings go through the same printer as errors.
TEST(Errors, ANoteShowsControlCharactersEscaped) {
  TempDir dir;
  const std::string file = dir / "x\x1b]0;t\a.db";
  ExecSql(file, "create table T (A text)");
  const RunResult r = RunVoskel({"query", file, "select cast(x'ff' as text) as T"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  const std::string shown = dir / "x\\x1b]0;t\\x07.db";
  EXPECT_EQ(r.Err, "voskel: " + shown +
                       " holds text that is not UTF-8 (shown as '?'); if it was written as "
                       "Windows-1251, open it as 'file:" +
                       shown + "?encoding=cp1251'\n");
}

// The script runs as one transaction: failing midway (after it dropped the user's INVOICES, at
// CUSTOMERS, which is a view) it leaves the database as it was.
TEST(Errors, TheExampleFailingMidwayChangesNothing) {
  TempDir dir;
  const std::string file = dir / "mine.db";
  ExecSql(file, "create table INVOICES (MINE integer)");
  ExecSql(file, "insert into INVOICES values (42)");
  ExecSql(file, "create view CUSTOMERS as select MINE from INVOICES");
  const std::string before = ReadFileBytes(file);
  const RunResult r = RunVoskel({"example", "--create", file, "--force"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "voskel: use DROP VIEW to delete view CUSTOMERS\n");
  EXPECT_EQ(RunVoskel({"query", file, "select MINE from CUSTOMERS", "--csv"}).Out,
            "MINE\r\n42\r\n");
  EXPECT_EQ(RunVoskel({"query", file, "select name from sqlite_master order by name", "--csv"}).Out,
            "name\r\nCUSTOMERS\r\nINVOICES\r\n");
}

}  // namespace
}  // namespace e2e
