// The server's life through scripts/pg-server.
#include "support/PgServer.h"

#include "support/Scripts.h"

namespace voskel::test {

PgServer::PgServer(const std::string& Password) : FPassword(Password) {
  Start();
}

PgServer::~PgServer() {
  // An exception leaving a destructor would end the program. The folder is removed by FDir only
  // after this body, so the server is stopped while its files still exist.
  try {
    Run("stop");
  } catch (...) {
  }
}

void PgServer::Start() {
  FUri = Run("start");
}

void PgServer::Kill() {
  Run("kill");
}

std::string PgServer::Run(const char* Command) {
  return RunScript("pg-server", {Command, FDir.Path().string()},
                   {{"PG_SERVER_PASSWORD", FPassword}});
}

}  // namespace voskel::test
