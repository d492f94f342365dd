// A pseudo-terminal session with the program (forkpty).
#if !defined(_WIN32)
#include "TerminalSession.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "VoskelRun.h"

namespace e2e {

namespace {

// Starts the program on a new pseudo-terminal and plays the user from its master side. Output
// gathers in FText, and FSeen marks how much of it has been handed out: ReadSome appends, Expect
// searches from FSeen and moves it past the match, and WaitForEditor reads without moving it.
// After Wait, FPid is -1 and the destructor leaves the process alone.
constexpr auto kPatience = std::chrono::seconds(20);

}  // namespace

TerminalSession::TerminalSession(const std::vector<std::string>& Args,
                                 const std::map<std::string, std::string>& Env,
                                 unsigned short Columns, unsigned short Rows) {
  std::map<std::string, std::string> env = {{"TERM", "xterm"}};
  for (const auto& [k, v] : Env) env[k] = v;
  // All strings are built before the fork, so the child has only execve left to do. The pointer
  // arrays point into these vectors, which must stay unchanged until then.
  std::vector<std::string> envStrings = ProgramEnvironment(env);
  std::vector<char*> envp = NullTerminated(envStrings);
  std::vector<std::string> argStrings = ProgramArguments(Args);
  std::vector<char*> argv = NullTerminated(argStrings);

  winsize size{};
  size.ws_col = Columns;
  size.ws_row = Rows;
  FPid = forkpty(&FMaster, nullptr, nullptr, &size);
  if (FPid < 0) throw std::runtime_error("forkpty failed");
  if (FPid == 0) {
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails; _exit keeps this copy of the test from running its exit
    // handlers.
    _exit(127);
  }
}

TerminalSession::~TerminalSession() {
  // The test matters: kill with a pid of -1 would signal every process the user may signal.
  if (FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  if (FMaster >= 0) close(FMaster);
}

void TerminalSession::Send(const std::string& Text) {
  std::size_t done = 0;
  while (done < Text.size()) {
    // One write may take only part of the text: if 4 of 10 bytes go, the next starts at byte 4
    // with 6 left.
    const ssize_t n = write(FMaster, Text.data() + done, Text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot type at the terminal");
    done += static_cast<std::size_t>(n);
  }
}

void TerminalSession::WaitForEditor() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    termios mode{};
    if (tcgetattr(FMaster, &mode) != 0) throw std::runtime_error("cannot read the terminal's mode");
    if (!(mode.c_lflag & ICANON)) return;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the program never read with its line editor");
    // What it shows meanwhile is kept for Expect.
    if (!ReadSome(10)) throw std::runtime_error("the program ended before it read a line");
  }
}

bool TerminalSession::ReadSome(int TimeoutMs) {
  pollfd fd{FMaster, POLLIN, 0};
  // A timeout or an interrupted poll also gives true, meaning "not ended yet"; the callers loop
  // and keep the deadline.
  if (poll(&fd, 1, TimeoutMs) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(FMaster, buffer, sizeof buffer);
  if (n <= 0) return n < 0 && errno == EINTR;  // EIO: the program's side is closed
  for (ssize_t i = 0; i < n; ++i)
    if (buffer[i] != '\r') FText += buffer[i];
  return true;
}

std::string TerminalSession::Expect(const std::string& Text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    // The search starts at FSeen each time, so a text split over two reads is still found.
    const std::size_t at = FText.find(Text, FSeen);
    if (at != std::string::npos) {
      // With "abc> def" unread from 0 and "> " sought, at is 3: "abc> " is returned and FSeen
      // becomes 5.
      std::string part = FText.substr(FSeen, at + Text.size() - FSeen);
      FSeen = at + Text.size();
      return part;
    }
    if (std::chrono::steady_clock::now() > deadline || !ReadSome(100))
      throw std::runtime_error("the terminal never showed '" + Text + "'; it showed:\n" +
                               FText.substr(FSeen));
  }
}

int TerminalSession::Wait(std::string* Rest) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Drains the output first, as a program blocked on a full terminal could not exit.
  while (std::chrono::steady_clock::now() < deadline && ReadSome(100)) {
  }
  int status = 0;
  while (waitpid(FPid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
    usleep(10000);
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    kill(FPid, SIGKILL);
    waitpid(FPid, &status, 0);
    FPid = -1;
    throw std::runtime_error("the program did not end; it showed:\n" + FText.substr(FSeen));
  }
  FPid = -1;
  if (Rest) *Rest = FText.substr(FSeen);
  FSeen = FText.size();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace e2e
#endif
