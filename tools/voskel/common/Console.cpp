// Error reporting and secret masking.
#include "Console.h"

#include <cctype>
#include <iostream>
#include <new>
#include <vector>

#include "Arguments.h"
#include "Encoding.h"
#include "Interrupts.h"
#include "vcl/SysUtils.h"

namespace cli {

namespace {

struct MaskedText {
  std::string Text, Shown;
};

// A function-local static, so the list exists on its first use. Redact applies the entries in the
// order they were added.
std::vector<MaskedText>& MaskedTexts() {
  static std::vector<MaskedText> texts;
  return texts;
}

// Compares without case, hyphens or underscores, so "iso_8859-5" becomes "ISO88595" and starts
// with "ISO8859". Prefix must itself be in that upper-case, unpunctuated form.
bool CodesetStartsWith(const char* Prefix) {
  std::string upper;
  for (char c : TerminalCodeset())
    if (c != '-' && c != '_')
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.rfind(Prefix, 0) == 0;
}

void AppendEscaped(std::string& Out, unsigned char Byte) {
  static const char kHex[] = "0123456789abcdef";
  Out += "\\x";
  Out += kHex[Byte >> 4];
  Out += kHex[Byte & 15];
}

std::string OneLine(std::string Text) {
  for (char& c : Text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!Text.empty() && Text.back() == ' ') Text.pop_back();
  return Text;
}

}  // namespace

// An empty Text must stay out, since Redact would find it at every position without end. For a
// repeated Text the first Shown stays.
void AddMaskedText(const std::string& Text, const std::string& Shown) {
  if (Text.empty() || Text == Shown) return;
  for (const MaskedText& m : MaskedTexts())
    if (m.Text == Text) return;
  MaskedTexts().push_back({Text, Shown});
}

std::string Redact(std::string Text) {
  for (const MaskedText& m : MaskedTexts()) {
    // The search resumes after the inserted text, so a Shown that contains Text is not replaced
    // again forever.
    for (std::size_t at = Text.find(m.Text); at != std::string::npos;
         at = Text.find(m.Text, at + m.Shown.size()))
      Text.replace(at, m.Text.size(), m.Shown);
  }
  return Text;
}

std::string Printable(const std::string& Text) {
  const bool utf8 = CodesetStartsWith("UTF8");
  const bool iso8859 = CodesetStartsWith("ISO8859");
  const bool ascii = CodesetStartsWith("ANSI") || CodesetStartsWith("ASCII");
  std::string out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto b = static_cast<unsigned char>(Text[i]);
    // 0 when nothing follows, so a lone 0xc2 at the end does not count as a C1 control.
    const auto next = i + 1 < Text.size() ? static_cast<unsigned char>(Text[i + 1]) : 0;
    if (b < 0x20 || b == 0x7f || (b >= 0x80 && ascii) || (b >= 0x80 && b < 0xa0 && iso8859)) {
      AppendEscaped(out, b);
    } else if (utf8 && b == 0xc2 && next >= 0x80 && next < 0xa0) {
      // U+0080..U+009F
      AppendEscaped(out, b);
      AppendEscaped(out, next);
      // Both bytes are written already: U+009B, held as c2 9b, comes out as \xc2\x9b.
      ++i;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

void PrintNote(const std::string& Message) {
  std::cout.flush();
  // Redact comes before Printable, because a registered text holding control characters would no
  // longer match once they are escaped.
  std::cerr << "voskel: " << Printable(Redact(OneLine(Message))) << std::endl;
}

void PrintError(const std::string& Message) {
  PrintNote(OneLine(Message).empty() ? "unknown error" : Message);
}

namespace {

// A failure an interrupt brought about says so first.
void PrintFailure(const std::string& Message) {
  // The prefix test keeps a message that already opens with the interrupt text from showing it
  // twice.
  if (InterruptSignal() && Message.rfind(InterruptText(), 0) != 0)
    PrintError(std::string(InterruptText()) + ": " + Message);
  else
    PrintError(Message);
}

}  // namespace

int RunReportingErrors(const std::function<int()>& Body) {
  try {
    return Body();
  } catch (...) {
    return ReportCurrentException();
  }
}

// Rethrows the current exception to sort it by type, so calling this with none being handled ends
// the program. Derived classes must be caught before their bases: DetailedFailure before Failure,
// and Failure before std::exception.
int ReportCurrentException() {
  try {
    throw;
  } catch (const UsageError& e) {
    PrintError(e.what());
    // Returns here, so a usage error keeps its own code even after an interrupt.
    return ExitUsage;
  } catch (const DetailedFailure& e) {
    PrintFailure(e.what());
    // Each line as a message's text is shown: nothing in the SQL can drive the terminal.
    std::string line;
    // A line goes out only when its '\n' arrives, so the last one needs it too. Splitting first
    // keeps Printable from escaping the breaks as \x0a.
    for (char c : e.Details()) {
      if (c != '\n') {
        line += c;
        continue;
      }
      std::cerr << Printable(Redact(line)) << '\n';
      line.clear();
    }
    std::cerr.flush();
  } catch (const Failure& e) {
    PrintFailure(e.what());
  } catch (const Sysutils::Exception& e) {
    PrintFailure(ToTerminal(e.Message));
  } catch (const std::bad_alloc&) {
    PrintFailure("out of memory");
  } catch (const std::exception& e) {
    // The C++ library's own messages (file system errors, say) are plain or in the locale's
    // codeset already.
    PrintFailure(e.what());
  } catch (...) {
    PrintFailure("unexpected error");
  }
  // A failure an interrupt brought about ends as the signal would have.
  return InterruptedExitCode();
}

}  // namespace cli
