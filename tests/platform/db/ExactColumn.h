// Reading a query's numbers exactly through a dataset, for tests that compare them with exact
// models: a BCD value as its exact text, normalized, so that "12.50" from PostgreSQL and "12.5"
// from SQLite compare equal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Bde.h"
#include "vcl/DBTables.h"

namespace voskel::test {

// "12.50" and "12.5" alike: trailing zeros of the fraction and a bare point dropped.
inline std::string NormalNumber(std::string Text) {
  if (Text.find('.') != std::string::npos) {
    while (Text.back() == '0') Text.pop_back();
    if (Text.back() == '.') Text.pop_back();
  }
  return Text == "-0" ? "0" : Text;
}

// Raw (in units of 10^-Places) as text at Places places, normalized.
inline std::string ScaledText(std::int64_t Raw, int Places) {
  const bool negative = Raw < 0;
  std::string digits = std::to_string(negative ? -Raw : Raw);
  if (Places > 0) {
    if (static_cast<int>(digits.size()) <= Places)
      digits.insert(0, static_cast<std::size_t>(Places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(Places), 1, '.');
  }
  return NormalNumber((negative ? "-" : "") + digits);
}

// Column Index of every row of Sql through a TQuery: a BCD value's exact text, normalized, the
// text of any other value, "NULL"; or a single "error: " and the message.
inline std::vector<std::string> ExactColumn(const System::AnsiString& DatabaseName,
                                            const std::string& Sql, int Index = 0) {
  std::vector<std::string> out;
  try {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(DatabaseName);
    q.GetSQL()->SetText(Sql.c_str());
    q.Open();
    for (; !q.GetEof(); q.Next()) {
      Db::TField* f = q.GetFields()->GetField(Index);
      if (f->IsNull()) {
        out.push_back("NULL");
      } else if (f->GetDataType() == Db::ftBCD) {
        Bde::FMTBcd bcd;
        f->GetData(&bcd);
        out.push_back(NormalNumber(Bde::FMTBCDToText(bcd).str()));
      } else {
        out.push_back(f->GetAsString().str());
      }
    }
  } catch (const System::Exception& e) {
    out = {"error: " + std::string(e.Message.str())};
  }
  return out;
}

}  // namespace voskel::test
