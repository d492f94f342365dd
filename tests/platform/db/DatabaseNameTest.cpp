// How a DatabaseName is read: its kind, the file an SQLite name opens, and the one masked form
// every message shows, with each secret's value replaced by "***" and every other byte kept.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vcl/DBTables.h"

namespace {

using Dbtables::DescribeDatabaseName;
using Dbtables::TDatabaseNameInfo;

TEST(DatabaseName, EachFormIsReadAndMaskedWhereItsSecretsStand) {
  const struct {
    std::string Name;
    TDatabaseNameInfo::TKind Kind;
    std::string Masked;
  } cases[] = {
      {"host=db1 dbname=shop password=s3cret user=clerk", TDatabaseNameInfo::nkPostgreSql,
       "host=db1 dbname=shop password=*** user=clerk"},
      {"host=/x password = 's3cret \\'o' dbname=o", TDatabaseNameInfo::nkPostgreSql,
       "host=/x password = '***' dbname=o"},
      {"host=/x password=s3cret\\ o dbname=o", TDatabaseNameInfo::nkPostgreSql,
       "host=/x password=*** dbname=o"},
      {"password='a b\\\\' host=x", TDatabaseNameInfo::nkPostgreSql, "password='***' host=x"},
      {"host=x\tpassword=\"q\"\ndbname=y", TDatabaseNameInfo::nkPostgreSql,
       "host=x\tpassword=***\ndbname=y"},
      // unterminated: hidden to the end
      {"host=x password='s3cret w0rd", TDatabaseNameInfo::nkPostgreSql, "host=x password='***"},
      {"sslpassword=k3y sslkey=/k/client.key passfile=/k/pgpass", TDatabaseNameInfo::nkPostgreSql,
       "sslpassword=*** sslkey=/k/client.key passfile=/k/pgpass"},
      {"HOST = x PassWord=y", TDatabaseNameInfo::nkPostgreSql, "HOST = x PassWord=***"},
      {"host=x password=''", TDatabaseNameInfo::nkPostgreSql, "host=x password=''"},
      {"host=x", TDatabaseNameInfo::nkPostgreSql, "host=x"},
      {"postgresql://user:pw@host/db?password=x", TDatabaseNameInfo::nkPostgreSql,
       "postgresql://user:***@host/db?password=***"},
      {"postgresql://u:p%40ss:w%20d@h:5432/db?sslmode=require", TDatabaseNameInfo::nkPostgreSql,
       "postgresql://u:***@h:5432/db?sslmode=require"},
      {"postgres:///shop?host=/run&pass%77ord=s3cret&user=o", TDatabaseNameInfo::nkPostgreSql,
       "postgres:///shop?host=/run&pass%77ord=***&user=o"},
      {"  POSTGRESQL://:pw@h?sslpassword=k", TDatabaseNameInfo::nkPostgreSql,
       "  POSTGRESQL://:***@h?sslpassword=***"},
      {"postgresql://clerk@h/db", TDatabaseNameInfo::nkPostgreSql, "postgresql://clerk@h/db"},
      // SQLite has no secrets, whatever its file is called
      {"/data/password=s3cret.db", TDatabaseNameInfo::nkSqliteFile, "/data/password=s3cret.db"},
      {"password.db", TDatabaseNameInfo::nkSqliteFile, "password.db"},
      {"file:password.db?password=x", TDatabaseNameInfo::nkSqliteFile,
       "file:password.db?password=x"},
      {":memory:", TDatabaseNameInfo::nkSqliteMemory, ":memory:"},
  };
  for (const auto& c : cases) {
    const TDatabaseNameInfo info = DescribeDatabaseName(AnsiString(c.Name));
    EXPECT_EQ(info.Kind, c.Kind) << c.Name;
    EXPECT_EQ(info.Masked.str(), c.Masked) << c.Name;
    EXPECT_EQ(info.Secrets.empty(), c.Masked == c.Name) << c.Name;
  }
}

TEST(DatabaseName, SecretsAreFoundByWhereTheyStand) {
  const std::string name = "postgresql://u:pw@h/db?user=pw&password=pw";
  const std::vector<std::pair<std::size_t, std::size_t>> spans = {{15, 2}, {40, 2}};
  EXPECT_EQ(DescribeDatabaseName(AnsiString(name)).Secrets, spans);
}

TEST(DatabaseName, AnSqliteNameOpensItsFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"shop.db", "shop.db"},
      {"dir/host=x.db", "dir/host=x.db"},
      {":memory:", ":memory:"},
      {"file:shop.db?encoding=cp1251", "shop.db"},
      {"file:///tmp/a%20b.db?mode=ro#x", "/tmp/a b.db"},
      {"file://localhost/tmp/x.db", "/tmp/x.db"},
      {"file:100%.db", "100%.db"},
      {"host=x dbname=y", ""},
  };
  for (const auto& [name, file] : cases)
    EXPECT_EQ(DescribeDatabaseName(name).File.str(), file) << name;
}

// A message that names a PostgreSQL name in a build without the engine shows the masked form,
// and so does the one of an SQLite file, named as it is.
TEST(DatabaseName, ErrorsShowTheMaskedForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://u:s3cret@127.0.0.1:1/db?connect_timeout=1",
       "postgresql://u:***@127.0.0.1:1/db"},
      {"/nonexistent/password/x.db", "/nonexistent/password/x.db"},
  };
  for (const auto& [name, shown] : cases) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(AnsiString(name));
    q.GetSQL()->SetText("SELECT 1");
    try {
      q.Open();
      ADD_FAILURE() << name << " opened";
    } catch (const EDatabaseError& e) {
      const std::string message = e.Message.str();
      EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
      EXPECT_NE(message.find(shown), std::string::npos) << message;
    }
  }
}

}  // namespace
