/*
 * Forks a child that runs PostRows on a pipe's write end while the parent keeps the read end and
 * the process id.
 */
#if !defined(_WIN32)
#include "platform/db/WriterProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/db/DurabilityWriter.h"

namespace voskel::test {

WriterProcess::WriterProcess(const std::string& File, std::int64_t First, WriteKind Kind) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    close(fds[0]);
    PostRows(File, First, fds[1], Kind);
  }
  // If the parent kept this copy open, NextId would block after the child's death instead of
  // reaching end of file.
  close(fds[1]);
  FProcess = child;
  FReports = fds[0];
}

WriterProcess::~WriterProcess() {
  if (!FEnded) {
    Kill();
    WaitKilled();
  }
  close(static_cast<int>(FReports));
}

bool WriterProcess::NextId(std::int64_t& Id) {
  // End of file gives 0 and an error -1; neither equals 8, so both return false.
  return read(static_cast<int>(FReports), &Id, sizeof Id) == static_cast<ssize_t>(sizeof Id);
}

void WriterProcess::Kill() {
  kill(static_cast<pid_t>(FProcess), SIGKILL);
}

bool WriterProcess::WaitKilled() {
  int status = 0;
  waitpid(static_cast<pid_t>(FProcess), &status, 0);
  // Once reaped, the id may be reused, so the destructor must not signal it again.
  FEnded = true;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace voskel::test

#endif  // !_WIN32
