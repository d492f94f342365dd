// The shell command: statements typed one after another (or read from a pipe) on one
// connection, each run as query or exec runs it, with backslash commands that change how the
// rows are shown. A statement is complete where the engine's script splitter ends it.
#include "ShellCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "DatasetOutput.h"
#include "Encoding.h"
#include "FieldOptions.h"
#include "Interrupts.h"
#include "LineReader.h"
#include "QueryParameters.h"
#include "SqlErrorPlace.h"
#include "voskel/DecimalField.h"
#include "voskel/DecimalQuery.h"

namespace cli {

// Lines flow from Run to Take, which runs a backslash command at once and gathers other text in
// FPending until Complete accepts it; RunScript then hands the statements one by one to Statement.
// FQuery executes them, while FConnection supplies the transaction state that is compared before
// and after a statement to word its result and mark the prompt. Errors travel as exceptions up to
// Run, which carries on at a terminal but rolls back and returns the error's exit code for a
// script. RunShell checks the database before it builds a Shell, because the constructor already
// connects.
const CommandSyntax& ShellSyntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "shell",
        CommandSummary("shell"),
        {"DATABASE"},
        false,
        FieldOptions::Definitions(),
        "Reads SQL statements and runs each once it is complete (SQLite: at the ';' that\n"
        "completes it, so a trigger's body stays whole; PostgreSQL: at a ';' outside\n"
        "quotes, $$ bodies and comments): one that returns rows prints its grid as\n"
        "query does, any other says how many rows it changed, as exec does. The options\n"
        "set how the rows are shown at the start; the backslash commands change it\n"
        "(\\help lists them). BEGIN, COMMIT and ROLLBACK work as typed: the prompt shows\n"
        "an open transaction (voskel*>) and one a failed statement spoiled (voskel!>,\n"
        "PostgreSQL), and leaving with one open rolls it back and says so. Ctrl-C\n"
        "cancels the running statement (or drops the line being typed); Ctrl-D or \\q\n"
        "leaves.\n"
        "At a terminal the lines are edited and recalled with libedit (~/.editrc), and\n"
        "kept in ${XDG_STATE_HOME:-~/.local/state}/voskel/history (mode 0600), except a\n"
        "statement that holds a password (the word PASSWORD, or a URI with one). When\n"
        "standard input is no terminal there is no prompt and no history, and the\n"
        "first error ends the shell with its line and a non-zero exit (a transaction\n"
        "left open is rolled back, exit 1). An SQLite file must exist.\n"
        "\n"
        "  voskel shell shop.db\n"
        "  voskel shell shop.db < changes.sql\n",
        false,
        ""};
    // Inserted at the front, so --param is listed before the options that FieldOptions defines.
    s.Options.insert(s.Options.begin(), {"param", OptionKind::Repeated, "NAME[:TYPE]=VALUE",
                                         "bind the parameter :NAME (as \\param does)"});
    return s;
  }();
  return syntax;
}

namespace {

const std::pair<const char*, const char*> kHelp[] = {
    {"\\mode [table|csv|json|jsonl|tsv|markdown|html|vertical]",
     "how the rows are shown (alone: the current one)"},
    {"\\precision [N|off]", "the Precision of every TDecimalField, or the column's own"},
    {"\\timing [on|off]", "the time each statement takes, on stderr"},
    {"\\param [NAME[:TYPE]=VALUE]", "bind :NAME as --param does (alone: the values set)"},
    {"\\help", "this list"},
    {"\\q", "leave (an open transaction is rolled back)"},
};

// Ties a mode's name to the GridOptions flag that selects it, so that one loop can read, clear or
// set the flags without naming them.
struct OutputMode {
  const char* Name;
  bool GridOptions::*Flag;  // null for the aligned table
};

// The table entry must stay first: Mode reports kModes[0] when no flag is set. Its null Flag has
// to be tested before use, since a null member pointer cannot be applied to an object.
const OutputMode kModes[] = {
    {"table", nullptr},           {"csv", &GridOptions::Csv},
    {"json", &GridOptions::Json}, {"jsonl", &GridOptions::JsonLines},
    {"tsv", &GridOptions::Tsv},   {"markdown", &GridOptions::Markdown},
    {"html", &GridOptions::Html}, {"vertical", &GridOptions::Vertical},
};

std::string Lower(std::string Text) {
  // The cast to unsigned char matters: std::tolower is undefined for the negative values that a
  // plain char above 0x7F may have.
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text;
}

std::string Trimmed(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(" \t\r\n");
  // Blank text returns here, so the search for the last character below is sure to find one.
  if (first == std::string::npos) return std::string();
  return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

// A statement or command that must not reach the history file: one naming a password
// (PASSWORD, password=, sslpassword) or another secret a connection string may hold, or a URI
// with user:password@.
bool HoldsPassword(const std::string& Text) {
  // Matching in lower case catches PASSWORD and Password alike. A harmless name such as
  // password_count matches too, which costs no more than a line of history.
  const std::string lower = Lower(Text);
  for (const char* secret :
       {"password", "oauth_client_secret", "scram_client_key", "scram_server_key"})
    if (lower.find(secret) != std::string::npos) return true;
  for (std::size_t at = lower.find("://"); at != std::string::npos;
       at = lower.find("://", at + 3)) {
    const std::size_t end = lower.find_first_of("/?# \t'\"", at + 3);
    const std::string authority =
        lower.substr(at + 3, end == std::string::npos ? end : end - at - 3);
    // The last '@' is taken, so a password that itself contains an unescaped '@' still leaves its
    // colon on the left side.
    const std::size_t user = authority.rfind('@');
    if (user != std::string::npos && authority.substr(0, user).find(':') != std::string::npos)
      return true;
  }
  return false;
}

std::string Rows(std::int64_t Count) {
  return std::to_string(Count) + (Count == 1 ? " row" : " rows");
}

// The failure being handled, its message led by Where (a line of a script).
[[noreturn]] void RethrowAt(const std::string& Where) {
  // The bare throw needs an exception in flight, so this may be called only from a catch block.
  // UsageError, DetailedFailure and Failure are rebuilt as the same type to keep their kind for
  // the report; a framework exception becomes a Failure, and any other type passes through without
  // Where.
  try {
    throw;
  } catch (const UsageError& e) {
    throw UsageError(Where + e.what());
  } catch (const DetailedFailure& e) {
    throw DetailedFailure(Where + e.what(), e.Details());
  } catch (const Failure& e) {
    throw Failure(Where + e.what());
  } catch (const Sysutils::Exception& e) {
    throw Failure(Where + ToTerminal(e.Message));
  }
}

class Shell {
 public:
  Shell(const std::string& Database, FieldOptions Options, QueryParameters Parameters,
        bool Interactive)
      : FDatabase(Database),
        FOptions(std::move(Options)),
        FParameters(std::move(Parameters)),
        FInteractive(Interactive),
        FReader(Interactive, Interactive ? LineReader::DefaultHistoryFile() : std::string()),
        FQuery(nullptr),
        FConnection(nullptr) {
    FQuery.SetDatabaseName(AnsiString(Database));
    FConnection.SetDatabaseName(AnsiString(Database));
    // Opened here rather than at the first statement, so a connection that fails ends the command
    // before any prompt; the prompt also asks this object for the transaction state.
    FConnection.Open();
    FPostgreSql = KindOf(Database) == DatabaseKind::PostgreSql;
  }

  int Run() {
    for (;;) {
      // The interrupt mode is switched for the read alone and back straight after it, so
      // statements run in the same mode whichever way the read ended.
      CatchInterrupts(false);
      std::string line;
      const LineReader::Result read = FReader.Read(Prompt(), line);
      CatchInterrupts(true);
      if (read == LineReader::Result::Interrupted) {
        // In a script an interrupt ends the run, with any open transaction rolled back first. At a
        // terminal it costs just the text typed so far.
        if (!FInteractive) {
          RollBackOpen();
          throw Failure(InterruptText());
        }
        ResetInterrupt();
        Drop();
        continue;
      }
      const bool end = read == LineReader::Result::End;
      // At a terminal unfinished text is left in FPending for Leave to mention, not run. A script
      // with text still pending goes on to run it below.
      if (end && (FInteractive || FPending.empty())) {
        if (FInteractive) std::cout << std::endl;
        return Leave();
      }
      try {
        if (end) {
          // A script's last statement needs no ';', as exec runs it.
          const std::string script = FPending;
          // Cleared before running: Leave would otherwise find the text still pending and say that
          // it was not run.
          Drop();
          RunScript(script);
          return Leave();
        }
        // Counts the lines read, blank ones and commands included, so the numbers in error
        // messages match the lines of the script.
        ++FLine;
        if (!Take(line)) return Leave();
      } catch (...) {
        int code = ExitFailure;
        if (FInteractive) {
          code = ReportCurrentException();
        } else {
          try {
            // The inner try replaces the exception in flight by one that names the line, and
            // ReportCurrentException then sees that one. FStatementLine is where the failed
            // statement starts, not the last line read.
            RethrowAt("line " + std::to_string(FStatementLine) + ": ");
          } catch (...) {
            code = ReportCurrentException();
          }
        }
        // Printed after the error itself, so the reader learns first what failed and then what it
        // cost. The flag is cleared at once, because the next failure may leave its transaction
        // open.
        if (FRolledBackByFailure) {
          PrintNote("the transaction was rolled back; nothing it changed is stored");
          FRolledBackByFailure = false;
        }
        if (!FInteractive) {
          RollBackOpen();
          return code;
        }
        // Without the reset, an interrupt that cancelled this statement would still be pending
        // when the next one runs.
        ResetInterrupt();
        Drop();
      }
    }
  }

 private:
  std::string Prompt() const {
    if (!FInteractive) return std::string();
    // The failed mark takes precedence over the open one, as a spoiled transaction is still open.
    // The prompts are voskel=> when idle, voskel*> in a transaction, voskel!> in a spoiled one,
    // and voskel-> or voskel*-> while a statement continues.
    const char* mark = FFailed ? "!" : FConnection.GetTransactionState().Open ? "*" : "";
    if (!FPending.empty()) return std::string("voskel") + mark + "-> ";
    return std::string("voskel") + (*mark ? mark : "=") + "> ";
  }

  // The typed text waiting for its end is dropped (Ctrl-C, an error).
  void Drop() {
    FOpen = false;
    FPending.clear();
    FPendingLines.clear();
  }

  // One line read; false for \q.
  bool Take(const std::string& Line) {
    const std::string command = Trimmed(Line);
    // Tested before the pending text is looked at, so a line starting with a backslash is a
    // command even in the middle of a statement and does not become part of it.
    if (!command.empty() && command[0] == '\\') {
      // Remembered before it runs, so a mistyped command can be recalled and corrected.
      if (!HoldsPassword(command)) FReader.Remember(Line);
      FStatementLine = FLine;
      return Command(command);
    }
    if (FPending.empty()) {
      if (command.empty()) return true;
      FStatementLine = FLine;
    }
    FPendingLines.push_back(Line);
    FPending += Line;
    FPending += '\n';
    // Once a statement or a quote is open only a ';' (a comment's end at most) can end it:
    // the pending text is not split again for every line of a long one.
    if (FOpen && Line.find(';') == std::string::npos && Line.find("*/") == std::string::npos)
      return true;
    // FOpen is false for the first line of a statement, so that line is always tested. The
    // shortcut above applies from the second line on.
    FOpen = !Complete();
    if (FOpen) return true;
    // The whole statement is tested, not each line: a secret on one line keeps all its lines out
    // of the history.
    if (!HoldsPassword(FPending))
      for (const std::string& l : FPendingLines) FReader.Remember(l);
    // Copied and dropped first, so that the text is no longer pending whether the statement
    // succeeds or throws.
    const std::string script = FPending;
    Drop();
    RunScript(script);
    return true;
  }

  // Whether the typed text ends where the engine ends a statement: a word after it then starts
  // a statement of its own, instead of joining the last one, a quote or a comment.
  bool Complete() const {
    // The x is a probe: "select 1;" followed by x splits into two statements, the last being x, so
    // the text is complete. After "select 1" or an open quote the x is swallowed by the last
    // statement and more lines are needed.
    const AnsiString probe = FromTerminal(FPending + "x", "the line");
    std::vector<TSqlStatement> statements = SplitSqlScript(AnsiString(FDatabase), probe);
    return !statements.empty() && statements.back().Text.str() == "x";
  }

  void RunScript(const std::string& Script) {
    const AnsiString sql = FromTerminal(Script, "the statement");
    const int firstLine = FStatementLine;
    TSqlScriptReader reader(AnsiString(FDatabase), sql);
    for (TSqlStatement s; reader.Next(s);) {
      FStatementLine = firstLine + s.Line - 1;
      Statement(s.Text);
    }
  }

  // The failure being handled, with the statement's line and a caret where the engine placed it.
  [[noreturn]] void PlaceError() {
    // Callable only while an exception is being handled. One that has no position, or is no
    // framework exception, goes on unchanged; otherwise the message and the place lines are joined
    // in a DetailedFailure.
    try {
      throw;
    } catch (const Sysutils::Exception& e) {
      const std::string place = ErrorPlaceLines(e, FQuery.GetSQL()->GetText(), FStatementLine);
      if (place.empty()) throw;
      throw DetailedFailure(ToTerminal(e.Message), place);
    }
  }

  void Statement(const AnsiString& Sql) {
    const auto started = std::chrono::steady_clock::now();
    // Taken before anything runs: Changed and Failed can tell what the statement did to the
    // transaction only by comparing with this.
    const TDatabase::TTransactionState before = FConnection.GetTransactionState();
    try {
      FQuery.GetSQL()->SetText(Sql);
      FParameters.BindTo(FQuery, "the statement");
      if (FQuery.ReturnsRows()) {
        // Set before Open: the rows are printed in one forward pass, so there is no need to go
        // back to earlier ones.
        FQuery.SetUniDirectional(true);
        FQuery.Open();
        FOptions.ApplyTo(FQuery);
        PrintRecords(FQuery, FOptions.Grid, std::cout);
        FQuery.Close();
      } else {
        FQuery.ExecSQL();
        // A negative count, where no number of rows is known, is shown as 0.
        Changed(before, std::max(0, FQuery.GetRowsAffected()));
      }
    } catch (...) {
      // A failure while the rows are being printed leaves the query open, and it is reused for the
      // next statement, so it is closed here.
      if (FQuery.GetActive()) FQuery.Close();
      Failed(before);
      PlaceError();
    }
    std::cout.flush();
    const TDatabase::TTransactionState after = FConnection.GetTransactionState();
    // The failed mark belongs to one transaction; once a ROLLBACK or COMMIT has ended that, the
    // prompt returns to normal.
    if (!after.Open) FFailed = false;
    // The time covers binding, running, printing the rows and flushing them, not the engine's work
    // alone.
    if (FTiming) Timing(started);
    // Reached after success, so the interrupt came too late to cancel anything. It is reset so
    // that it does not strike the next statement instead.
    if (InterruptSignal()) {
      PrintNote(std::string(InterruptText()) + " too late to stop the statement; it is done");
      ResetInterrupt();
    }
  }

  // What a statement that returns no rows did: the rows it changed, or what became of the
  // transaction.
  void Changed(const TDatabase::TTransactionState& Before, std::int64_t Count) {
    const TDatabase::TTransactionState after = FConnection.GetTransactionState();
    if (Before.Open && !after.Open) {
      // The counters decide, not the words typed: PostgreSQL answers COMMIT in a failed
      // transaction by rolling it back, and that must not be reported as committed.
      const bool committed = after.Commits != Before.Commits && after.Rollbacks == Before.Rollbacks;
      std::cout << (committed ? "committed" : "rolled back, nothing of it is stored") << "\n";
    } else if (!Before.Open && after.Open && Count == 0) {
      std::cout << "transaction open\n";
    } else {
      std::cout << Rows(Count) << " changed\n";
    }
  }

  void Failed(const TDatabase::TTransactionState& Before) {
    const TDatabase::TTransactionState after = FConnection.GetTransactionState();
    // The failure itself ended the transaction, as SQLite does for some errors. Run prints the
    // note later, once the error has been reported.
    if (Before.Open && !after.Open) {
      FFailed = false;
      FRolledBackByFailure = true;
    } else if (after.Open && FPostgreSql) {
      // PostgreSQL takes no further statement in it until it is rolled back.
      FFailed = true;
    }
  }

  void Timing(std::chrono::steady_clock::time_point Started) const {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Started)
            .count();
    char text[64];
    std::snprintf(text, sizeof text, "time: %.3f ms", ms);
    PrintNote(text);
  }

  // A backslash command; false for \q.
  bool Command(const std::string& Text) {
    // Without a blank, space is npos and the whole text becomes the name, with an empty argument.
    const std::size_t space = Text.find_first_of(" \t");
    const std::string name = Text.substr(0, space);
    const std::string argument =
        space == std::string::npos ? std::string() : Trimmed(Text.substr(space));
    if (name == "\\q" || name == "\\quit") {
      if (!argument.empty()) throw UsageError("\\q takes no argument");
      return false;
    }
    if (name == "\\help" || name == "\\?") {
      for (const auto& [command, help] : kHelp)
        std::cout << command << std::string(39 - std::string(command).size(), ' ') << help << "\n";
    } else if (name == "\\mode") {
      Mode(argument);
    } else if (name == "\\precision") {
      Precision(argument);
    } else if (name == "\\timing") {
      if (argument.empty())
        FTiming = !FTiming;
      else if (argument == "on" || argument == "off")
        FTiming = argument == "on";
      else
        throw UsageError("\\timing: give on or off, not '" + argument + "'");
      std::cout << "timing " << (FTiming ? "on" : "off") << "\n";
    } else if (name == "\\param") {
      if (argument.empty()) {
        for (const std::string& a : FParameters.Assignments()) std::cout << a << "\n";
      } else {
        FParameters.Set(argument, "\\param");
      }
    } else {
      throw UsageError("unknown command '" + name + "' (\\help lists them)");
    }
    std::cout.flush();
    return true;
  }

  void Mode(const std::string& Name) {
    GridOptions& grid = FOptions.Grid;
    if (Name.empty()) {
      // Starts from the aligned table, which has no flag of its own, and is replaced by a mode
      // whose flag is set.
      const char* current = kModes[0].Name;
      for (const OutputMode& m : kModes)
        if (m.Flag && grid.*m.Flag) current = m.Name;
      std::cout << current << "\n";
      return;
    }
    for (const OutputMode& m : kModes) {
      if (Name != m.Name) continue;
      // Clearing the other flags before setting one keeps at most one format chosen; for table
      // none is set. An unknown name reaches the throw below with the flags untouched.
      for (const OutputMode& other : kModes)
        if (other.Flag) grid.*other.Flag = false;
      if (m.Flag) grid.*m.Flag = true;
      return;
    }
    std::string names;
    for (const OutputMode& m : kModes) names += std::string(names.empty() ? "" : ", ") + m.Name;
    throw UsageError("\\mode: '" + Name + "' is none of " + names);
  }

  void Precision(const std::string& Value) {
    if (Value.empty()) {
      std::cout << (FOptions.Precision ? std::to_string(*FOptions.Precision) : "off") << "\n";
      return;
    }
    if (Value == "off") {
      FOptions.Precision.reset();
      return;
    }
    const unsigned int precision = ParsePrecision(Value, "precision");
    try {
      // A field made just for the test judges the range, so the limits are not repeated here. A
      // refused value throws before FOptions is assigned, and the former precision stays.
      TDecimalField probe(nullptr);
      probe.SetPrecision(precision);
    } catch (const Sysutils::Exception& e) {
      throw UsageError("\\precision: " + ToTerminal(e.Message));
    }
    FOptions.Precision = precision;
  }

  // At the end of the input or \q.
  int Leave() {
    if (!FPending.empty()) PrintNote("the unfinished statement was not run");
    // The order of the two tests matters: RollBackOpen must run in both modes, and with
    // !FInteractive first it would be skipped at a terminal. There the exit code stays ExitOk even
    // after a rollback.
    if (RollBackOpen() && !FInteractive) return ExitFailure;
    return ExitOk;
  }

  // Rolls back the transaction left open and says so; false when none was.
  bool RollBackOpen() {
    if (!FConnection.GetTransactionState().Open) return false;
    FConnection.Rollback();
    PrintNote("the transaction left open was rolled back; nothing it changed is stored");
    return true;
  }

  // Also given to the statement splitter, which picks the engine's rules by it.
  const std::string FDatabase;
  FieldOptions FOptions;
  QueryParameters FParameters;
  const bool FInteractive;
  LineReader FReader;
  TDecimalQuery FQuery;
  TDatabase FConnection;
  // Set once in the constructor; it decides whether a failed statement spoils an open transaction.
  bool FPostgreSql = false;
  bool FFailed = false;
  bool FRolledBackByFailure = false;
  bool FTiming = false;
  std::string FPending;  // the lines of a statement not yet complete, in the terminal's encoding
  std::vector<std::string> FPendingLines;
  bool FOpen = false;      // the pending text holds a statement, quote or comment not yet ended
  int FLine = 0;           // of the input
  int FStatementLine = 0;  // where the statement running (or the command) starts
};

}  // namespace

// Options and parameters are read before the database is touched, so a mistake in them is reported
// without connecting.
int RunShell(const ParsedArguments& Args) {
  const std::string& database = Args.Positional(0);
  FieldOptions options = FieldOptions::FromArguments(Args);
  QueryParameters parameters(Args);
  CheckDatabaseExists(database);
  CatchInterrupts();
  return Shell(database, std::move(options), std::move(parameters), isatty(STDIN_FILENO) == 1)
      .Run();
}

}  // namespace cli
