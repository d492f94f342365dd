// The POSIX terminal read: ppoll() with SIGINT and SIGTERM blocked except during the wait, so
// that one that comes after the flag was looked at is still seen by the wait.
#if !defined(_WIN32)
#include "TerminalCharacter.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "Interrupts.h"

namespace cli {

namespace {

TerminalRead ReadCharacter(int Fd, const sigset_t& Waiting, std::mbstate_t& State,
                           wchar_t& Character) {
  for (;;) {
    if (InterruptSignal()) return TerminalRead::Interrupted;
    pollfd ready{Fd, POLLIN, 0};
    if (::ppoll(&ready, 1, nullptr, &Waiting) < 0) {
      if (errno == EINTR) continue;
      return TerminalRead::Failed;
    }
    char byte = 0;
    const ssize_t n = ::read(Fd, &byte, 1);
    if (n == 0) return TerminalRead::End;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return TerminalRead::Failed;
    }
    const std::size_t used = std::mbrtowc(&Character, &byte, 1, &State);
    if (used == static_cast<std::size_t>(-2)) continue;
    if (used == static_cast<std::size_t>(-1)) {
      State = std::mbstate_t();
      continue;
    }
    return TerminalRead::Character;
  }
}

}  // namespace

TerminalRead ReadTerminalCharacter(int Fd, std::mbstate_t& State, wchar_t& Character) {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  sigset_t outside;
  if (::pthread_sigmask(SIG_BLOCK, &interrupts, &outside) != 0) return TerminalRead::Failed;
  sigset_t waiting = outside;
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);
  const TerminalRead result = ReadCharacter(Fd, waiting, State, Character);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  errno = error;
  return result;
}

}  // namespace cli
#endif
