#include "platform/db/DurabilityWriter.h"

#include <unistd.h>

#include <cstdlib>

#include "vcl/DBTables.h"

namespace voskel::test {

void PostRows(const std::string& File, std::int64_t First, int Out) {
  try {
    TTable t(nullptr);
    t.SetDatabaseName(File.c_str());
    t.SetTableName("PAYMENTS");
    t.Open();
    for (std::int64_t id = First; id < First + 100000; ++id) {
      t.Append();
      t.FieldByName("ID")->SetAsInteger(static_cast<int>(id));
      t.FieldByName("AMOUNT")->SetAsCurrency(Currency::FromRaw(AmountRaw(id)));
      t.FieldByName("NAME")->SetAsString(("payment " + std::to_string(id)).c_str());
      t.Post();
      if (write(Out, &id, sizeof id) != sizeof id) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

}  // namespace voskel::test
