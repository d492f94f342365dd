// How voskel ends: exit codes, the one-line error report ("voskel: <message>" on stderr, in the
// terminal's encoding, with any password masked and control characters escaped), and the texts
// that must never be printed as they are.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace cli {

// ExitIncomplete: an export was written whole, but some values in it could not be shown.
enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2, ExitIncomplete = 3 };

// A failure found by voskel itself (a missing file, say); the message is in the terminal's
// encoding and the program exits with ExitFailure.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure with lines that follow its one-line report: where in the SQL the engine placed the
// error. Details are in the terminal's encoding, each line ending in '\n'.
class DetailedFailure : public Failure {
 public:
  DetailedFailure(const std::string& Message, std::string Details)
      : Failure(Message), FDetails(std::move(Details)) {}
  const std::string& Details() const noexcept { return FDetails; }

 private:
  std::string FDetails;
};

// Runs Body and returns its exit code. Whatever it throws becomes one line on stderr and an exit
// code: UsageError ExitUsage, everything else ExitFailure. The framework's exceptions carry
// Windows-1251 text and are converted (other messages are printed as they are); line breaks in a
// message become spaces.
int RunReportingErrors(const std::function<int()>& Body);
// Inside a catch block: reports the exception being handled as RunReportingErrors does and
// returns its exit code.
int ReportCurrentException();
// Writes "voskel: " + Message (already in the terminal's encoding) as one line on stderr, through
// Redact and Printable.
void PrintError(const std::string& Message);
// The same for a warning or a note that is no failure: every message voskel writes to stderr.
void PrintNote(const std::string& Message);

// Text (a database name holding a password) that voskel's messages show as Shown instead (the
// same name with the password masked where it stands).
void AddMaskedText(const std::string& Text, const std::string& Shown);
// Text with each registered text replaced by what is shown for it.
std::string Redact(std::string Text);

// Text (in the terminal's encoding) with the bytes of every control character written as \xhh,
// so that a message cannot drive the terminal: the C0 controls and DEL, the C1 controls of a
// UTF-8 or ISO-8859 terminal, and every byte above 127 where the codeset is ASCII. A backslash
// stays as it is.
std::string Printable(const std::string& Text);

}  // namespace cli
