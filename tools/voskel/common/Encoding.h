// Conversion between the framework's 8-bit texts (Windows-1251, the code page of the package's
// messages) and the text of the terminal (the codeset of the user's locale) or UTF-8 (CSV).
#pragma once

#include <string>
#include <vector>

#include "vcl/System.h"

namespace cli {

// Reads the terminal's codeset; call once, after setlocale(LC_ALL, "").
void InitializeEncoding();
// Where the terminal is a Windows console (standard output and error both), the program's text
// goes to it in Unicode: the console shows every character, whatever its code page. The
// terminal's codeset is then UTF-8, and std::cout and std::cerr write to the console. Called by
// the program only (its application module shares the streams); nothing to do elsewhere.
void UseConsoleStreams();
// Text read from a file or standard input, in the terminal's codeset: on a Windows console
// written in Unicode, such text is still in the console's code page, and is converted.
std::string FileTextToTerminal(std::string&& Bytes);
// The program's arguments (without its name) in the terminal's codeset. On Windows they are read
// as the system passed them, in Unicode; UsageError when one has a character that codeset lacks.
std::vector<std::string> ProgramArguments(int Argc, char** Argv);
// The codeset InitializeEncoding found ("UTF-8", "ANSI_X3.4-1968", ...).
const std::string& TerminalCodeset();
#if defined(_WIN32)
// Its code page number: the console's output code page, or the ANSI one without a console.
unsigned TerminalCodePage();
#endif

// Framework text for display: a character the terminal's codeset cannot show becomes '?' (or
// its transliteration), so output never fails.
std::string ToTerminal(const AnsiString& Text);
std::string ToTerminal(const std::string& Text);
// Framework text as UTF-8, whatever the locale.
std::string ToUtf8(const AnsiString& Text);

// Text the user typed, for the framework. Strict: UsageError naming What when the text is not
// valid in the terminal's codeset or has characters Windows-1251 cannot hold.
AnsiString FromTerminal(const std::string& Text, const std::string& What);
// The same, taking Text over: a large text is not held twice where it needs no conversion.
AnsiString FromTerminal(std::string&& Text, const std::string& What);

}  // namespace cli
