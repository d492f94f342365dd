// The voskel program run at a pseudo-terminal of a given size, as a user at a terminal runs it:
// the test types, waits for what the program shows, and reads how it ended. POSIX only.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

class TerminalSession {
 public:
  // The program starts as RunVoskel starts it, with TERM xterm unless Env sets it.
  explicit TerminalSession(const std::vector<std::string>& Args,
                           const std::map<std::string, std::string>& Env = {},
                           unsigned short Columns = 80, unsigned short Rows = 24);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Types Text (a line needs its "\n"; "\x03" is Ctrl-C, "\x04" Ctrl-D).
  void Send(const std::string& Text);
  // Waits until the program reads with its line editor (the terminal out of canonical mode).
  // Text typed before then waits in the terminal, whose Ctrl-C would throw it away unread.
  void WaitForEditor();
  // Reads until Text shows after what earlier calls returned (carriage returns dropped) and
  // returns what came up to its end; std::runtime_error, with what did come, after 20 seconds.
  std::string Expect(const std::string& Text);
  // Reads to the end and returns the exit status (-1 for a signal); what came since the last
  // Expect is in Rest.
  int Wait(std::string* Rest = nullptr);

 private:
  bool ReadSome(int TimeoutMs);

  int FMaster = -1;
  pid_t FPid = -1;
  std::string FText;  // read, carriage returns dropped
  std::size_t FSeen = 0;
};

}  // namespace e2e
