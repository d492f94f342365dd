// The Windows side of interrupts: a console control handler, which runs on a thread of its own.
#if defined(_WIN32)
#include <windows.h>

#include <atomic>

#include "Console.h"
#include "Interrupts.h"
#include "vcl/DBCancel.h"

namespace cli {

namespace {

constexpr int kSigInt = 2;
constexpr int kSigTerm = 15;

std::atomic<int> gSignal{0};

BOOL WINAPI OnControl(DWORD Event) {
  const int signal = Event == CTRL_C_EVENT ? kSigInt : kSigTerm;
  int none = 0;
  // The second one: the default handler ends the program.
  if (!gSignal.compare_exchange_strong(none, signal)) return FALSE;
  Dbcancel::CancelStatements();
  return TRUE;
}

}  // namespace

void CatchInterrupts(bool) {
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void ResetInterrupt() {
  gSignal.store(0);
  Dbcancel::ResetCancel();
}

int InterruptSignal() {
  return gSignal.load();
}

int InterruptedExitCode() {
  const int signal = gSignal.load();
  return signal != 0 ? 128 + signal : ExitFailure;
}

const char* InterruptText() {
  return gSignal.load() == kSigTerm ? "interrupted (SIGTERM)" : "interrupted (SIGINT)";
}

}  // namespace cli
#endif
