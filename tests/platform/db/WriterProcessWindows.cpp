#if defined(_WIN32)
#include <windows.h>

#include <stdexcept>

#include "platform/db/WriterProcess.h"

namespace voskel::test {

namespace {

// The exit code the kill gives; the writer's own are 0 to 4.
constexpr UINT kKilled = 0x4B494C4C;

std::runtime_error Failure(const char* What, DWORD Code) {
  return std::runtime_error(std::string(What) + " failed: Windows error " + std::to_string(Code));
}

HANDLE Handle(std::intptr_t Value) {
  return reinterpret_cast<HANDLE>(Value);
}

// The writer program lies beside the test program.
std::string WriterPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n == MAX_PATH) throw Failure("GetModuleFileName", GetLastError());
  std::string s(path, n);
  return s.substr(0, s.find_last_of("/\\") + 1) + "durability_writer.exe";
}

}  // namespace

WriterProcess::WriterProcess(const std::string& File, std::int64_t First, WriteKind Kind) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
    throw Failure("CreatePipe", GetLastError());
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);  // the child gets only its own end
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  // Windows paths hold no quotation marks, so quoting each one is enough.
  std::string command = "\"" + WriterPath() + "\" \"" + File + "\" " + std::to_string(First) +
                        (Kind == WriteKind::Scripts ? " scripts" : " posts");
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &info);
  const DWORD error = GetLastError();
  CloseHandle(writeEnd);  // the read end sees the end once the writer's copy is gone
  if (!started) {
    CloseHandle(readEnd);
    throw Failure("CreateProcess", error);
  }
  CloseHandle(info.hThread);
  FProcess = reinterpret_cast<std::intptr_t>(info.hProcess);
  FReports = reinterpret_cast<std::intptr_t>(readEnd);
}

WriterProcess::~WriterProcess() {
  if (!FEnded) {
    Kill();
    WaitKilled();
  }
  CloseHandle(Handle(FReports));
  CloseHandle(Handle(FProcess));
}

bool WriterProcess::NextId(std::int64_t& Id) {
  // A pipe may hand over part of a report at a time.
  char* out = reinterpret_cast<char*>(&Id);
  DWORD got = 0;
  for (DWORD total = 0; total < sizeof Id; total += got)
    if (!ReadFile(Handle(FReports), out + total, sizeof Id - total, &got, nullptr) || got == 0)
      return false;
  return true;
}

void WriterProcess::Kill() {
  TerminateProcess(Handle(FProcess), kKilled);
}

bool WriterProcess::WaitKilled() {
  WaitForSingleObject(Handle(FProcess), INFINITE);
  FEnded = true;
  DWORD code = 0;
  return GetExitCodeProcess(Handle(FProcess), &code) && code == kKilled;
}

}  // namespace voskel::test

#endif  // _WIN32
