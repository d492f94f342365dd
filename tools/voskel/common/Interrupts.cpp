// The POSIX side of interrupts: sigaction handlers for SIGINT and SIGTERM.
#if !defined(_WIN32)
#include "Interrupts.h"

#include <signal.h>

#include "Console.h"
#include "vcl/DBCancel.h"

namespace cli {

namespace {

volatile sig_atomic_t gSignal = 0;

extern "C" void OnInterrupt(int Signal) {
  if (gSignal != 0) {
    // The second one: the user does not wait for the statement to stop.
    signal(Signal, SIG_DFL);
    raise(Signal);
    return;
  }
  gSignal = Signal;
  Dbcancel::CancelStatements();
}

}  // namespace

void CatchInterrupts(bool RestartReads) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = RestartReads ? SA_RESTART : 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void ResetInterrupt() {
  gSignal = 0;
  Dbcancel::ResetCancel();
}

int InterruptSignal() {
  return gSignal;
}

int InterruptedExitCode() {
  return gSignal != 0 ? 128 + gSignal : ExitFailure;
}

const char* InterruptText() {
  return gSignal == SIGTERM ? "interrupted (SIGTERM)" : "interrupted (SIGINT)";
}

}  // namespace cli
#endif
