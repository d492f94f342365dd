// TDatabase: an application's own connection, for transactions over several statements; and
// splitting scripts into statements.
#include "engine/Engine.h"
#include "vcl/DBTables.h"

namespace Dbtables {

// Keeps one engine connection per TDatabase, opened on demand, and runs transactions over it; the
// script functions further down hand on the engine's split statements as AnsiString. Open fills
// this holder, GetConnected tests it, and Close empties it after a rollback. FInTransaction
// follows only transactions begun with StartTransaction, while GetTransactionState asks the
// engine, so the two can differ after a statement has run its own BEGIN.
struct TDatabase::TConnectionHolder {
  std::shared_ptr<Engine::TConnection> Connection;
};

VCL_IMPLEMENT_CLASS(TDatabase, Classes::TComponent) {
  d.Property("DatabaseName", &TDatabase::FDatabaseName, &TDatabase::SetDatabaseName);
}

TDatabase::TDatabase(Classes::TComponent* AOwner)
    : Classes::TComponent(AOwner), FConnection(std::make_unique<TConnectionHolder>()) {}

TDatabase::~TDatabase() {
  Close();
}

void TDatabase::SetDatabaseName(const AnsiString& Value) {
  if (Value == FDatabaseName) return;
  if (GetConnected()) Db::DatabaseError("Cannot change DatabaseName of a connected database", this);
  FDatabaseName = Value;
}

bool TDatabase::GetConnected() const noexcept {
  return FConnection->Connection != nullptr;
}

void TDatabase::Open() {
  if (GetConnected()) return;
  try {
    FConnection->Connection = Engine::Connect(FDatabaseName);
  } catch (const Db::EDatabaseError& e) {
    Db::DatabaseError(e, this);
  }
}

void TDatabase::Close() noexcept {
  // Comes before the release because reset drops only this holder's share: another owner of the
  // connection would otherwise keep it with the transaction still open.
  Rollback();
  FConnection->Connection.reset();
}

void TDatabase::StartTransaction() {
  if (FInTransaction) Db::DatabaseError("A transaction is already open", this);
  // A closed database is connected here on demand. The flag is set last, so a failure to connect
  // or to begin leaves no transaction marked as open.
  Open();
  FConnection->Connection->StartTransaction();
  FInTransaction = true;
}

void TDatabase::Commit() {
  if (!FInTransaction) Db::DatabaseError("No transaction is open", this);
  try {
    FConnection->Connection->Commit();
  } catch (...) {
    // Ends the failed transaction and clears the flag, so StartTransaction works again once the
    // caller has handled the error.
    Rollback();
    throw;
  }
  FInTransaction = false;
}

void TDatabase::Rollback() noexcept {
  FInTransaction = false;
  // Also a transaction a statement began (a script's BEGIN); the engine knows whether one is open.
  if (GetConnected()) FConnection->Connection->Rollback();
}

TDatabase::TTransactionState TDatabase::GetTransactionState() const noexcept {
  if (!GetConnected()) return {};
  const Engine::TTransactionState s = FConnection->Connection->TransactionState();
  return {s.Open, s.Commits, s.Rollbacks};
}

std::vector<TSqlStatement> SplitSqlScript(const AnsiString& DatabaseName,
                                          const AnsiString& Script) {
  std::vector<TSqlStatement> statements;
  for (Engine::TScriptStatement& s : Engine::SplitScript(DatabaseName.str(), Script.str()))
    statements.push_back({AnsiString(std::move(s.Text)), s.Line});
  return statements;
}

struct TSqlScriptReader::TState {
  Engine::TScriptSplitter Splitter;
  Engine::TScriptStatement Statement;
};

TSqlScriptReader::TSqlScriptReader(const AnsiString& DatabaseName, const AnsiString& Script)
    : FState(new TState{Engine::TScriptSplitter(DatabaseName.str(), Script.str()), {}}) {}

TSqlScriptReader::~TSqlScriptReader() = default;

// Splits one statement per call, where SplitSqlScript collects them all first. At the end of the
// script Statement keeps its former contents, so callers must test the result.
bool TSqlScriptReader::Next(TSqlStatement& Statement) {
  if (!FState->Splitter.Next(FState->Statement)) return false;
  Statement.Text = AnsiString(FState->Statement.Text);
  Statement.Line = FState->Statement.Line;
  return true;
}

}  // namespace Dbtables
