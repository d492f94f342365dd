// A build without the PostgreSQL engine: a PostgreSQL database name is refused with a clear
// error, and the suites that need a server say why they do not run.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vcl/DBTables.h"

namespace {

TEST(NoPostgreSql, DatabaseNamesOfTheServerAreRefused) {
  // Each in the masked form, whichever keyword starts it.
  const std::pair<const char*, const char*> names[] = {
      {"postgresql://localhost/shop", "postgresql://localhost/shop"},
      {"postgres://u:secret@host/db", "postgres://u:***@host/db"},
      {"host=localhost dbname=x", "host=localhost dbname=x"},
      {"keepalives=1 service=shop password='se cret'", "keepalives=1 service=shop password='***'"},
  };
  for (const auto& [name, shown] : names) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(name);
    q.GetSQL()->SetText("select 1");
    try {
      q.Open();
      ADD_FAILURE() << name << " opened";
    } catch (const EDatabaseError& e) {
      const std::string message = e.Message.c_str();
      EXPECT_NE(message.find("No PostgreSQL engine is available for '" + std::string(shown) + "'"),
                std::string::npos)
          << message;
      EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
  }
}

TEST(NoPostgreSql, ServerSuites) {
  GTEST_SKIP() << "No PostgreSQL engine is available";
}

}  // namespace
