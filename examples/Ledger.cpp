// A ledger: reads the invoices of the example shop with TDecimalQuery and totals them exactly,
// each amount as the field hands it out (rounded half away from zero to 2 places).
//   example_Ledger DATABASE [SCRIPT]   with SCRIPT (examples/shop.sql), the shop is made first
#include <voskel/DecimalQuery.h>

#include <cstdio>
#include <iomanip>
#include <iostream>

#include "ShopDatabase.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: example_Ledger DATABASE [SCRIPT]\n";
    return 2;
  }
  try {
    if (argc > 2) CreateShopDatabase(argv[1], argv[2]);
    TDecimalQuery q(nullptr);  // every BCD column gets a TDecimalField, precision 2
    q.SetDatabaseName(argv[1]);
    q.GetSQL()->SetText(
        "select I.ID, C.NAME, I.AMOUNT from INVOICES I join CUSTOMERS C on C.ID = I.CUSTOMER_ID "
        "order by I.ID");
    q.Open();
    auto* amount = static_cast<TDecimalField*>(q.FieldByName("AMOUNT"));
    Decimal total(0, 2);
    double floating = 0;  // the same sum in binary floating point, for comparison
    for (; !q.GetEof(); q.Next()) {
      if (amount->IsNull()) continue;
      const Decimal value = amount->GetAsDecimal();
      total += value;
      floating += static_cast<double>(value);
      std::cout << std::left << std::setw(20) << q.FieldByName("NAME")->GetAsString().c_str()
                << std::right << std::setw(10) << value.ToString().c_str() << "\n";
    }
    std::cout << std::left << std::setw(20) << "total" << std::right << std::setw(10)
              << total.ToString().c_str() << "\n";
    std::printf("as doubles: %.17g\n", floating);
  } catch (const Exception& e) {
    std::cerr << "example_Ledger: " << e.what() << "\n";
    return 1;
  }
}
