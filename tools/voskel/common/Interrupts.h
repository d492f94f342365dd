// Ctrl-C and SIGTERM while a command works on a database. The first stops the running statement
// (DBCancel) and is remembered, so that the command ends as the database left things and says
// so; a second ends the program at once, as the signal does by default.
#pragma once

namespace cli {

// From here until the program ends; before it, the signals end the program as usual. With
// RestartReads false a signal also ends a read from the terminal that waits (EINTR), as the
// shell wants while it waits for a line.
void CatchInterrupts(bool RestartReads = true);
// Forgets the signal that came and lets statements start again, for the shell, which goes on
// after an interrupted statement.
void ResetInterrupt();
// The signal that came (SIGINT or SIGTERM), or 0.
int InterruptSignal();
// 128 + the signal, as a shell reports a program the signal ended; ExitFailure without one.
int InterruptedExitCode();
// "interrupted (SIGINT)" or "interrupted (SIGTERM)".
const char* InterruptText();

}  // namespace cli
