// Running the built voskel program from a test: its arguments, environment and terminal, and
// what it printed and how it ended.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace e2e {

struct RunResult {
  int ExitCode = -1;  // the exit status, or -1 when the program died of a signal
  std::string Out;
  std::string Err;
};

struct RunOptions {
  // Added to (or replacing in) the test's own environment; LC_ALL is C.UTF-8 unless set here.
  std::map<std::string, std::string> Env;
  // Gives the program a pseudo-terminal as its stderr (what it writes there lands in Err).
  bool ErrIsTerminal = false;
  // When set, stdout goes to this file instead of Out.
  std::string OutFile;
  // Standard input: this file, or /dev/null when empty.
  std::string InFile;
};

RunResult RunVoskel(const std::vector<std::string>& Args, const RunOptions& Options = {});

#if !defined(_WIN32)
// What the program is started with: the test's environment with LC_ALL C.UTF-8 and Env added
// (or replacing), and the program's path before Args; each as "K=V" texts and argument texts.
std::vector<std::string> ProgramEnvironment(const std::map<std::string, std::string>& Env);
std::vector<std::string> ProgramArguments(const std::vector<std::string>& Args);
// Pointers to Texts, null-terminated, as exec takes them; valid while Texts lives.
std::vector<char*> NullTerminated(std::vector<std::string>& Texts);
#endif

#if !defined(_WIN32)
// voskel started in the background (standard input and output /dev/null), its stderr kept to
// be read when it ends; a run still going is waited for by the destructor.
class BackgroundRun {
 public:
  explicit BackgroundRun(const std::vector<std::string>& Args);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  int Pid() const { return FPid; }
  bool Running();
  // Whether voskel (not yet the child before it starts voskel) has the file Path open: for a
  // database, a sign that it is past putting its interrupt handlers in place.
  bool HasOpen(const std::string& Path) const;
  void Signal(int Number);
  RunResult Wait();

 private:
  int FPid = -1;
  int FErr = -1;
  int FStatus = 0;
};
#endif

// Utf8 as the program's terminal shows it: as it is where the terminal is UTF-8 (the tests run
// in C.UTF-8); on Windows in the program's code page, '?' for each character it lacks.
std::string TerminalText(const std::string& Utf8);

#if defined(_WIN32)
// The code page the program's terminal text is in: the ANSI one, as it writes to no console.
unsigned ProgramCodePage();
#endif

// A fresh temporary directory for the running test, removed by the destructor.
using voskel::test::TempDir;

// A temporary directory holding the example shop, made by `voskel example --create`.
class ShopDatabase : public TempDir {
 public:
  ShopDatabase();
  const std::string& File() const { return FFile; }

 private:
  std::string FFile;
};

// Runs python3 with Args (each quoted) and returns what it printed, its errors included.
std::string RunPython(const std::vector<std::string>& Args);

std::string ExamplesDir();
std::string ReadFileBytes(const std::string& Path);

}  // namespace e2e
