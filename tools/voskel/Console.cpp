// Error reporting and secret masking.
#include "Console.h"

#include <iostream>
#include <new>
#include <vector>

#include "Arguments.h"
#include "Encoding.h"
#include "vcl/SysUtils.h"

namespace cli {

namespace {

// Turns whatever a command throws into one line on stderr and an exit code. RunReportingErrors
// catches the exception and passes its text to PrintError, which flattens it with OneLine and
// masks it with Redact. The secrets sit in one list shared by the whole program, so AddSecret must
// run before a message that could contain one is printed.
std::vector<std::string>& Secrets() {
  static std::vector<std::string> secrets;
  return secrets;
}

std::string OneLine(std::string Text) {
  for (char& c : Text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!Text.empty() && Text.back() == ' ') Text.pop_back();
  return Text;
}

}  // namespace

// An empty secret would match at every position and keep Redact's loop from ending.
void AddSecret(const std::string& Secret) {
  if (!Secret.empty()) Secrets().push_back(Secret);
}

std::string Redact(std::string Text) {
  for (const std::string& s : Secrets()) {
    // The search resumes after the three stars, so a secret such as "*" is not found again in its
    // own replacement.
    for (std::size_t at = Text.find(s); at != std::string::npos; at = Text.find(s, at + 3))
      Text.replace(at, s.size(), "***");
  }
  return Text;
}

void PrintError(const std::string& Message) {
  std::cout.flush();
  const std::string line = Redact(OneLine(Message));
  std::cerr << "voskel: " << (line.empty() ? "unknown error" : line) << std::endl;
}

int RunReportingErrors(const std::function<int()>& Body) {
  try {
    return Body();
  } catch (const UsageError& e) {
    PrintError(e.what());
    return ExitUsage;
  } catch (const Failure& e) {
    PrintError(e.what());
  } catch (const Sysutils::Exception& e) {
    PrintError(ToTerminal(e.Message));
  } catch (const std::bad_alloc&) {
    PrintError("out of memory");
  } catch (const std::exception& e) {
    // The C++ library's own messages (file system errors, say) are plain or in the locale's
    // codeset already.
    PrintError(e.what());
  } catch (...) {
    PrintError("unexpected error");
  }
  return ExitFailure;
}

}  // namespace cli
