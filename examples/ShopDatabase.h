// Creating the example shop from examples/shop.sql, for the example programs: each statement of
// the script (they end with ';' at the end of a line) runs through a TQuery.
#pragma once

#include <vcl/DBTables.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

inline void CreateShopDatabase(const std::string& Database, const std::string& Script) {
  std::ifstream in(Script);
  if (!in) throw std::runtime_error("cannot read " + Script);
  std::string line, statement;
  while (std::getline(in, line)) {
    if (line.rfind("--", 0) == 0) continue;
    statement += line + "\n";
    if (!line.empty() && line.back() == ';') {
      Dbtables::TQuery q(nullptr);
      q.SetDatabaseName(Database.c_str());
      q.GetSQL()->SetText(statement.c_str());
      q.ExecSQL();
      statement.clear();
    }
  }
}
