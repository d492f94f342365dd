// The exec command: an application running statements that change data or schema with
// TDecimalQuery's ExecSQL, one after another as the engine splits the script, optionally in one
// TDatabase transaction.
#include "ExecCommand.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "Encoding.h"
#include "Interrupts.h"
#include "QueryParameters.h"
#include "SqlErrorPlace.h"
#include "SqlSource.h"
#include "Stopwatch.h"
#include "voskel/DecimalQuery.h"

namespace cli {

const CommandSyntax& ExecSyntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "exec",
        CommandSummary("exec"),
        {"DATABASE", "SQL"},
        false,
        {{"param", OptionKind::Repeated, "NAME[:TYPE]=VALUE", "bind the parameter :NAME"},
         SqlFileOption(),
         {"transaction", OptionKind::Flag, "",
          "run every statement in one transaction: all of them or none"},
         {"timing", OptionKind::Flag, "",
          "at the end, 'voskel: time: N.NNN ms' on stderr: the time from opening\n"
          "the database to the last statement's end"}},
        "SQL is one statement or a script of several. They are split where the database\n"
        "ends a statement (SQLite: at a ';' that completes it, so a trigger's body stays\n"
        "whole; PostgreSQL: outside quotes, E'' texts, $$ bodies and comments) and run in\n"
        "order through ExecSQL. The first that fails stops the script; the error names it\n"
        "and its line. Without --transaction the statements before it stay done; with it\n"
        "nothing is changed. Prints the number of rows the statements changed that are\n"
        "stored. The script's own BEGIN, COMMIT, ROLLBACK and SAVEPOINT are followed as the\n"
        "database reports its transaction after each statement: a transaction the script\n"
        "leaves open is rolled back and reported (exit 1), and with --transaction a\n"
        "statement that ends the transaction stops the script there and says what was\n"
        "stored. Ctrl-C or SIGTERM cancels the running statement and rolls back (exit\n"
        "130 or 143); a statement the database finished first stays done.\n"
        "SQL that starts with '--' or '/*' is SQL; - reads it from standard input.\n"
        "--param binds :NAME in every statement that has it, typed as query reads it. An\n"
        "SQLite file must exist.\n"
        "\n"
        "  voskel exec shop.db 'update INVOICES set NOTE = :N where ID = 4' --param N=paid\n"
        "  voskel exec shop.db -f changes.sql --transaction\n",
        true,
        "file"};
    return s;
  }();
  return syntax;
}

namespace {

std::string Rows(std::int64_t Count) {
  return std::to_string(Count) + (Count == 1 ? " row" : " rows");
}

std::string Statements(std::size_t Count) {
  return std::to_string(Count) + (Count == 1 ? " statement" : " statements");
}

// "the 2 statements before it stay done", "the 1 statement before that stays done".
std::string StayDone(std::size_t Count, const char* Before) {
  return "the " + Statements(Count) + " before " + Before + (Count == 1 ? " stays" : " stay") +
         " done";
}

// "the SQL" when it is one statement, else "statement 2 (line 5)".
std::string StatementName(std::size_t Count, std::size_t Index, int Line) {
  return Count == 1
             ? std::string("the SQL")
             : "statement " + std::to_string(Index + 1) + " (line " + std::to_string(Line) + ")";
}

// Runs the statements one after another on one connection, following the engine's own account
// of its transaction after each, so that what is reported stored is what the file holds.
class ScriptRun {
 public:
  // Script holds Count statements.
  ScriptRun(const AnsiString& Script, std::size_t Count, QueryParameters& Parameters,
            TDecimalQuery& Query, TDatabase& Connection, bool Transaction)
      : FScript(Script),
        FCount(Count),
        FParameters(Parameters),
        FQuery(Query),
        FConnection(Connection),
        FTransaction(Transaction) {}

  // The rows the statements changed that are stored.
  std::int64_t Run() {
    if (FTransaction) FConnection.StartTransaction();
    TSqlScriptReader reader(FConnection.GetDatabaseName(), FScript);
    for (std::size_t i = 0; i < FCount && reader.Next(FCurrent); ++i) {
      if (InterruptSignal()) Fail(i, std::string(InterruptText()) + " before " + Where(i) + " ran");
      const TDatabase::TTransactionState before = FConnection.GetTransactionState();
      std::int64_t rows = 0;
      try {
        FQuery.GetSQL()->SetText(FCurrent.Text);
        FParameters.BindTo(FQuery, Where(i));
        FQuery.ExecSQL();
        rows = std::max(0, FQuery.GetRowsAffected());
      } catch (const Sysutils::Exception& e) {
        const std::string reason = ToTerminal(e.Message);
        Fail(i,
             InterruptSignal()
                 ? std::string(InterruptText()) + " during " + Where(i) + ": " + reason
                 : (FCount > 1 ? Where(i) + " failed: " : "") + reason,
             ErrorPlaceLines(e, FQuery.GetSQL()->GetText(), FCurrent.Line));
      }
      Followed(i, before, FConnection.GetTransactionState(), rows);
    }
    if (FTransaction) {
      // An interrupt that came once every statement had run still stops the commit.
      if (InterruptSignal()) Fail(FCount, std::string(InterruptText()) + " before the commit");
      FConnection.Commit();
      return FPending;
    }
    if (FOpenedAt != kNone) {
      FConnection.Rollback();
      std::string message =
          FCount == 1 ? "the SQL opens a transaction and does not end it; it was "
                        "rolled back, nothing was changed"
                      : "the script ends inside the transaction that " + FOpenedWhere +
                            " began, without a COMMIT; it was rolled back, so the " +
                            Statements(FCount - FOpenedAt) + " from there on changed nothing";
      if (FOpenedAt > 0) message += "; " + StayDone(FOpenedAt, "that");
      throw Failure(message);
    }
    return FStored;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The current statement, or past the last the commit.
  std::string Where(std::size_t Index) const {
    if (Index >= FCount) return "the commit";
    return StatementName(FCount, Index, FCurrent.Line);
  }

  // What statement Index did to the transaction, from the engine's state before and after it.
  void Followed(std::size_t Index, const TDatabase::TTransactionState& Before,
                const TDatabase::TTransactionState& After, std::int64_t Changed) {
    const bool committed = After.Commits != Before.Commits;
    const bool rolledBack = After.Rollbacks != Before.Rollbacks;
    if (FTransaction) {
      if (!committed && !rolledBack && After.Open) {
        FPending += Changed;
        return;
      }
      // It ended the transaction --transaction began: all or nothing no longer holds for the
      // statements after it, so none of them runs.
      FConnection.Rollback();
      std::string message =
          "--transaction runs the statements in one transaction, but " + Where(Index) + " ended it";
      if (committed && !rolledBack)
        message += " with a commit: the " + Statements(Index + 1) + " up to it " +
                   (Index == 0 ? "is" : "are") + " stored (" + Rows(FPending + Changed) +
                   " changed)";
      else
        message += rolledBack ? " with a rollback: nothing was changed"
                              : ": what it changed is not stored";
      const std::size_t rest = FCount - Index - 1;
      if (rest > 0) message += "; the " + Statements(rest) + " after it did not run";
      throw Failure(message);
    }
    if (!Before.Open) {
      if (After.Open) {
        Opened(Index);
        FPending = Changed;
      } else {
        FStored += Changed;
      }
      return;
    }
    if (rolledBack || (!committed && !After.Open)) {
      FPending = 0;
    } else if (committed) {
      FStored += FPending + Changed;
      FPending = 0;
    } else {
      FPending += Changed;
    }
    if (!After.Open)
      FOpenedAt = kNone;
    else if (committed || rolledBack)
      Opened(Index);  // AND CHAIN: a new transaction begins with it
  }

  void Opened(std::size_t Index) {
    FOpenedAt = Index;
    FOpenedWhere = Where(Index);
  }

  // Statement Index failed (or, past the last, the commit): what is open is rolled back, and
  // the message says what stays.
  // Details (where the engine placed the error) follow the message.
  [[noreturn]] void Fail(std::size_t Index, std::string Message,
                         const std::string& Details = std::string()) {
    const bool openedByScript = !FTransaction && FOpenedAt != kNone;
    FConnection.Rollback();
    if (FTransaction) {
      Message += FCount > 1 ? "; the transaction was rolled back, nothing was changed"
                            : "; the transaction was rolled back";
    } else if (openedByScript) {
      Message += "; the transaction that " + FOpenedWhere + " began was rolled back";
      if (FOpenedAt > 0) Message += "; " + StayDone(FOpenedAt, "that");
    } else if (Index > 0) {
      Message += "; " + StayDone(Index, "it");
    }
    if (!Details.empty()) throw DetailedFailure(Message, Details);
    throw Failure(Message);
  }

  const AnsiString& FScript;
  const std::size_t FCount;
  TSqlStatement FCurrent;
  QueryParameters& FParameters;
  TDecimalQuery& FQuery;
  TDatabase& FConnection;
  const bool FTransaction;
  std::size_t FOpenedAt = kNone;  // the statement that began the script's open transaction
  std::string FOpenedWhere;
  std::int64_t FStored = 0;
  std::int64_t FPending = 0;  // rows changed in the open transaction
};

}  // namespace

int RunExec(const ParsedArguments& Args) {
  const std::string& database = Args.Positional(0);
  QueryParameters parameters(Args);
  const AnsiString sql = ReadSql(Args, 1);
  // The script is read a statement at a time, twice, rather than held a second time as
  // statements: to count them and check every statement's parameters before the first runs,
  // and to run them. A statement whose parameters fail is checked again once the count is
  // known, which its name in the message takes.
  std::size_t count = 0;
  TDecimalQuery query(nullptr);
  query.SetDatabaseName(AnsiString(database));
  {
    TSqlScriptReader reader(AnsiString(database), sql);
    std::optional<std::pair<std::size_t, TSqlStatement>> failed;
    for (TSqlStatement s; reader.Next(s); ++count) {
      // Without a ':' a statement names no parameter.
      if (failed || s.Text.str().find(':') == std::string::npos) continue;
      try {
        query.GetSQL()->SetText(s.Text);
        parameters.BindTo(query, std::string());
      } catch (const UsageError&) {
        failed.emplace(count, std::move(s));
      }
    }
    if (count == 0) throw Failure("the SQL holds no statement to run");
    if (failed) {
      query.GetSQL()->SetText(failed->second.Text);
      parameters.BindTo(query, StatementName(count, failed->first, failed->second.Line));
    }
  }
  parameters.CheckAllUsed();
  CheckDatabaseExists(database);

  // Until now an interrupt ends the program with nothing done; from here on it stops the
  // running statement and the report says what stays.
  CatchInterrupts();
  // The query shares this connection, which stays open from the first statement to the last.
  const Stopwatch stopwatch;
  TDatabase connection(nullptr);
  connection.SetDatabaseName(AnsiString(database));
  try {
    connection.Open();
  } catch (const Sysutils::Exception&) {
    // Opening may wait for another connection's lock; an interrupt there stops it.
    if (!InterruptSignal()) throw;
    throw Failure(std::string(InterruptText()) +
                  " while the database was being opened; nothing was changed");
  }
  const std::int64_t changed =
      ScriptRun(sql, count, parameters, query, connection, Args.Has("transaction")).Run();
  std::string report = Rows(changed) + " changed";
  if (count > 1) report = Statements(count) + ", " + report;
  std::cout << report << "\n";
  stopwatch.Report(Args.Has("timing"));
  // The changes are stored whatever becomes of the output: a retry would make them twice.
  if (!std::cout.flush())
    throw Failure("cannot write the output, but the changes were stored: " + report);
  if (InterruptSignal())
    PrintNote(std::string(InterruptText()) + " too late to stop the last statement; " +
              "what it changed is stored");
  return ExitOk;
}

}  // namespace cli
