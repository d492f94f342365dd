// A recursive-descent evaluator over Decimal.
#include "Calculator.h"

#include <optional>

#include "Console.h"
#include "vcl/SysUtils.h"
#include "voskel/Allocate.h"

namespace cli {

namespace {

// Evaluates calc's text in one pass from left to right, without building a syntax tree. Expression
// calls Term, Term calls Unary, and Unary reads a literal or starts again at Expression inside a
// parenthesis. They all advance the shared FPos, which between tokens rests on the next non-blank
// character or on the end of the text. Errors end the parse by exception, and the two Evaluate
// functions make a new Parser for each call. FixedText works apart from the parser, on a finished
// value.
class Parser {
 public:
  // Keeps only a reference, so the text must outlive the parser; the functions below use a
  // temporary Parser within one statement.
  explicit Parser(const std::string& Text) : FText(Text) {}

  // Expression stops at the first character it cannot use, so leftover text is an error: in "1 2"
  // the literal ends at the blank and the 2 is reported at position 3.
  Decimal Parse() {
    Skip();
    if (AtEnd()) Fail("the expression is empty");
    Decimal value = Expression();
    if (!AtEnd()) Unexpected();
    return value;
  }

  // Returns nullopt, not an error, when the text does not start with a letter, so the caller can
  // tell that it is no function call; anything wrong after that throws.
  std::optional<std::vector<Decimal>> ParseParts(std::optional<unsigned int> Precision) {
    Skip();
    if (AtEnd() || !IsLetter(Peek())) return std::nullopt;
    const std::size_t nameAt = FPos;
    std::string name;
    while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()))) name += FText[FPos++];
    Skip();
    if (name != "allocate" && name != "split")
      Fail("unknown function '" + name + "' at position " + std::to_string(nameAt + 1) +
           "; calc knows allocate(AMOUNT; W1; W2; ...) and split(AMOUNT; N)");
    if (AtEnd() || Peek() != '(')
      Fail("'(' expected after " + name + " at position " + std::to_string(FPos + 1));
    const std::size_t open = FPos;
    Take();
    std::vector<Decimal> args;
    std::vector<std::size_t> positions;
    for (;;) {
      // Kept because PartCount runs after the whole list is read, when FPos has moved past the
      // argument.
      positions.push_back(FPos);
      args.push_back(Expression());
      if (AtEnd())
        Fail("the parenthesis at position " + std::to_string(open + 1) + " is not closed");
      if (Peek() == ',')
        Fail("arguments are separated by ';' (',' may be the decimal separator), at position " +
             std::to_string(FPos + 1));
      if (Peek() != ';' && Peek() != ')') Unexpected();
      if (Take() == ')') break;
    }
    if (!AtEnd()) Unexpected();

    // Only the amount takes the requested precision; the weights keep the one their own evaluation
    // gave.
    Decimal amount(args[0]);
    if (Precision) amount.SetPrecision(*Precision);
    if (name == "allocate")
      return Allocate(amount, std::vector<Decimal>(args.begin() + 1, args.end()));
    if (args.size() != 2) Fail("split takes two arguments: split(AMOUNT; N)");
    return Split(amount, PartCount(args[1], positions[1]));
  }

 private:
  // Nesting deeper than this is not a calculation but an attempt to exhaust the stack.
  static constexpr int kMaxDepth = 200;

  // Decimal's assignment keeps the target's precision, so each intermediate result is made
  // afresh by copy construction (emplace), which takes the result's own precision.
  Decimal Expression() {
    std::optional<Decimal> value(Term());
    // Folds to the left: 10 - 4 - 3 becomes 6, then 3.
    while (!AtEnd() && (Peek() == '+' || Peek() == '-')) {
      const char op = Take();
      const Decimal right = Term();
      value.emplace(op == '+' ? *value + right : *value - right);
    }
    return *value;
  }

  Decimal Term() {
    std::optional<Decimal> value(Unary());
    while (!AtEnd() && (Peek() == '*' || Peek() == '/' || Peek() == '%')) {
      const char op = Take();
      // Noted before Unary moves FPos, so that WholeNumber can name where the operand starts.
      const std::size_t rightAt = FPos;
      const Decimal right = Unary();
      if (op == '*')
        value.emplace(*value * right);
      else if (op == '/')
        value.emplace(*value / right);
      else
        value.emplace(*value % WholeNumber(right, rightAt));
    }
    return *value;
  }

  Decimal Unary() {
    if (AtEnd()) Fail("the expression ends too early");
    // Signs and parentheses both recurse through here, so ---1 reaches depth 4, and a literal
    // inside 199 of them is the deepest accepted.
    if (++FDepth > kMaxDepth) Fail("the expression is nested too deeply");
    std::optional<Decimal> value;
    const char c = Peek();
    if (c == '-' || c == '+') {
      Take();
      const Decimal operand = Unary();
      value.emplace(c == '-' ? -operand : operand);
    } else if (c == '(') {
      const std::size_t open = FPos;
      Take();
      value.emplace(Expression());
      if (AtEnd() || Peek() != ')')
        Fail("the parenthesis at position " + std::to_string(open + 1) + " is not closed");
      Take();
    } else if (IsDigit(c)) {
      value.emplace(Literal());
    } else {
      Unexpected();
    }
    --FDepth;
    return *value;
  }

  // Reads characters directly rather than with Take, which skips blanks and would join "1 2" into
  // 12. Blanks are skipped only once the number is complete.
  Decimal Literal() {
    const std::size_t start = FPos;
    std::string digits;
    while (FPos < FText.size() && IsDigit(FText[FPos])) digits += FText[FPos++];
    unsigned int decimals = 0;
    if (FPos < FText.size() && IsSeparator(FText[FPos])) {
      ++FPos;
      if (FPos >= FText.size() || !IsDigit(FText[FPos]))
        Fail("the number at position " + std::to_string(start + 1) +
             " has no digits after its decimal separator");
      // Whichever separator was typed, StrToDecimal gets DecimalSeparator: when that is ',', the
      // text 1.50 is passed as "1,50" with 2 decimals.
      digits += Sysutils::DecimalSeparator;
      while (FPos < FText.size() && IsDigit(FText[FPos])) {
        digits += FText[FPos++];
        ++decimals;
      }
    }
    // Rejects 1.2.3 and 2x as malformed numbers, quoting the text up to and including the
    // offending character.
    if (FPos < FText.size() && (IsSeparator(FText[FPos]) || IsLetter(FText[FPos])))
      Fail("'" + FText.substr(start, FPos - start + 1) + "' at position " +
           std::to_string(start + 1) + " is not a number");
    if (decimals > 4)
      Fail("the number '" + FText.substr(start, FPos - start) + "' has " +
           std::to_string(decimals) + " decimals; a Decimal has at most 4");
    Skip();
    return StrToDecimal(AnsiString(digits), decimals);
  }

  // The raw value counts ten-thousandths: 3 is 30000 and passes, 2.5 is 25000 and leaves 5000.
  // Negative whole numbers pass too.
  int WholeNumber(const Decimal& Value, std::size_t At) const {
    if (Value.GetRaw() % 10000 != 0)
      Fail("the right operand of % (at position " + std::to_string(At + 1) +
           ") must be a whole number");
    return static_cast<int>(Value);  // raises when it does not fit an int
  }

  // The parts are printed one a line; more than a million is a mistake, and one of billions
  // would ask for gigabytes before printing anything.
  static constexpr std::int64_t kMaxParts = 1000000;

  unsigned int PartCount(const Decimal& Value, std::size_t At) const {
    const std::int64_t raw = Value.GetRaw();
    // The upper limit is tested on the 64-bit value, before the cast to unsigned int could wrap a
    // huge count into a small one.
    if (raw % 10000 != 0 || raw < 0 || raw / 10000 > kMaxParts)
      Fail("the number of parts (at position " + std::to_string(At + 1) +
           ") must be a whole number from 1 to " + std::to_string(kMaxParts));
    return static_cast<unsigned int>(raw / 10000);
  }

  static bool IsDigit(char C) { return C >= '0' && C <= '9'; }
  // Bytes from 0x80 up count as letters, so a name in a non-ASCII alphabet is collected whole for
  // the unknown function message.
  static bool IsLetter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' ||
           static_cast<unsigned char>(C) >= 0x80;
  }
  bool IsSeparator(char C) const { return C == '.' || C == Sysutils::DecimalSeparator; }

  bool AtEnd() const { return FPos >= FText.size(); }
  char Peek() const { return FText[FPos]; }
  // Skipping blanks after the character is what lets callers test AtEnd and Peek straight away.
  char Take() {
    const char c = FText[FPos++];
    Skip();
    return c;
  }
  void Skip() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
  }
  [[noreturn]] void Unexpected() const {
    const unsigned char c = static_cast<unsigned char>(FText[FPos]);
    // One byte of a multi-byte character would print as garbage; name the position only.
    const std::string what =
        c >= 0x20 && c < 0x7F ? "'" + std::string(1, FText[FPos]) + "'" : std::string("character");
    Fail("unexpected " + what + " at position " + std::to_string(FPos + 1));
  }
  [[noreturn]] static void Fail(const std::string& Message) { throw Failure("calc: " + Message); }

  const std::string& FText;
  std::size_t FPos = 0;
  int FDepth = 0;
};

}  // namespace

Decimal EvaluateExpression(const std::string& Expression) {
  return Parser(Expression).Parse();
}

std::optional<std::vector<Decimal>> EvaluateParts(const std::string& Expression,
                                                  std::optional<unsigned int> Precision) {
  return Parser(Expression).ParseParts(Precision);
}

AnsiString FixedText(const Decimal& Value) {
  std::string text = AnsiString(Value).str();
  const unsigned int precision = Value.GetPrecision();
  if (precision == 0) return AnsiString(text);
  const std::size_t sep = text.find(Sysutils::DecimalSeparator);
  std::size_t decimals = 0;
  // A text without a separator gets one first: 3 at precision 2 becomes "3." and then, with no
  // decimals counted, "3.00".
  if (sep == std::string::npos)
    text += Sysutils::DecimalSeparator;
  else
    decimals = text.size() - sep - 1;
  text.append(precision - decimals, '0');
  return AnsiString(text);
}

}  // namespace cli
