// The password of a PostgreSQL database: read from libpq's own sources or the settings file,
// never shown in a message, whatever the form of the DatabaseName and wherever it fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/db/PgTestDatabase.h"
#include "support/ScopedEnv.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::PgOnlyTest;
using voskel::test::PgServer;
using voskel::test::ScopedEnv;
using voskel::test::TempDir;
using voskel::test::WithPgOption;

// The message of the error opening a query on DatabaseName, or "" when it opened.
std::string OpenError(const std::string& DatabaseName, const char* Sql = "SELECT 1 AS one") {
  TQuery q(nullptr);
  q.SetDatabaseName(DatabaseName.c_str());
  q.GetSQL()->SetText(Sql);
  try {
    q.Open();
    return "";
  } catch (const EDatabaseError& e) {
    return e.Message.str();
  }
}

std::string WriteSettings(const TempDir& Dir, const std::string& Text, mode_t Mode) {
  const std::string path = (Dir.Path() / "pg.settings").string();
  std::ofstream(path) << Text;
  chmod(path.c_str(), Mode);
  return path;
}

// Pieces of the passwords below; none may appear in any message.
const char* const kPieces[] = {"s3cr3t", "w0rd", "Q@X", "s3cr3t%20"};

void ExpectNoSecret(const std::string& Message, const std::string& Name) {
  for (const char* piece : kPieces)
    EXPECT_EQ(Message.find(piece), std::string::npos) << Name << " gave: " << Message;
}

TEST(PgPassword, NoFormOfANameShowsItsPasswordInAnError) {
  // No server listens in the directory named, so every name fails; some are malformed.
  TempDir nowhere;
  const std::string dir = nowhere.Path().string();
  const std::string names[] = {
      "postgresql://clerk:s3cr3t%20w0rd%27Q%40X@/shop?host=" + dir,
      "postgresql://clerk:s3cr3t@w0rd@localhost/shop",  // an '@' not encoded
      "postgresql://clerk:s3cr3t/w0rd@localhost/shop",  // a '/' not encoded
      "postgresql:///shop?host=" + dir + "&password=s3cr3t%20w0rd%27Q%40X",
      "postgresql:///shop?host=" + dir + "&password=s3cr3t%zzw0rd",  // bad percent code
      "postgresql://clerk:s3cr3t%zzw0rd@/shop?host=" + dir,
      "host=" + dir + " dbname=shop password='s3cr3t w0rd\\'Q@X'",
      "host=" + dir + " dbname=shop password=s3cr3t w0rd",   // unquoted blank
      "host=" + dir + " dbname=shop password='s3cr3t w0rd",  // unterminated
      "host=" + dir + " password = s3cr3t w0rd=Q@X",
  };
  for (const std::string& name : names) {
    const std::string message = OpenError(name);
    ASSERT_FALSE(message.empty()) << name;
    EXPECT_NE(message.find("PostgreSQL"), std::string::npos) << message;
    ExpectNoSecret(message, name);
  }
  // The server it tried is named, so the user knows which one failed.
  EXPECT_NE(OpenError(names[0]).find(dir), std::string::npos);
  // A password is masked where it could stand, never inside the other words of a message.
  for (const char* password : {"o", "2"}) {
    const std::string message = OpenError("host=" + dir + " port=5432 password=" + password);
    EXPECT_NE(message.find("Cannot connect to PostgreSQL (host=" + dir +
                           " port=5432 password=***): connection"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(dir + "/.s.PGSQL.5432\""), std::string::npos) << message;
  }
}

TEST_F(PgOnlyTest, SettingsFileFillsWhatTheNameLeavesOpen) {
  TempDir dir;
  const std::string base = db->DatabaseName().str();
  const auto appName = [&](const std::string& name) {
    TQuery q(nullptr);
    q.SetDatabaseName(name.c_str());
    q.GetSQL()->SetText("SELECT current_setting('application_name') AS a");
    q.Open();
    return q.FieldByName("a")->GetAsString().str();
  };
  {
    ScopedEnv env("VOSKEL_PG_SETTINGS",
                  WriteSettings(dir, "# shop\n\n application_name = from file  \n", 0600));
    EXPECT_EQ(appName(base), "from file");
    EXPECT_EQ(appName(WithPgOption(base, "application_name", "from name")), "from name");
  }
  struct Case {
    const char* text;
    mode_t mode;
    const char* contains;
  };
  const Case cases[] = {
      {"password = s3cr3t w0rd\n", 0644, "chmod 600"},
      {"application_name = x\ns3cr3t w0rd\n", 0600, "Line 2 of the PostgreSQL settings file"},
      {"s3cr3t = w0rd\n", 0600, "names no libpq connection keyword"},
  };
  for (const Case& c : cases) {
    ScopedEnv env("VOSKEL_PG_SETTINGS", WriteSettings(dir, c.text, c.mode));
    const std::string message = OpenError(WithPgOption(base, "application_name", c.contains));
    EXPECT_NE(message.find(c.contains), std::string::npos) << message;
    ExpectNoSecret(message, c.text);
  }
  ScopedEnv env("VOSKEL_PG_SETTINGS", (dir.Path() / "missing").string());
  EXPECT_NE(OpenError(WithPgOption(base, "application_name", "m")).find("missing"),
            std::string::npos);
}

TEST(PgPassword, APasswordFromEachSourceLogsIn) {
  if (voskel::test::PgServerName().empty())
    GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
  const std::string password = "s3cr3t w0rd'Q@X";
  PgServer server(password);
  const std::string uri = server.Uri();
  TempDir dir;
  // Without one, and with a wrong one: refused, and the wrong one is not shown.
  EXPECT_NE(OpenError(uri).find("no password supplied"), std::string::npos);
  {
    ScopedEnv env("PGPASSWORD", "s3cr3t-w0rd-wrong");
    const std::string message = OpenError(uri);
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    ExpectNoSecret(message, "PGPASSWORD");
  }
  {
    ScopedEnv env("PGPASSWORD", password);
    EXPECT_EQ(OpenError(WithPgOption(uri, "application_name", "env")), "");
  }
  {
    const std::string pgpass = (dir.Path() / "pgpass").string();
    std::ofstream(pgpass) << "*:*:*:voskel:s3cr3t w0rd'Q@X\n";
    chmod(pgpass.c_str(), 0600);
    ScopedEnv env("PGPASSFILE", pgpass);
    EXPECT_EQ(OpenError(WithPgOption(uri, "application_name", "pgpass")), "");
  }
  {
    ScopedEnv env("VOSKEL_PG_SETTINGS", WriteSettings(dir, "password = s3cr3t w0rd'Q@X\n", 0600));
    EXPECT_EQ(OpenError(WithPgOption(uri, "application_name", "file")), "");
  }
  {
    // A service file entry, named by a keyword string whose first keyword is not the usual.
    const std::string services = (dir.Path() / "services").string();
    std::ofstream(services) << "[shop]\nhost=" << server.Directory().string()
                            << "\ndbname=voskel_test\nuser=voskel\npassword=" << password << "\n";
    ScopedEnv env("PGSERVICEFILE", services);
    EXPECT_EQ(OpenError("keepalives=1 service=shop", "SELECT current_database() AS one"), "");
  }
  // In the name itself (discouraged, but it works and stays out of messages).
  const std::string inName = WithPgOption(uri, "password", password);
  EXPECT_EQ(OpenError(inName), "");
  const std::string message = OpenError(inName, "SELECT * FROM nowhere");
  EXPECT_NE(message.find("nowhere"), std::string::npos);
  ExpectNoSecret(message, inName);
}

}  // namespace
