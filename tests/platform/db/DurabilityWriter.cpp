/*
 * Stores payment rows in id order and writes each id to a descriptor only after the call that
 * stores it has returned, so a reader knows which rows were acknowledged before the process ended.
 * PostRows hands over to one of two loops, a Post per row or a transaction per two rows. Both
 * leave through _exit: 0 after 100000 ids, 2 on an exception, 3 on a failed report, 4 if a
 * transaction is still open after COMMIT.
 */
#include "platform/db/DurabilityWriter.h"

#include <unistd.h>

#include <cstdlib>

#include "vcl/DBTables.h"

namespace voskel::test {

namespace {

void Report(int Out, std::int64_t Id) {
  // A partial write counts as a failure too, since it would shift every later id in the stream.
  if (write(Out, &Id, sizeof Id) != sizeof Id) _exit(3);
}

[[noreturn]] void Posts(const std::string& File, std::int64_t First, int Out) {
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
    Report(Out, id);
  }
  _exit(0);
}

[[noreturn]] void Scripts(const std::string& File, std::int64_t First, int Out) {
  TDatabase connection(nullptr);
  connection.SetDatabaseName(File.c_str());
  connection.Open();
  TQuery q(nullptr);
  q.SetDatabaseName(File.c_str());
  const auto run = [&](const char* Sql) {
    q.GetSQL()->SetText(Sql);
    q.ExecSQL();
  };
  for (std::int64_t id = First; id < First + 100000; id += 2) {
    run("BEGIN");
    for (const std::int64_t row : {id, id + 1}) {
      q.GetSQL()->SetText("INSERT INTO PAYMENTS (ID, AMOUNT, NAME) VALUES (:ID, :AMOUNT, :NAME)");
      q.ParamByName("ID")->SetAsLargeInt(row);
      q.ParamByName("AMOUNT")->SetAsCurrency(Currency::FromRaw(AmountRaw(row)));
      q.ParamByName("NAME")->SetAsString(("payment " + std::to_string(row)).c_str());
      q.ExecSQL();
    }
    run("COMMIT");
    // The engine's own state says the script's transaction ended with a commit.
    if (connection.GetTransactionState().Open) _exit(4);
    Report(Out, id);
    Report(Out, id + 1);
  }
  _exit(0);
}

}  // namespace

void PostRows(const std::string& File, std::int64_t First, int Out, WriteKind Kind) {
  try {
    // Scripts does not return, so Posts runs only for the other kind.
    if (Kind == WriteKind::Scripts) Scripts(File, First, Out);
    Posts(File, First, Out);
  } catch (...) {
    _exit(2);
  }
}

}  // namespace voskel::test
