// The exec command: an application running statements that change data or schema with
// TDecimalQuery's ExecSQL, one after another as the engine splits the script, optionally in one
// TDatabase transaction.
#include "ExecCommand.h"

#include <iostream>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "Encoding.h"
#include "QueryParameters.h"
#include "SqlSource.h"
#include "voskel/DecimalQuery.h"

namespace cli {

namespace {

// Runs a script's statements in order on one connection and reports how many rows they changed.
// RunExec splits the SQL, then goes through the statements twice: the first pass only binds
// parameters, so a binding error shows before anything has run, and the second binds again and
// executes. With --transaction the second pass lies between StartTransaction and Commit. A
// database error there becomes a Failure that says which statement failed and what became of the
// ones before it.
const CommandSyntax& Syntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "exec",
        CommandSummary("exec"),
        {"DATABASE", "SQL"},
        false,
        {{"param", OptionKind::Repeated, "NAME=VALUE", "bind the parameter :NAME"},
         SqlFileOption(),
         {"transaction", OptionKind::Flag, "",
          "run every statement in one transaction: all of them or none"}},
        "SQL is one statement or a script of several. They are split where the database\n"
        "ends a statement (SQLite: at a ';' that completes it, so a trigger's body stays\n"
        "whole; PostgreSQL: outside quotes, E'' texts, $$ bodies and comments) and run in\n"
        "order through ExecSQL. The first that fails stops the script; the error names it\n"
        "and its line. Without --transaction the statements before it stay done; with it\n"
        "nothing is changed. Prints the number of rows the statements changed.\n"
        "SQL that starts with '--' or '/*' is SQL; - reads it from standard input.\n"
        "--param binds :NAME in every statement that has it, as query does. An SQLite file\n"
        "must exist.\n"
        "\n"
        "  voskel exec shop.db 'update INVOICES set NOTE = :N where ID = 4' --param N=paid\n"
        "  voskel exec shop.db -f changes.sql --transaction\n",
        true,
        "file"};
    return s;
  }();
  return syntax;
}

std::string Rows(std::int64_t Count) {
  return std::to_string(Count) + (Count == 1 ? " row" : " rows");
}

}  // namespace

int RunExec(const std::vector<std::string>& Args) {
  const ParsedArguments args = ParseArguments(Syntax(), Args);
  if (args.HelpRequested()) {
    std::cout << HelpText(Syntax());
    return ExitOk;
  }
  const std::string& database = args.Positional(0);
  RegisterSecrets(database);
  QueryParameters parameters(args);
  const AnsiString sql = ReadSql(args, 1);
  const std::vector<TSqlStatement> statements = SplitSqlScript(AnsiString(database), sql);
  if (statements.empty()) throw Failure("the SQL holds no statement to run");
  const auto where = [&](std::size_t Index) {
    return statements.size() == 1 ? std::string("the SQL")
                                  : "statement " + std::to_string(Index + 1) + " (line " +
                                        std::to_string(statements[Index].Line) + ")";
  };

  // Every statement's parameters are checked before the first runs.
  TDecimalQuery query(nullptr);
  query.SetDatabaseName(AnsiString(database));
  for (std::size_t i = 0; i < statements.size(); ++i) {
    query.GetSQL()->SetText(statements[i].Text);
    parameters.BindTo(query, where(i));
  }
  // This has to wait until the loop has seen every statement, because a parameter may occur in
  // only one of them.
  parameters.CheckAllUsed();
  CheckDatabaseExists(database);

  // The query shares this connection, which stays open from the first statement to the last.
  TDatabase connection(nullptr);
  // The query was given the same database name above; nothing else here ties it to this
  // connection.
  connection.SetDatabaseName(AnsiString(database));
  connection.Open();
  const bool transaction = args.Has("transaction");
  if (transaction) connection.StartTransaction();
  std::int64_t changed = 0;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    try {
      // The first pass left the last statement's text in the query, so each statement's text and
      // parameters are set again before it runs.
      query.GetSQL()->SetText(statements[i].Text);
      parameters.BindTo(query, where(i));
      query.ExecSQL();
      // A count of zero or less adds nothing, so a negative count cannot lower the total.
      changed += query.GetRowsAffected() > 0 ? query.GetRowsAffected() : 0;
    } catch (const Sysutils::Exception& e) {
      connection.Rollback();
      std::string message = ToTerminal(e.Message);
      // The index is also the number of statements already done: if the third fails without a
      // transaction, i is 2 and the message says that the 2 statements before it stay done. When
      // the first fails there is nothing to add.
      if (statements.size() > 1) {
        message = where(i) + " failed: " + message;
        if (transaction)
          message += "; the transaction was rolled back, nothing was changed";
        else if (i > 0)
          message += "; the " + std::to_string(i) + " statement" + (i == 1 ? "" : "s") +
                     " before it stay done";
      } else if (transaction) {
        message += "; the transaction was rolled back";
      }
      throw Failure(message);
    }
  }
  // Commit stands outside the try block, so an error it raises is not blamed on a statement.
  if (transaction) connection.Commit();
  // A single statement prints "1 row changed", a script "3 statements, 5 rows changed".
  if (statements.size() > 1) std::cout << statements.size() << " statements, ";
  std::cout << Rows(changed) << " changed\n";
  return ExitOk;
}

}  // namespace cli
