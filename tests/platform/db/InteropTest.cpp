// Texts shared with the engines' own command-line programs, sqlite3 and psql, speaking UTF-8:
// what one side writes the other reads byte for byte, and a character Windows-1251 lacks, which
// the datasets show as '?', survives their edits of other columns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::TempDir;

struct SharedText {
  const char* What;
  std::string Utf8;
  std::string Ansi;  // as the datasets read it
};

const SharedText kTexts[] = {
    {"Russian", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80",
     "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0"},
    {"mixed",
     "Invoice \xe2\x84\x96"
     "5 \xd0\xb4\xd0\xbb\xd1\x8f \xd0\x9e\xd0\x9e\xd0\x9e",
     "Invoice \xb9"
     "5 \xe4\xeb\xff \xce\xce\xce"},
    {"euro", "100 \xe2\x82\xac", "100 \x88"},
    {"no-break space",
     "1\xc2\xa0"
     "000",
     "1\xa0"
     "000"},
    {"emoji", "Paid \xf0\x9f\x98\x80", "Paid ?"},
};

#if defined(_WIN32)
// Windows has no sqlite3 program of its own: the build makes one from the sources the engine is
// compiled from. cmd.exe runs the command, which takes double quotes.
std::string FindProgram(const char* Name) {
#if defined(VOSKEL_SQLITE_SHELL)
  if (std::string(Name) == "sqlite3") return VOSKEL_SQLITE_SHELL;
#endif
  (void)Name;
  return "";
}

std::string Quoted(const std::string& Text) {
  return "\"" + Text + "\"";
}
#else
std::string FindProgram(const char* Name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t colon = dirs.find(':', at);
    const std::string dir = dirs.substr(at, colon == std::string::npos ? colon : colon - at);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + Name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return "";
}

std::string Quoted(const std::string& Text) {
  std::string out = "'";
  for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
#endif

class InteropTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    const bool sqlite = db->Engine() == "SQLite";
    const std::string program = FindProgram(sqlite ? "sqlite3" : "psql");
#if defined(_WIN32)
    if (program.empty())
      GTEST_SKIP() << "no sqlite3.exe: the SQLite sources of scripts/deps win32 hold no shell.c";
#else
    if (program.empty())
      GTEST_SKIP() << (sqlite ? "sqlite3" : "psql") << " is not installed (Debian package "
                   << (sqlite ? "sqlite3" : "postgresql-client") << ")";
#endif
    FCommand = sqlite ? Quoted(program) + " -batch -bail " + Quoted(db->DatabaseName().str())
                      : "PGCLIENTENCODING=UTF8 " + Quoted(program) +
                            " -X -q -A -t -v ON_ERROR_STOP=1 " + Quoted(db->ProgramName());
    db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), N INTEGER)");
  }

  // Runs Sql (UTF-8) through the program; its standard output.
  std::string Program(const std::string& Sql) {
    const std::string file = (FDir.Path() / "input.sql").string();
    std::ofstream(file, std::ios::binary) << Sql << "\n";
    std::string command = FCommand + " < " + Quoted(file) + " 2>&1";
#if defined(_WIN32)
    // cmd.exe /c drops the first and the last quote of a line that starts with one.
    command = "\"" + command + "\"";
#endif
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + FCommand);
    std::string out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    return out;
  }
  std::string ProgramName(int Id) {
    std::string out = Program("SELECT NAME FROM T WHERE ID = " + std::to_string(Id) + ";");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  TempDir FDir;
  std::string FCommand;
};

TEST_P(InteropTest, WhatTheProgramWritesTheDatasetsRead) {
  std::string sql;
  int id = 0;
  for (const SharedText& t : kTexts)
    sql += "INSERT INTO T VALUES (" + std::to_string(++id) + ", '" + t.Utf8 + "', 0);\n";
  Program(sql);
  auto table = OpenTable();
  TField* name = table->FieldByName("NAME");
  for (const SharedText& t : kTexts) {
    ASSERT_FALSE(table->GetEof()) << t.What;
    EXPECT_EQ(name->GetAsString(), t.Ansi) << t.What;
    // An edit of another column leaves the stored text as the program wrote it.
    table->Edit();
    table->FieldByName("N")->SetAsInteger(table->FieldByName("ID")->GetAsInteger());
    table->Post();
    EXPECT_EQ(ProgramName(table->FieldByName("ID")->GetAsInteger()), t.Utf8) << t.What;
    table->Next();
  }
}

TEST_P(InteropTest, WhatTheDatasetsWriteTheProgramReads) {
  auto table = OpenTable();
  int id = 0;
  for (const SharedText& t : kTexts) {
    table->Append();
    table->FieldByName("ID")->SetAsInteger(++id);
    table->FieldByName("NAME")->SetAsString(t.Ansi.c_str());
    table->Post();
    // '?' is all the framework has of the emoji, and '?' is what it writes.
    const std::string expected = t.Ansi.find('?') == std::string::npos ? t.Utf8 : t.Ansi;
    EXPECT_EQ(ProgramName(id), expected) << t.What;
  }
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(InteropTest);

}  // namespace
