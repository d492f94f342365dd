// How voskel ends: exit codes, the one-line error report ("voskel: <message>" on stderr, in the
// terminal's encoding, with any password masked), and the secrets that must never be printed.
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

// Runs Body and returns its exit code. Whatever it throws becomes one line on stderr and an exit
// code: UsageError ExitUsage, everything else ExitFailure. The framework's exceptions carry
// Windows-1251 text and are converted (other messages are printed as they are); line breaks in a
// message become spaces.
int RunReportingErrors(const std::function<int()>& Body);
// Writes "voskel: " + Message (already in the terminal's encoding) as one line on stderr.
void PrintError(const std::string& Message);

// A text (a password) that is replaced by "***" wherever voskel prints it.
void AddSecret(const std::string& Secret);
std::string Redact(std::string Text);

}  // namespace cli
