// The POSIX pager: "sh -c $PAGER" reading a pipe, started once the held-back output fills the
// screen.
#if !defined(_WIN32)
#include "Pager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include "Console.h"
#include "TerminalSize.h"

// POSIX leaves this declaration to the program; it hands the pager the environment of this
// process.
extern char** environ;

namespace cli {

namespace {

// Beyond this much held back the output is long whatever its lines.
constexpr std::size_t kHeldBytes = 1 << 16;

}  // namespace

// Takes the place of std::cout's buffer and moves through its states in one direction. Holding
// collects text until Start chooses Paging or Direct; Paging turns to Quit when a write to the
// pipe fails. End settles whichever state was reached and gives std::cout its own buffer back.
class Pager::Buffer : public std::streambuf {
 public:
  explicit Buffer(std::size_t ScreenRows)
      : FOriginal(std::cout.rdbuf()), FRows(ScreenRows > 1 ? ScreenRows - 1 : 1) {
    // What was printed earlier must leave the original buffer before the pager can draw on the
    // screen.
    std::cout.flush();
    std::cout.rdbuf(this);
  }

  ~Buffer() override { End(); }

  // False when the pager could not be run (the shell's 126 or 127): the output never showed.
  bool End() {
    // A second call does nothing, so the destructor can follow Finish.
    if (FEnded) return true;
    FEnded = true;
    if (FState == State::Holding) Forward(FHeld.data(), FHeld.size());
    // Closing the pipe is the pager's end of input. It must come before waitpid, or both processes
    // would wait for each other.
    if (FPipe >= 0) ::close(FPipe);
    int status = 0;
    if (FPid > 0) {
      while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
      }
      ::sigaction(SIGPIPE, &FOldPipeAction, nullptr);
    }
    // std::cout must not keep pointing at this object once it is destroyed.
    std::cout.rdbuf(FOriginal);
    std::cout.flush();
    return !(FPid > 0 && WIFEXITED(status) &&
             (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127));
  }

  const std::string& Command() const noexcept { return FCommand; }

  bool Quit() const noexcept { return FState == State::Quit; }

 protected:
  int_type overflow(int_type C) override {
    // With no put area set, single characters arrive here one by one; eof carries none and is
    // answered with success.
    if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
    const char c = traits_type::to_char_type(C);
    Write(&c, 1);
    return C;
  }

  std::streamsize xsputn(const char* Text, std::streamsize Count) override {
    Write(Text, static_cast<std::size_t>(Count));
    // The full count is reported even after Quit, so std::cout does not fail; the writer learns of
    // it from Quit.
    return Count;
  }

  // A flush must not release held text early, and ToPager keeps nothing back to flush.
  int sync() override { return FState == State::Direct ? FOriginal->pubsync() : 0; }

 private:
  enum class State { Holding, Paging, Direct, Quit };

  void Write(const char* Text, std::size_t Count) {
    switch (FState) {
      case State::Holding:
        FHeld.append(Text, Count);
        for (std::size_t i = 0; i < Count; ++i)
          if (Text[i] == '\n') ++FLines;
        // On a screen of 24 rows FRows is 23, so the 23rd line break starts the pager.
        if (FLines >= FRows || FHeld.size() >= kHeldBytes) Start();
        break;
      case State::Paging:
        ToPager(Text, Count);
        break;
      case State::Direct:
        Forward(Text, Count);
        break;
      case State::Quit:
        break;
    }
  }

  void Forward(const char* Text, std::size_t Count) {
    FOriginal->sputn(Text, static_cast<std::streamsize>(Count));
  }

  // The output is longer than the screen: the pager takes it from here.
  void Start() {
    const char* pager = std::getenv("PAGER");
    // Only an unset PAGER gives the default; an empty or blank one means no pager, and the output
    // goes out directly.
    FCommand = pager ? pager : "less -FRX";
    const std::string& command = FCommand;
    int ends[2] = {-1, -1};
    // O_CLOEXEC keeps the pager from inheriting the write end, which would stop it from ever
    // seeing the end of its input. The copy made on its standard input stays open.
    if (command.find_first_not_of(" \t") == std::string::npos || ::pipe2(ends, O_CLOEXEC) != 0) {
      Direct();
      return;
    }
    // Leaving the pager early must not end voskel with SIGPIPE: the write fails instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &FOldPipeAction);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    // This fails only when the shell itself cannot be started; a pager the shell cannot find shows
    // up as its exit status in End.
    const int failed =
        ::posix_spawn(&FPid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (failed != 0) {
      ::close(ends[1]);
      ::sigaction(SIGPIPE, &FOldPipeAction, nullptr);
      // Keeps End from waiting for a process that does not exist.
      FPid = -1;
      PrintNote("warning: cannot start the pager '" + command + "'");
      Direct();
      return;
    }
    FPipe = ends[1];
    // Set before the held text is sent, because ToPager may already change the state to Quit.
    FState = State::Paging;
    std::string held;
    held.swap(FHeld);
    ToPager(held.data(), held.size());
  }

  void Direct() {
    FState = State::Direct;
    Forward(FHeld.data(), FHeld.size());
    std::string().swap(FHeld);
  }

  void ToPager(const char* Text, std::size_t Count) {
    while (Count > 0) {
      const ssize_t n = ::write(FPipe, Text, Count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // EPIPE: the user left the pager.
        FState = State::Quit;
        return;
      }
      // A pipe may take only part of the text; the loop goes on with the rest.
      Text += n;
      Count -= static_cast<std::size_t>(n);
    }
  }

  std::streambuf* FOriginal;
  const std::size_t FRows;
  State FState = State::Holding;
  std::string FHeld;
  std::size_t FLines = 0;
  int FPipe = -1;
  pid_t FPid = -1;
  std::string FCommand;
  bool FEnded = false;
  struct sigaction FOldPipeAction {};
};

Pager::Pager(bool Enabled) {
  if (!Enabled) return;
  const TerminalSize size = OutputTerminalSize();
  // Without a buffer std::cout is left alone, Finish does nothing and Quit is false.
  if (size.Rows > 0) FBuffer = std::make_unique<Buffer>(size.Rows);
}

// Defined here because unique_ptr needs the complete Buffer to delete it. The result of End is
// dropped on this path.
Pager::~Pager() = default;

void Pager::Finish() {
  if (FBuffer && !FBuffer->End())
    throw Failure("the pager '" + FBuffer->Command() +
                  "' could not be run, so the output was not shown; set PAGER or give --no-pager");
}

bool Pager::Quit() const noexcept {
  return FBuffer && FBuffer->Quit();
}

}  // namespace cli
#endif
