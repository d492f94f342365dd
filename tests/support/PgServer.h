// A PostgreSQL server of a test's or benchmark's own, made with scripts/pg-server in a scratch
// folder (the server's socket and data live there), stopped and removed at the end.
#pragma once

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace voskel::test {

class PgServer {
 public:
  // With a Password the user voskel must give it; otherwise connections are trusted.
  explicit PgServer(const std::string& Password = "");
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // The URI of the database voskel_test.
  const std::string& Uri() const { return FUri; }
  // The server's folder, as scripts/pg-pooler takes it.
  const std::filesystem::path& Directory() const { return FDir.Path(); }
  // Starts it again after Kill.
  void Start();
  // Stops the server at once, as a crash would: the next start recovers from the WAL.
  void Kill();

 private:
  std::string Run(const char* Command);

  TempDir FDir{"voskel-pg-"};
  std::string FPassword;
  std::string FUri;
};

}  // namespace voskel::test
