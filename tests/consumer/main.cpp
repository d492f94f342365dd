// An application built against the installed package: the README's example, kept compiling and
// checked by CI.
#include <voskel/Allocate.h>
#include <voskel/DecimalQuery.h>

#include <cstdio>
#include <iostream>
#include <vector>

namespace {

void Exec(const char* db, const char* sql) {
  TQuery q(nullptr);
  q.SetDatabaseName(db);
  q.GetSQL()->SetText(sql);
  q.ExecSQL();
}

}  // namespace

int main(int argc, char** argv) {
  const char* db = argc > 1 ? argv[1] : "consumer.db";
  std::remove(db);
  Exec(db, "create table INVOICES (ID integer primary key, AMOUNT decimal(12,4))");
  Exec(db, "insert into INVOICES (AMOUNT) values (1.2350), (-1.2350), (2.4999)");

  TDecimalQuery q(nullptr);  // every BCD column gets a TDecimalField at precision 2
  q.SetDatabaseName(db);
  q.GetSQL()->SetText("select AMOUNT from INVOICES order by ID");
  q.Open();
  auto* amount = static_cast<TDecimalField*>(q.FieldByName("AMOUNT"));
  Decimal total(0, 2);
  for (; !q.GetEof(); q.Next()) total += amount->GetAsDecimal();  // 1.24 - 1.24 + 2.50
  std::cout << "total " << total << " at precision " << total.GetPrecision() << "\n";
  const std::vector<Decimal> shares = Split(total, 3);  // 0.84 0.83 0.83: the odd cent first
  std::cout << "shares " << shares[0] << " " << shares[1] << " " << shares[2] << "\n";
  return AnsiString(total) == "2.5" && AnsiString(shares[0]) == "0.84" ? 0 : 1;
}
