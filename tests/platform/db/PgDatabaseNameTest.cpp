// The reading of PostgreSQL names against libpq's own: every keyword libpq knows makes a name of
// the server's, every value libpq hides is a secret, and a masked name, read by libpq, holds "***"
// for each secret and every other value unchanged.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "vcl/DBTables.h"

namespace {

using Dbtables::DescribeDatabaseName;
using Dbtables::TDatabaseNameInfo;

using Options = std::map<std::string, std::string>;

// libpq's reading of Name: each keyword given a value, with it; nothing for a name it refuses.
std::unique_ptr<Options> LibpqOptions(const std::string& Name) {
  char* error = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(Name.c_str(), &error);
  PQfreemem(error);
  if (!parsed) return nullptr;
  auto options = std::make_unique<Options>();
  for (const PQconninfoOption* o = parsed; o->keyword; ++o)
    if (o->val) (*options)[o->keyword] = o->val;
  PQconninfoFree(parsed);
  return options;
}

TEST(PgDatabaseName, EveryKeywordOfLibpqIsKnownAndEveryHiddenOneIsASecret) {
  PQconninfoOption* defaults = PQconndefaults();
  ASSERT_NE(defaults, nullptr);
  for (const PQconninfoOption* o = defaults; o->keyword; ++o) {
    const std::string keyword = o->keyword;
    const TDatabaseNameInfo info = DescribeDatabaseName(AnsiString(keyword + " = v"));
    EXPECT_EQ(info.Kind, TDatabaseNameInfo::nkPostgreSql) << keyword;
    if (std::strchr(o->dispchar, '*')) {
      EXPECT_EQ(info.Masked.str(), keyword + " = ***") << keyword;
    }
  }
  PQconninfoFree(defaults);
}

TEST(PgDatabaseName, TheMaskedNameHidesExactlyWhatLibpqTakesForSecrets) {
  const std::string names[] = {
      "host=db1 dbname=shop password=s3cret user=clerk",
      "host=x password = 's3 cr\\'et\\\\' dbname=o",
      "host=x password=s3\\ cr\\'et dbname=o",
      "password= dbname=shop",  // libpq takes "dbname=shop" for the password
      "host=x\tpassword=a\nsslpassword='b c'\vdbname=y",
      "password=a password=b",
      "host=x password=''",
      "password='s3cret'user=clerk",
      "dbname='password=x' user=password",
      "postgresql://clerk:s3%20cr%27et@h:5432/shop?password=x&sslpassword=y&user=u",
      "postgresql://clerk:pa:ss@h/db",
      "postgresql://:pw@h",
      "postgresql://u:pw@/shop?host=/tmp&application_name=a%26b",
      "postgres://h/db?pass%77ord=s3cret&password=%41",
      "postgresql://h/db?dbname=password&user=password",
  };
  for (const std::string& name : names) {
    const std::unique_ptr<Options> given = LibpqOptions(name);
    ASSERT_TRUE(given) << name;
    const std::string masked = DescribeDatabaseName(AnsiString(name)).Masked.str();
    const std::unique_ptr<Options> shown = LibpqOptions(masked);
    ASSERT_TRUE(shown) << masked;
    for (const auto& [keyword, value] : *given) {
      const bool secret = keyword == "password" || keyword == "sslpassword";
      // An empty secret may show as it is or masked: either way nothing is told.
      const std::string& seen = (*shown)[keyword];
      EXPECT_TRUE(secret ? seen == "***" || (value.empty() && seen.empty()) : seen == value)
          << name << " -> " << masked << ": " << keyword << " = " << seen;
    }
    EXPECT_EQ(shown->size(), given->size()) << masked;
  }
}

}  // namespace
