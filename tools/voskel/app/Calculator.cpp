// A recursive-descent evaluator over Decimal.
#include "Calculator.h"

#include <iterator>
#include <optional>

#include "Arguments.h"
#include "Console.h"
#include "vcl/SysUtils.h"
#include "voskel/Allocate.h"
#include "voskel/Rounding.h"

namespace cli {

namespace {

// Parses and computes in one pass over the text, without building a tree: each grammar rule is a
// method that returns the Decimal it read. Expression calls Term, Term calls Unary, and Unary
// calls back into Expression for parentheses and function arguments, which gives the operators
// their binding strength. The methods share the position FPos, which rests on a non-blank
// character or the end whenever a token has been consumed. ParseParts handles the forms that yield
// several values and Parse the rest. Both start from the beginning of the text, so a Parser serves
// one call.
class Parser {
 public:
  explicit Parser(const std::string& Text) : FText(Text) {}

  Decimal Parse() {
    // Only leading blanks need skipping here; Take, Name and Literal skip the blanks after what
    // they consume.
    Skip();
    if (AtEnd()) Fail("the expression is empty");
    Decimal value = Expression();
    // Text left over after a complete expression is an error: "2 3" stops after the 2 and reports
    // '3' at position 3.
    if (!AtEnd()) Unexpected();
    return value;
  }

  std::optional<std::vector<Decimal>> ParseParts(std::optional<unsigned int> Precision) {
    Skip();
    // Parts forms start with a name, so text starting with a digit, sign or parenthesis is left to
    // Parse, as is empty text, which Parse reports.
    if (AtEnd() || !IsLetter(Peek())) return std::nullopt;
    const std::size_t nameAt = FPos;
    const std::string name = Name();
    if (name == "round" || name == "round_to") return std::nullopt;  // an ordinary expression
    if (name != "allocate" && name != "split" && name != "round_total")
      UnknownFunction(name, nameAt);
    // Arguments returns at least one element, since an empty "()" already fails in Unary, so
    // args[0] below exists for each of the three names.
    const std::vector<Argument> args = Arguments(name, false);
    if (!AtEnd()) Unexpected();

    if (name == "round_total") {
      if (Precision)
        throw UsageError(
            "--precision does not apply to round_total, whose PLACES is the parts' precision");
      const unsigned int places = Places(name, args[0]);
      std::vector<Decimal> values;
      for (std::size_t i = 1; i < args.size(); ++i) values.push_back(args[i].Value);
      return RoundToTotal(values, places);
    }
    Decimal amount(args[0].Value);
    // Rounding comes before dividing because the parts come in steps of the amount's precision:
    // split(100; 3) gives 34, 33 and 33, but with precision 2 it gives 33.34, 33.33 and 33.33.
    if (Precision) amount.SetPrecision(*Precision);
    if (name == "allocate") {
      std::vector<Decimal> weights;
      for (std::size_t i = 1; i < args.size(); ++i) weights.push_back(args[i].Value);
      return Allocate(amount, weights);
    }
    // Must precede the use of args[1], which a call such as split(10) does not have.
    if (args.size() != 2) Fail("split takes two arguments: split(AMOUNT; N)");
    return Split(amount, PartCount(args[1].Value, args[1].At));
  }

 private:
  // Nesting deeper than this is not a calculation but an attempt to exhaust the stack.
  static constexpr int kMaxDepth = 200;

  // Decimal's assignment keeps the target's precision, so each intermediate result is made
  // afresh by copy construction (emplace), which takes the result's own precision.
  Decimal Expression() {
    // The loop folds from the left, so 10 - 4 - 3 is (10 - 4) - 3 = 3. The new value is complete
    // before emplace destroys the old one it was computed from.
    std::optional<Decimal> value(Term());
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
      // Take has already skipped the blanks, so this is the operand's first character: in "7 %
      // 2.5" it is index 4, reported as position 5.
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

  // Reads signs, a parenthesis, a function or a literal. A sign applies to the operand right after
  // it, so -2 * 3 is (-2) * 3, and 2 * -3 is accepted.
  Decimal Unary() {
    if (AtEnd()) Fail("the expression ends too early");
    // Nested signs, parentheses and function arguments all recurse through here, so this one
    // counter bounds the stack. The literal counts as a level too: 199 parentheses around a number
    // pass, 200 fail.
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
    } else if (IsLetter(c)) {
      value.emplace(Function());
    } else {
      Unexpected();
    }
    // Skipped when an exception is thrown, which does no harm because the parser is then
    // abandoned.
    --FDepth;
    return *value;
  }

  // An argument: its value, or the mode a name gives; and where it starts.
  struct Argument {
    Decimal Value;
    // Set only for the third argument of round and round_to; Value is then a default Decimal that
    // is not read.
    std::optional<Voskel::RoundingMode> Mode;
    // Counted from 0; messages add 1.
    std::size_t At;
  };

  // round(X; PLACES[; MODE]) and round_to(X; INCREMENT[; MODE]), inside an expression.
  Decimal Function() {
    const std::size_t nameAt = FPos;
    const std::string name = Name();
    // These names get here when something precedes them, as in "1 + split(10; 2)", which is
    // reported at position 5.
    if (name == "allocate" || name == "split" || name == "round_total")
      Fail(name + "(...) at position " + std::to_string(nameAt + 1) +
           " is a whole expression of its own, not part of one");
    if (name != "round" && name != "round_to") UnknownFunction(name, nameAt);
    const std::vector<Argument> args = Arguments(name, true);
    const bool withMode = args.size() == 3;
    if (args.size() != 2 && !withMode)
      Fail(name + " takes two or three arguments: " + name +
           (name == "round" ? "(X; PLACES) or round(X; PLACES; MODE)"
                            : "(X; INCREMENT) or round_to(X; INCREMENT; MODE)"));
    // The dereference relies on Arguments being called with Modes true, which fills Mode for the
    // third argument or throws.
    const Voskel::RoundingMode mode =
        withMode ? *args[2].Mode : Voskel::RoundingMode::HalfAwayFromZero;
    if (name == "round") return Voskel::Round(args[0].Value, Places(name, args[1]), mode);
    return Voskel::RoundToIncrement(args[0].Value, args[1].Value, mode);
  }

  // The arguments after NAME: '(' then expressions separated by ';' and ')'. With Modes, the third
  // argument is a mode's name instead.
  std::vector<Argument> Arguments(const std::string& Name, bool Modes) {
    if (AtEnd() || Peek() != '(')
      Fail("'(' expected after " + Name + " at position " + std::to_string(FPos + 1));
    const std::size_t open = FPos;
    Take();
    std::vector<Argument> args;
    for (;;) {
      const std::size_t at = FPos;
      if (Modes && args.size() == 2)
        args.push_back({Decimal(), ModeNamed(ModeText(), at), at});
      else
        args.push_back({Expression(), std::nullopt, at});
      if (AtEnd())
        Fail("the parenthesis at position " + std::to_string(open + 1) + " is not closed");
      // With '.' as DecimalSeparator, split(10,3) ends up here. With ',' it reads as the single
      // argument 10,3 and fails later on the argument count.
      if (Peek() == ',')
        Fail("arguments are separated by ';' (',' may be the decimal separator), at position " +
             std::to_string(FPos + 1));
      if (Peek() != ';' && Peek() != ')') Unexpected();
      if (Take() == ')') break;
    }
    return args;
  }

  // Function names are compared exactly as typed, so "Round" is unknown, whereas mode names match
  // in any case.
  std::string Name() {
    std::string name;
    while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()))) name += FText[FPos++];
    Skip();
    return name;
  }

  // The text of a MODE argument, up to the next ';' or ')'.
  std::string ModeText() {
    // Characters are taken directly, not with Take, so inner blanks survive: "Half Even" is
    // refused and quoted as typed.
    std::string text;
    while (!AtEnd() && Peek() != ';' && Peek() != ')') text += FText[FPos++];
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
  }

  // The order must be that of the Voskel::RoundingMode enumerators, because ModeNamed casts the
  // index to the enum: HalfEven is index 1.
  static constexpr const char* kModeNames[] = {
      "HalfAwayFromZero", "HalfEven", "HalfTowardZero", "AwayFromZero",
      "TowardZero",       "Ceiling",  "Floor"};

  static std::string Lower(std::string Text) {
    for (char& c : Text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Text;
  }

  // A rounding mode by its name in any case; a usage error lists the modes.
  static Voskel::RoundingMode ModeNamed(const std::string& Text, std::size_t At) {
    for (std::size_t i = 0; i < std::size(kModeNames); ++i)
      if (Lower(Text) == Lower(kModeNames[i])) return static_cast<Voskel::RoundingMode>(i);
    std::string modes;
    for (const char* mode : kModeNames) modes += std::string(modes.empty() ? "" : ", ") + mode;
    throw UsageError("calc: unknown rounding mode '" + Text + "' at position " +
                     std::to_string(At + 1) + "; the modes are " + modes +
                     " (any case; the default is HalfAwayFromZero)");
  }

  // PLACES: a whole number from 0 to 4, or a usage error that says so.
  static unsigned int Places(const std::string& Name, const Argument& Arg) {
    // The raw value counts ten-thousandths: 2 and 2.00 are both 20000 and give 2, while 2.5 is
    // 25000, leaves 5000 and is refused.
    const std::int64_t raw = Arg.Value.GetRaw();
    if (raw % 10000 != 0 || raw < 0 || raw > 40000)
      throw UsageError("calc: PLACES of " + Name + " (at position " + std::to_string(Arg.At + 1) +
                       ") must be a whole number from 0 to 4, not " + AnsiString(Arg.Value).str());
    return static_cast<unsigned int>(raw / 10000);
  }

  [[noreturn]] static void UnknownFunction(const std::string& Name, std::size_t At) {
    Fail("unknown function '" + Name + "' at position " + std::to_string(At + 1) +
         "; calc knows round(X; PLACES; MODE), round_to(X; INCREMENT; MODE), round_total(PLACES; "
         "X1; X2; ...), allocate(AMOUNT; W1; W2; ...) and split(AMOUNT; N)");
  }

  Decimal Literal() {
    // The text is read directly because Take would skip blanks and join "1 2" into 12. Signs are
    // not part of a literal; Unary handles them.
    const std::size_t start = FPos;
    std::string digits;
    while (FPos < FText.size() && IsDigit(FText[FPos])) digits += FText[FPos++];
    unsigned int decimals = 0;
    if (FPos < FText.size() && IsSeparator(FText[FPos])) {
      ++FPos;
      if (FPos >= FText.size() || !IsDigit(FText[FPos]))
        Fail("the number at position " + std::to_string(start + 1) +
             " has no digits after its decimal separator");
      // Whichever separator was typed, the text for StrToDecimal gets DecimalSeparator, so both
      // "1.5" and "1,5" work when that is ','.
      digits += Sysutils::DecimalSeparator;
      while (FPos < FText.size() && IsDigit(FText[FPos])) {
        digits += FText[FPos++];
        ++decimals;
      }
    }
    // Checked before blanks are skipped, so it catches what touches the number, such as "1.2.3" or
    // "12abc".
    if (FPos < FText.size() && (IsSeparator(FText[FPos]) || IsLetter(FText[FPos])))
      Fail("'" + FText.substr(start, FPos - start + 1) + "' at position " +
           std::to_string(start + 1) + " is not a number");
    // Trailing zeros count as well, so 1.00000 is refused although its value would fit.
    if (decimals > 4)
      Fail("the number '" + FText.substr(start, FPos - start) + "' has " +
           std::to_string(decimals) + " decimals; a Decimal has at most 4");
    Skip();
    return StrToDecimal(AnsiString(digits), decimals);
  }

  int WholeNumber(const Decimal& Value, std::size_t At) const {
    if (Value.GetRaw() % 10000 != 0)
      Fail("the right operand of % (at position " + std::to_string(At + 1) +
           ") must be a whole number");
    return static_cast<int>(Value);  // raises when it does not fit an int
  }

  // The parts are printed one a line; more than a million is a mistake, and one of billions
  // would ask for gigabytes before printing anything.
  static constexpr std::int64_t kMaxParts = 1000000;

  // Returns N for Split: 3 has the raw value 30000 and gives 3. Zero passes this check and is left
  // to Split's own refusal. The upper bound keeps the cast to unsigned in range.
  unsigned int PartCount(const Decimal& Value, std::size_t At) const {
    const std::int64_t raw = Value.GetRaw();
    if (raw % 10000 != 0 || raw < 0 || raw / 10000 > kMaxParts)
      Fail("the number of parts (at position " + std::to_string(At + 1) +
           ") must be a whole number from 1 to " + std::to_string(kMaxParts));
    return static_cast<unsigned int>(raw / 10000);
  }

  static bool IsDigit(char C) { return C >= '0' && C <= '9'; }
  static bool IsLetter(char C) {
    // Bytes from 0x80 up count as letters, so a UTF-8 word is read whole and reported as an
    // unknown function. The cast matters where char is signed and such bytes are negative.
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' ||
           static_cast<unsigned char>(C) >= 0x80;
  }
  bool IsSeparator(char C) const { return C == '.' || C == Sysutils::DecimalSeparator; }

  bool AtEnd() const { return FPos >= FText.size(); }
  // Callers check AtEnd first; Take and Unexpected have the same precondition.
  char Peek() const { return FText[FPos]; }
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

  // A reference, not a copy: the string must outlive the parser. The two functions below ensure
  // this by using a temporary Parser within one statement.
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
  // For round and round_to the parser has already moved past the name when it returns nothing, so
  // the caller has to evaluate the text again with a new Parser, as EvaluateExpression does.
  return Parser(Expression).ParseParts(Precision);
}

}  // namespace cli
