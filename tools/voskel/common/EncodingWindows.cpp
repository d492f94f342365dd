// Conversions on Windows. The terminal's code page is the console's output code page
// (GetConsoleOutputCP); a program without a console uses the ANSI one, as Windows programs do.
// It holds for all the program reads and writes: the output, a SQL file or standard input, and
// the arguments, which are read in Unicode and converted to it. Where standard output and error
// are both a console, the text is UTF-8 instead and reaches the console in Unicode, which shows
// every character; the files read stay in the console's code page. The framework's code page has
// one byte a character, so its 128 upper bytes are converted once, to a table.
#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "Arguments.h"
#include "Encoding.h"

namespace cli {

namespace {

constexpr UINT kFrameworkCodePage = 1251;

struct CodePages {
  UINT Output = 20127;
  std::string Name = "ANSI_X3.4-1968";
  UINT Files = 20127;    // of what files and standard input hold
  bool Console = false;  // Output is UTF-8 for the console's streams
};

CodePages& Pages() {
  static CodePages pages;
  return pages;
}

std::string NameOf(UINT CodePage) {
  if (CodePage == CP_UTF8) return "UTF-8";
  if (CodePage == 20127) return "ANSI_X3.4-1968";
  if (CodePage >= 28591 && CodePage <= 28605) return "ISO-8859-" + std::to_string(CodePage - 28590);
  return "CP" + std::to_string(CodePage);
}

bool IsAscii(const std::string& Text) {
  for (unsigned char c : Text)
    if (c >= 0x80) return false;
  return true;
}

// Windows maps the byte Windows-1251 leaves undefined (0x98) to a C1 control; no text holds one.
bool IsC1(wchar_t C) {
  return C >= 0x80 && C <= 0x9F;
}

// The framework's byte 0x80 + i in CodePage, or '?' where it has no form there (best fit is
// taken where Windows has one: the terminal shows the nearest character).
std::array<std::string, 128> UpperHalfIn(UINT CodePage) {
  std::array<std::string, 128> table;
  for (int i = 0; i < 128; ++i) {
    const char byte = static_cast<char>(0x80 + i);
    wchar_t wide = 0;
    table[i] = "?";
    if (MultiByteToWideChar(kFrameworkCodePage, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) != 1 ||
        IsC1(wide))
      continue;
    char out[8];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CodePage, 0, &wide, 1, out, sizeof out, nullptr,
                                      CodePage == CP_UTF8 ? nullptr : &usedDefault);
    if (n > 0 && !usedDefault) table[i].assign(out, static_cast<std::size_t>(n));
  }
  return table;
}

std::string Convert(const std::array<std::string, 128>& Table, const std::string& Text) {
  if (IsAscii(Text)) return Text;
  std::string out;
  out.reserve(Text.size());
  for (unsigned char c : Text) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      out += Table[c - 0x80];
  }
  return out;
}

bool IsConsole(DWORD Which) {
  const HANDLE h = GetStdHandle(Which);
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// UTF-8 text written to a console through WriteConsoleW. A line goes out when it ends; a
// character whose bytes two writes split waits for the rest.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE Console) : FConsole(Console) {}

 protected:
  std::streamsize xsputn(const char* Text, std::streamsize Count) override {
    FPending.append(Text, static_cast<std::size_t>(Count));
    const bool line = std::memchr(Text, '\n', static_cast<std::size_t>(Count)) != nullptr;
    if ((line || FPending.size() >= kChunk) && !Send()) return 0;
    return Count;
  }
  int_type overflow(int_type C) override {
    if (traits_type::eq_int_type(C, traits_type::eof()))
      return Send() ? traits_type::not_eof(C) : traits_type::eof();
    FPending += traits_type::to_char_type(C);
    if ((FPending.back() == '\n' || FPending.size() >= kChunk) && !Send())
      return traits_type::eof();
    return C;
  }
  int sync() override { return Send() ? 0 : -1; }

 private:
  static constexpr std::size_t kChunk = 16384;

  // The bytes up to the last whole character.
  std::size_t Whole() const {
    const std::size_t size = FPending.size();
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
      const unsigned char b = static_cast<unsigned char>(FPending[size - back]);
      if ((b & 0xC0) == 0x80) continue;
      const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      return length > back ? size - back : size;
    }
    return size;
  }

  bool Send() {
    const std::size_t whole = Whole();
    if (whole == 0) return true;
    const int length = static_cast<int>(whole);
    const int n = MultiByteToWideChar(CP_UTF8, 0, FPending.data(), length, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, FPending.data(), length, &wide[0], n);
    for (std::size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, kChunk));
      if (!WriteConsoleW(FConsole, wide.data() + at, ask, &written, nullptr) || written == 0)
        return false;
      at += written;
    }
    FPending.erase(0, whole);
    return true;
  }

  HANDLE FConsole;
  std::string FPending;
};

}  // namespace

void InitializeEncoding() {
  // Binary streams: the bytes written are those of the text (CSV's CR LF stays CR LF, and a
  // Ctrl-Z read from a file or a pipe is a byte, not the end of the input).
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  CodePages& pages = Pages();
  const UINT console = GetConsoleOutputCP();
  pages.Files = console != 0 ? console : GetACP();
  pages.Console = IsConsole(STD_OUTPUT_HANDLE) && IsConsole(STD_ERROR_HANDLE);
  pages.Output = pages.Console ? CP_UTF8 : pages.Files;
  pages.Name = NameOf(pages.Output);
}

void UseConsoleStreams() {
  if (!Pages().Console) return;
  std::cout.flush();
  std::cerr.flush();
  // Never freed: the streams are flushed once more as the program ends.
  std::cout.rdbuf(new ConsoleBuffer(GetStdHandle(STD_OUTPUT_HANDLE)));
  std::cerr.rdbuf(new ConsoleBuffer(GetStdHandle(STD_ERROR_HANDLE)));
}

std::string FileTextToTerminal(std::string&& Bytes) {
  const CodePages& pages = Pages();
  if (pages.Files == pages.Output || IsAscii(Bytes) || Bytes.size() > 0x7FFFFFFF) return Bytes;
  const int length = static_cast<int>(Bytes.size());
  // Text the code page cannot read is left as it is, for FromTerminal to refuse.
  const int n =
      MultiByteToWideChar(pages.Files, MB_ERR_INVALID_CHARS, Bytes.data(), length, nullptr, 0);
  if (n <= 0) return Bytes;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(pages.Files, MB_ERR_INVALID_CHARS, Bytes.data(), length, &wide[0], n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (m <= 0) return Bytes;
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, &out[0], m, nullptr, nullptr);
  return out;
}

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) throw UsageError("cannot read the command line");
  struct Freer {
    wchar_t** P;
    ~Freer() { LocalFree(P); }
  } freer{wide};
  const UINT codePage = Pages().Output;
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    const int length = static_cast<int>(wcslen(wide[i]));
    std::string arg;
    BOOL usedDefault = FALSE;
    BOOL* used = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    if (length > 0) {
      const int n =
          WideCharToMultiByte(codePage, flags, wide[i], length, nullptr, 0, nullptr, used);
      if (n > 0) {
        arg.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(codePage, flags, wide[i], length, &arg[0], n, nullptr, used);
      }
      if (n <= 0 || usedDefault)
        throw UsageError("argument " + std::to_string(i) +
                         " has characters that the terminal's code page (" + NameOf(codePage) +
                         ") cannot show");
    }
    args.push_back(std::move(arg));
  }
  return args;
}

const std::string& TerminalCodeset() {
  return Pages().Name;
}

unsigned TerminalCodePage() {
  return Pages().Output;
}

std::string ToTerminal(const std::string& Text) {
  if (Pages().Output == kFrameworkCodePage) return Text;
  static const std::array<std::string, 128> table = UpperHalfIn(Pages().Output);
  return Convert(table, Text);
}

std::string ToTerminal(const AnsiString& Text) {
  return ToTerminal(Text.str());
}

std::string ToUtf8(const AnsiString& Text) {
  static const std::array<std::string, 128> table = UpperHalfIn(CP_UTF8);
  return Convert(table, Text.str());
}

AnsiString FromTerminal(std::string&& Text, const std::string& What) {
  if (IsAscii(Text) || Pages().Output == kFrameworkCodePage) return AnsiString(std::move(Text));
  return FromTerminal(static_cast<const std::string&>(Text), What);
}

AnsiString FromTerminal(const std::string& Text, const std::string& What) {
  const UINT from = Pages().Output;
  if (IsAscii(Text) || from == kFrameworkCodePage) return AnsiString(Text);
  const std::string refused =
      What + " has characters that the 8-bit code page (Windows-1251) cannot hold";
  if (Text.size() > 0x7FFFFFFF) throw UsageError(refused);
  const int length = static_cast<int>(Text.size());
  const int wideLength =
      MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, Text.data(), length, nullptr, 0);
  if (wideLength <= 0) throw UsageError(refused);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, Text.data(), length, &wide[0], wideLength);
  for (const wchar_t c : wide)
    if (IsC1(c)) throw UsageError(refused);
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(kFrameworkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                    wideLength, nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) throw UsageError(refused);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(kFrameworkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, &out[0], n,
                      nullptr, &usedDefault);
  if (usedDefault) throw UsageError(refused);
  return AnsiString(std::move(out));
}

}  // namespace cli

#endif  // _WIN32
