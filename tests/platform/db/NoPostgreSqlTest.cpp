// A build without the PostgreSQL engine: a PostgreSQL database name is refused with a clear
// error, and the suites that need a server say why they do not run.
#include <gtest/gtest.h>

#include <string>

#include "vcl/DBTables.h"

namespace {

TEST(NoPostgreSql, DatabaseNamesOfTheServerAreRefused) {
  for (const char* name :
       {"postgresql://localhost/shop", "postgres://u:secret@host/db", "host=localhost dbname=x"}) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(name);
    q.GetSQL()->SetText("select 1");
    try {
      q.Open();
      ADD_FAILURE() << name << " opened";
    } catch (const EDatabaseError& e) {
      const std::string message = e.Message.c_str();
      EXPECT_NE(message.find("No PostgreSQL engine is available"), std::string::npos) << message;
      EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
  }
}

TEST(NoPostgreSql, ServerSuites) {
  GTEST_SKIP() << "No PostgreSQL engine is available";
}

}  // namespace
