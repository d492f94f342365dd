// Spawning voskel on Windows: CreateProcess with its standard handles on files (the output is
// read back once the program has ended, so a full pipe can never stall it). There is no
// pseudo-terminal to give it.
// The arguments (UTF-8 in the tests) are passed in Unicode; the program, whose output is no
// console, writes the ANSI code page it shares with the test (under wine, that of the locale the
// test started in).
#if defined(_WIN32)
#include <windows.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "VoskelRun.h"

namespace e2e {

namespace {

void Check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string(What) + " failed");
}

// Arg quoted so that the C runtime's parser gives it back whole: backslashes are doubled only
// where a quote follows them.
std::string Quoted(const std::string& Arg) {
  if (!Arg.empty() && Arg.find_first_of(" \t\n\v\"") == std::string::npos) return Arg;
  std::string out = "\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    for (; i < Arg.size() && Arg[i] == '\\'; ++i) ++backslashes;
    if (i == Arg.size()) {
      out.append(backslashes * 2, '\\');
      break;
    }
    out.append(Arg[i] == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out += Arg[i];
  }
  return out + "\"";
}

// Closes the handle when it goes.
struct Handle {
  HANDLE H = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (H != INVALID_HANDLE_VALUE && H != nullptr) CloseHandle(H);
  }
};

HANDLE Open(const std::string& Path, DWORD Access, DWORD Disposition, DWORD Flags = 0) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE h =
      CreateFileA(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &inherit, Disposition, FILE_ATTRIBUTE_NORMAL | Flags, nullptr);
  Check(h != INVALID_HANDLE_VALUE, "CreateFile");
  return h;
}

// A fresh temporary file, deleted when its handle closes.
HANDLE Scratch() {
  char dir[MAX_PATH + 1], name[MAX_PATH + 1];
  Check(GetTempPathA(sizeof dir, dir) != 0, "GetTempPath");
  Check(GetTempFileNameA(dir, "vsk", 0, name) != 0, "GetTempFileName");
  return Open(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
}

std::string ReadBack(HANDLE File) {
  Check(SetFilePointer(File, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER, "SetFilePointer");
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(File, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  return text;
}

std::wstring Wide(const std::string& Utf8) {
  if (Utf8.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), nullptr, 0);
  Check(n > 0, "MultiByteToWideChar");
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), &out[0], n);
  return out;
}

// The environment block: the test's own variables with Changes applied.
std::string Environment(const std::map<std::string, std::string>& Changes) {
  std::map<std::string, std::string> env;
  char* block = GetEnvironmentStringsA();
  Check(block != nullptr, "GetEnvironmentStrings");
  for (const char* p = block; *p; p += std::strlen(p) + 1) {
    const std::string entry(p);
    const std::size_t eq = entry.find('=', 1);  // "=C:=C:\..." names start with '='
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsA(block);
  for (const auto& [k, v] : Changes) env[k] = v;
  std::string out;
  for (const auto& [k, v] : env) out += k + "=" + v + '\0';
  return out + '\0';
}

}  // namespace

RunResult RunVoskel(const std::vector<std::string>& Args, const RunOptions& Options) {
  if (Options.ErrIsTerminal) throw std::runtime_error("Windows has no pseudo-terminal to give");
  std::string commandLine = Quoted(VOSKEL_PROGRAM);
  for (const std::string& a : Args) commandLine += " " + Quoted(a);
  std::wstring wideCommandLine = Wide(commandLine);
  std::map<std::string, std::string> changes = {{"LC_ALL", "C.UTF-8"}};
  for (const auto& [k, v] : Options.Env) changes[k] = v;
  std::string environment = Environment(changes);

  Handle in, out, err;
  in.H = Open(Options.InFile.empty() ? "NUL" : Options.InFile, GENERIC_READ, OPEN_EXISTING);
  out.H = Options.OutFile.empty() ? Scratch() : Open(Options.OutFile, GENERIC_WRITE, OPEN_EXISTING);
  err.H = Scratch();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.H;
  startup.hStdOutput = out.H;
  startup.hStdError = err.H;
  PROCESS_INFORMATION process{};
  Check(CreateProcessW(nullptr, &wideCommandLine[0], nullptr, nullptr, TRUE, 0, &environment[0],
                       nullptr, &startup, &process) != 0,
        "CreateProcess");
  CloseHandle(process.hThread);
  Handle running;
  running.H = process.hProcess;
  Check(WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0, "WaitForSingleObject");
  DWORD code = 0;
  Check(GetExitCodeProcess(process.hProcess, &code) != 0, "GetExitCodeProcess");

  RunResult result;
  // An unhandled exception ends a process with its NTSTATUS (0xC0000005, ...): the signal's
  // counterpart.
  result.ExitCode = code >= 0xC0000000u ? -1 : static_cast<int>(code);
  if (Options.OutFile.empty()) result.Out = ReadBack(out.H);
  result.Err = ReadBack(err.H);
  return result;
}

unsigned ProgramCodePage() {
  return GetACP();
}

std::string TerminalText(const std::string& Utf8) {
  const std::wstring wide = Wide(Utf8);
  if (wide.empty()) return std::string();
  const UINT codePage = ProgramCodePage();
  const int length = static_cast<int>(wide.size());
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int n =
      WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, fallback, nullptr);
  Check(n > 0, "WideCharToMultiByte");
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), length, &out[0], n, fallback, nullptr);
  return out;
}

}  // namespace e2e

#endif  // _WIN32
