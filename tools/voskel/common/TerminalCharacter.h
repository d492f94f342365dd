// One character typed at a terminal, read for the line editor: the wait ends for a character,
// the end of the input, or SIGINT/SIGTERM, even one that came just before the wait began.
// POSIX only.
#pragma once

#include <cwchar>

namespace cli {

enum class TerminalRead { Character, End, Interrupted, Failed };

// Reads the bytes of one character of the locale's encoding from Fd into Character; State
// carries a character's first bytes from one call to the next. A byte that begins no character
// is dropped. Interrupted when InterruptSignal() is set, before or during the wait; Failed with
// errno from the system.
TerminalRead ReadTerminalCharacter(int Fd, std::mbstate_t& State, wchar_t& Character);

}  // namespace cli
