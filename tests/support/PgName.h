// The PostgreSQL servers the suites and benchmarks are pointed at, and names built on them.
#pragma once

#include <string>

namespace voskel::test {

// The server named by VOSKEL_PG_URI (a "postgresql://" URI or a libpq keyword string;
// scripts/pg-server prints one), or empty when there is none.
std::string PgServerName();

// The connection pooler in front of it named by VOSKEL_PG_POOLER_URI, or empty.
std::string PgPoolerName();

// Name with a libpq option added, in the form the name is written in.
std::string WithPgOption(const std::string& Name, const std::string& Keyword,
                         const std::string& Value);

}  // namespace voskel::test
