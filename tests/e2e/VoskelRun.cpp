// Spawning voskel with pipes (or a pseudo-terminal) and collecting its output. Windows spawns it
// in VoskelRunWindows.cpp.
#include "VoskelRun.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "../PosixCompat.h"

#if !defined(_WIN32)
// Runs the program in a child process and collects its output and exit code. RunVoskel spawns it,
// reads both streams to their end and then reaps it; BackgroundRun leaves it running, so that a
// test can look at its open files and signal it before Wait collects stderr and the status.
// RunVoskel and TerminalSession take their arguments and environment from the same helpers, while
// BackgroundRun passes on the test's own environment.
extern char** environ;
#endif

namespace e2e {

#if !defined(_WIN32)
namespace {

void Check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string(What) + " failed");
}

}  // namespace

// Three layers, the later winning: the test's own environment, LC_ALL, then Env, which can
// therefore replace even LC_ALL. The map keeps each name once.
std::vector<std::string> ProgramEnvironment(const std::map<std::string, std::string>& Env) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    // The first '=' ends the name, so "A=b=c" gives A the value "b=c".
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["LC_ALL"] = "C.UTF-8";
  for (const auto& [k, v] : Env) env[k] = v;
  std::vector<std::string> texts;
  for (const auto& [k, v] : env) texts.push_back(k + "=" + v);
  return texts;
}

std::vector<std::string> ProgramArguments(const std::vector<std::string>& Args) {
  std::vector<std::string> texts = {VOSKEL_PROGRAM};
  texts.insert(texts.end(), Args.begin(), Args.end());
  return texts;
}

// The pointers lead into the strings of Texts, so Texts must outlive the result and not change
// meanwhile.
std::vector<char*> NullTerminated(std::vector<std::string>& Texts) {
  std::vector<char*> pointers;
  for (std::string& s : Texts) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

RunResult RunVoskel(const std::vector<std::string>& Args, const RunOptions& Options) {
  std::vector<std::string> envStrings = ProgramEnvironment(Options.Env);
  std::vector<char*> envp = NullTerminated(envStrings);
  std::vector<std::string> argStrings = ProgramArguments(Args);
  std::vector<char*> argv = NullTerminated(argStrings);

  int out[2], err[2];
  // Close-on-exec keeps the pipe's own descriptors out of the program; the copies that dup2 makes
  // for 1 and 2 do not carry the flag.
  Check(pipe2(out, O_CLOEXEC) == 0, "pipe");
  if (Options.ErrIsTerminal) {
    int master = -1, slave = -1;
    Check(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0, "openpty");
    err[0] = master;
    err[1] = slave;
  } else {
    Check(pipe2(err, O_CLOEXEC) == 0, "pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without an input file the program meets the end of input at once instead of reading the test's
  // own stdin.
  posix_spawn_file_actions_addopen(
      &actions, 0, Options.InFile.empty() ? "/dev/null" : Options.InFile.c_str(), O_RDONLY, 0);
  // OutFile is opened without O_CREAT, so it must exist already. The pipe then has no writer and
  // result.Out stays empty.
  if (Options.OutFile.empty())
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, Options.OutFile.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or the reads below would never see the end of a
  // stream.
  close(out[1]);
  close(err[1]);
  Check(rc == 0, "posix_spawn");

  RunResult result;
  // Both streams are read side by side: a program stuck on a full stderr pipe would never finish
  // the stdout being waited for, or the other way round.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int streams = 2;
  while (streams > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up can come without POLLIN and still has to reach read, whose result ends the
      // stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // End of a pipe, or EIO once the last writer of the terminal is gone.
        close(fds[i].fd);
        // poll skips a negative descriptor, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --streams;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (Options.ErrIsTerminal) {
    // The terminal writes line ends as CR LF.
    std::string plain;
    // Only a CR directly before LF goes: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < result.Err.size(); ++i)
      if (!(result.Err[i] == '\r' && i + 1 < result.Err.size() && result.Err[i + 1] == '\n'))
        plain += result.Err[i];
    result.Err = plain;
  }
  return result;
}

// Only stderr is kept; stdin and stdout are /dev/null.
BackgroundRun::BackgroundRun(const std::vector<std::string>& Args) {
  int err[2];
  Check(pipe(err) == 0, "pipe");
  FPid = fork();
  Check(FPid >= 0, "fork");
  if (FPid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    std::vector<char*> argv{const_cast<char*>(VOSKEL_PROGRAM)};
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VOSKEL_PROGRAM, argv.data());
    _exit(127);
  }
  close(err[1]);
  FErr = err[0];
}

// Waits without killing, so destruction lasts until the program ends.
BackgroundRun::~BackgroundRun() {
  if (FPid > 0) Wait();
}

// Once the program has ended, this call reaps it and FStatus keeps the status for Wait.
bool BackgroundRun::Running() {
  return waitpid(FPid, &FStatus, WNOHANG) == 0;
}

bool BackgroundRun::HasOpen(const std::string& Path) const {
  // The test's own descriptors stay open in the child until it starts voskel.
  std::error_code ec;
  // A process that is gone has no links here: the errors land in ec and the answer is false.
  const std::string proc = "/proc/" + std::to_string(FPid);
  if (std::filesystem::read_symlink(proc + "/exe", ec) !=
      std::filesystem::canonical(VOSKEL_PROGRAM, ec))
    return false;
  // These links hold absolute, resolved paths and are compared as they are, so Path must have that
  // form.
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", ec))
    if (std::filesystem::read_symlink(fd.path(), ec) == std::filesystem::path(Path)) return true;
  return false;
}

void BackgroundRun::Signal(int Number) {
  kill(FPid, Number);
}

RunResult BackgroundRun::Wait() {
  RunResult r;
  char buf[4096];
  for (ssize_t n; (n = read(FErr, buf, sizeof buf)) > 0;)
    r.Err.append(buf, static_cast<std::size_t>(n));
  close(FErr);
  // If Running has already reaped the program, this fails and leaves FStatus as Running set it.
  waitpid(FPid, &FStatus, 0);
  FPid = -1;
  r.ExitCode = WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1;
  return r;
}

// Nothing to convert here: ProgramEnvironment sets a UTF-8 locale.
std::string TerminalText(const std::string& Utf8) {
  return Utf8;
}
#endif  // !_WIN32

// The program itself makes the database, so a failure there throws from the constructor with its
// stderr.
ShopDatabase::ShopDatabase() : FFile(*this / "shop.db") {
  const RunResult r = RunVoskel({"example", "--create", FFile});
  if (r.ExitCode != 0) throw std::runtime_error("voskel example --create failed: " + r.Err);
}

std::string ExamplesDir() {
  return VOSKEL_EXAMPLES_DIR;
}

// Binary mode keeps the bytes as stored; a file that cannot be opened gives an empty string, as an
// empty file does.
std::string ReadFileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace e2e
