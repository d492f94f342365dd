// Ctrl-C and SIGTERM while a command works on a database. The first stops the running statement
// (DBCancel) and is remembered, so that the command ends as the database left things and says
// so; a second ends the program at once, as the signal does by default.
#pragma once

namespace cli {

// From here until the program ends; before it, the signals end the program as usual.
void CatchInterrupts();
// The signal that came (SIGINT or SIGTERM), or 0.
int InterruptSignal();
// 128 + the signal, as a shell reports a program the signal ended; ExitFailure without one.
int InterruptedExitCode();
// "interrupted (SIGINT)" or "interrupted (SIGTERM)".
const char* InterruptText();

}  // namespace cli
