// Conversions between Windows-1251, the terminal's codeset and UTF-8: the framework's own tables
// for UTF-8, iconv (one descriptor per direction) for any other codeset; pure ASCII text, the
// common case, is passed through untouched. Windows has its own: EncodingWindows.cpp.
#if !defined(_WIN32)
#include "Encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <memory>

#include "Arguments.h"
#include "vcl/SysUtils.h"

namespace cli {

namespace {

constexpr const char* kFrameworkCodePage = "CP1251";

// The terminal's codeset and, found once rather than for every text, what it is.
struct TerminalCodesetInfo {
  std::string Name = "ANSI_X3.4-1968";
  bool Utf8 = false;
  bool CodePage = false;  // the framework's own 8-bit code page
};

TerminalCodesetInfo& Codeset() {
  static TerminalCodesetInfo codeset;
  return codeset;
}

bool IsAscii(const std::string& Text) {
  return Sysutils::IsAsciiText(Text);
}

class Converter {
 public:
  Converter(const std::string& To, const std::string& From)
      : FHandle(iconv_open(To.c_str(), From.c_str())) {}
  ~Converter() {
    if (Valid()) iconv_close(FHandle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts Text; with Lenient an unconvertible byte becomes '?', otherwise false is returned.
  bool Convert(const std::string& Text, std::string& Out, bool Lenient) {
    Out.clear();
    if (!Valid()) return false;
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(Text.data());
    std::size_t inLeft = Text.size();
    char buffer[16384];
    for (;;) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t rc = inLeft ? iconv(FHandle, &in, &inLeft, &out, &outLeft)
                                    : iconv(FHandle, nullptr, nullptr, &out, &outLeft);
      Out.append(buffer, static_cast<std::size_t>(out - buffer));
      if (rc != static_cast<std::size_t>(-1)) {
        if (inLeft == 0 && out == buffer) return true;
        continue;
      }
      if (errno == E2BIG) continue;
      if (!Lenient) return false;
      // EILSEQ or a sequence cut off at the end (EINVAL): skip one byte.
      Out += '?';
      ++in;
      --inLeft;
    }
  }

 private:
  iconv_t FHandle;
};

std::string ConvertLenient(Converter& C, const std::string& Text) {
  if (IsAscii(Text)) return Text;
  std::string out;
  if (C.Valid())
    C.Convert(Text, out, true);
  else
    for (unsigned char c : Text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

bool SameCodeset(const std::string& A, const char* B) {
  auto norm = [](std::string s) {
    std::string r;
    for (char c : s)
      if (c != '-' && c != '_') r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
  };
  return norm(A) == norm(B);
}

}  // namespace

void InitializeEncoding() {
  const char* codeset = nl_langinfo(CODESET);
  TerminalCodesetInfo& info = Codeset();
  info.Name = codeset && *codeset ? codeset : "ANSI_X3.4-1968";
  info.Utf8 = SameCodeset(info.Name, "UTF8");
  info.CodePage =
      SameCodeset(info.Name, kFrameworkCodePage) || SameCodeset(info.Name, "WINDOWS1251");
}

std::vector<std::string> ProgramArguments(int Argc, char** Argv) {
  return std::vector<std::string>(Argv + (Argc > 0 ? 1 : 0), Argv + (Argc > 0 ? Argc : 0));
}

void UseConsoleStreams() {}

std::string FileTextToTerminal(std::string&& Bytes) {
  return std::move(Bytes);
}

const std::string& TerminalCodeset() {
  return Codeset().Name;
}

std::string ToTerminal(const std::string& Text) {
  const TerminalCodesetInfo& info = Codeset();
  if (info.CodePage) return Text;
  if (info.Utf8) return Sysutils::AnsiToUtf8(Text);
  static Converter converter(info.Name + "//TRANSLIT", kFrameworkCodePage);
  return ConvertLenient(converter, Text);
}

std::string ToTerminal(const AnsiString& Text) {
  return ToTerminal(Text.str());
}

std::string ToUtf8(const AnsiString& Text) {
  return Sysutils::AnsiToUtf8(Text.str());
}

AnsiString FromTerminal(const std::string& Text, const std::string& What) {
  return FromTerminal(std::string(Text), What);
}

AnsiString FromTerminal(std::string&& Text, const std::string& What) {
  const TerminalCodesetInfo& info = Codeset();
  if (info.CodePage || IsAscii(Text)) return AnsiString(std::move(Text));
  static Converter converter(kFrameworkCodePage, info.Name);
  std::string out;
  // No character takes more bytes in the 8-bit code page, so the text is never held a third time.
  out.reserve(Text.size());
  if (info.Utf8 ? !Sysutils::TryUtf8ToAnsi(Text, out) : !converter.Convert(Text, out, false))
    throw UsageError(What + " has characters that the 8-bit code page (Windows-1251) cannot hold");
  return AnsiString(std::move(out));
}

}  // namespace cli

#endif  // !_WIN32
