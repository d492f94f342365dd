// Components in text form. The reader parses the whole text into object descriptions first, so
// malformed text is refused before any component exists, then builds the tree from them; the
// writer walks a tree and prints what a reader needs to build it again.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Money.h"

namespace Classes {

namespace {

// Both directions refuse deeper nesting, so recursion stays shallow on hostile input and every
// text the writer produces can be read back.
constexpr int kMaxDepth = 64;
// Longer strings are written as several quoted pieces joined with '+'.
constexpr std::size_t kLineWidth = 64;

// Never returns, so callers can use it in place of a value or a return statement.
[[noreturn]] void ReadError(int Line, const std::string& Msg) {
  throw EReadError(AnsiString("Line " + std::to_string(Line) + ": " + Msg));
}

bool IsAlpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
using System::Money::IsDigit;
// Trim's blanks but for NUL, which a form's text never skips.
bool IsFormBlank(char c) {
  return c != '\0' && System::IsBlank(c);
}
// Gives -1 for anything but a hexadecimal digit, including the NUL that At returns past the end,
// so digit loops stop there by themselves.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool SameIdent(const std::string& a, const char* b) {
  return Sysutils::SameText(AnsiString(a), AnsiString(b));
}

// ---- Lexer -------------------------------------------------------------------------------------

enum class TTokenKind { EndOfText, Identifier, Integer, Float, String, Binary, Symbol };

// Kind decides which fields count: Symbol is set only for symbols, Text for everything else but
// the end of the text. Line is where the token starts, for use in error messages.
struct TToken {
  TTokenKind Kind = TTokenKind::EndOfText;
  int Line = 1;
  std::string Text;  // identifier or number as written; the bytes of a string or binary value
  char Symbol = 0;
};

// Cuts the text into tokens on demand, in one forward pass. It keeps a reference to the text, so
// the string must outlive the lexer.
class TLexer {
 public:
  explicit TLexer(const std::string& Text) : FText(Text) {}

  TToken Next() {
    SkipBlanks();
    TToken t;
    t.Line = FLine;
    // At the end each further call gives another EndOfText token, so the parser may look ahead
    // freely.
    if (FPos >= FText.size()) return t;
    const char c = FText[FPos];
    // One character of lookahead tells a signed number from the '+' that joins strings: "+5" is a
    // number, "+ 'b'" starts with a symbol.
    const char next = FPos + 1 < FText.size() ? FText[FPos + 1] : '\0';
    if (IsAlpha(c)) {
      t.Kind = TTokenKind::Identifier;
      const std::size_t start = FPos;
      while (FPos < FText.size() && (IsAlpha(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
      t.Text = FText.substr(start, FPos - start);
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && (IsDigit(next) || next == '$'))) {
      ReadNumber(t);
    } else if (c == '\'' || c == '#') {
      t.Kind = TTokenKind::String;
      ReadString(t.Text);
    } else if (c == '{') {
      t.Kind = TTokenKind::Binary;
      ReadBinary(t.Text);
    } else if (std::string("=:.,[]()+").find(c) != std::string::npos) {
      t.Kind = TTokenKind::Symbol;
      t.Symbol = c;
      ++FPos;
    } else {
      // Made unsigned so that bytes above 127 are reported as positive codes, such as #200, and
      // not as negative numbers.
      const unsigned char u = static_cast<unsigned char>(c);
      ReadError(FLine, u > ' ' && u < 127 ? std::string("Invalid character '") + c + "'"
                                          : "Invalid character #" + std::to_string(u));
    }
    return t;
  }

 private:
  // Reads past the end as NUL, which lets the scanning code look one or two characters ahead
  // without its own bounds checks.
  char At(std::size_t i) const { return i < FText.size() ? FText[i] : '\0'; }

  // Consumes a line break at FPos (CR, LF or CR LF) if there is one.
  bool LineBreak() {
    if (At(FPos) == '\n') {
      ++FPos;
    } else if (At(FPos) == '\r') {
      ++FPos;
      // CR LF is taken as one break, so FLine rises by one and not two.
      if (At(FPos) == '\n') ++FPos;
    } else {
      return false;
    }
    ++FLine;
    return true;
  }

  void SkipBlanks() {
    // Line breaks are blanks too, but must go through LineBreak so that FLine stays right.
    while (FPos < FText.size() && IsFormBlank(FText[FPos]))
      if (!LineBreak()) ++FPos;
  }

  // Checks the form and keeps the spelling; conversion waits until the property's type is known.
  // "-$1F" stays an Integer, "1.5e-3" becomes a Float.
  void ReadNumber(TToken& t) {
    const std::size_t start = FPos;
    if (At(FPos) == '-' || At(FPos) == '+') ++FPos;
    t.Kind = TTokenKind::Integer;
    if (At(FPos) == '$') {
      ++FPos;
      if (HexValue(At(FPos)) < 0) ReadError(FLine, "Hexadecimal digits expected");
      while (HexValue(At(FPos)) >= 0) ++FPos;
    } else {
      while (IsDigit(At(FPos))) ++FPos;
      // The point belongs to the number only with a digit after it, so "1." stops before the point
      // and is then refused below.
      if (At(FPos) == '.' && IsDigit(At(FPos + 1))) {
        t.Kind = TTokenKind::Float;
        ++FPos;
        while (IsDigit(At(FPos))) ++FPos;
      }
      const char e = At(FPos);
      const char sign = At(FPos + 1);
      // An exponent needs at least one digit. In "1e+" none follows, so the 'e' is left unread and
      // the check after the number rejects it.
      if ((e == 'e' || e == 'E') &&
          (IsDigit(sign) || ((sign == '+' || sign == '-') && IsDigit(At(FPos + 2))))) {
        t.Kind = TTokenKind::Float;
        // Steps over the 'e', and over the sign if there is one, to land on the first exponent
        // digit.
        FPos += IsDigit(sign) ? 1 : 2;
        while (IsDigit(At(FPos))) ++FPos;
      }
    }
    // A number must not run into a letter, digit, point or '$'. This refuses "12abc", "1.2.3" and
    // "$1G" instead of splitting them into two tokens.
    const char after = At(FPos);
    if (IsAlpha(after) || IsDigit(after) || after == '.' || after == '$')
      ReadError(FLine, "Invalid number");
    t.Text = FText.substr(start, FPos - start);
  }

  // Quoted pieces and #nnn (or #$hh) character codes written next to each other form one string.
  void ReadString(std::string& Out) {
    // Each round takes one quoted piece or one character code. 'It''s'#13#$0A yields It's followed
    // by the bytes 13 and 10; the first other character ends the string.
    for (;;) {
      if (At(FPos) == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
            ReadError(FLine, "Unterminated string");
          if (FText[FPos] == '\'') {
            // A doubled quote stands for one: the first is skipped and the second appended. A
            // single quote ends the piece.
            if (At(FPos + 1) != '\'') break;
            ++FPos;
          }
          Out += FText[FPos++];
        }
        ++FPos;
      } else if (At(FPos) == '#') {
        ++FPos;
        const bool hex = At(FPos) == '$';
        if (hex) ++FPos;
        const int base = hex ? 16 : 10;
        int code = 0;
        int digits = 0;
        for (int d; (d = hex ? HexValue(At(FPos)) : (IsDigit(At(FPos)) ? At(FPos) - '0' : -1)) >= 0;
             ++FPos, ++digits) {
          code = code * base + d;
          // Tested after each digit, so code never passes 255 * 16 + 15 = 4095 and cannot
          // overflow, however many digits follow.
          if (code > 255) ReadError(FLine, "Character code out of range");
        }
        if (digits == 0) ReadError(FLine, "Character code expected after '#'");
        Out += static_cast<char>(code);
      } else {
        return;
      }
    }
  }

  void ReadBinary(std::string& Out) {
    ++FPos;
    // Holds the first digit of a pair until the second arrives; -1 means none is waiting. It
    // survives blanks and line breaks, so "{4 A}" is the single byte $4A.
    int high = -1;
    for (;;) {
      if (FPos >= FText.size()) ReadError(FLine, "Unterminated binary value");
      const char c = FText[FPos];
      if (c == '}') {
        ++FPos;
        break;
      }
      if (IsFormBlank(c)) {
        if (!LineBreak()) ++FPos;
        continue;
      }
      const int v = HexValue(c);
      if (v < 0) ReadError(FLine, "Invalid binary value");
      if (high < 0) {
        high = v;
      } else {
        Out += static_cast<char>(high * 16 + v);
        high = -1;
      }
      ++FPos;
    }
    // A digit still waiting at the closing brace has no partner, so the value is refused rather
    // than padded.
    if (high >= 0) ReadError(FLine, "Odd number of hexadecimal digits in binary value");
  }

  const std::string& FText;
  std::size_t FPos = 0;
  int FLine = 1;
};

// ---- Parser ------------------------------------------------------------------------------------

struct TValue {
  enum TKind { vInteger, vFloat, vString, vIdent, vSet, vList, vBinary };
  // Elements of a set are stored without naming a kind and so take this default.
  TKind Kind = vIdent;
  int Line = 0;
  std::string Text;           // number as written, string or binary bytes, identifier
  std::vector<TValue> Items;  // elements of a set (identifiers) or items of a list
};

// Path has at least one part. All but the last lead through object properties to the one that is
// set.
struct TPropertyNode {
  int Line = 0;
  std::vector<std::string> Path;  // "SQL.Strings" is {"SQL", "Strings"}
  TValue Value;
};

// One object of the text with everything nested in it, held as plain data until the whole text has
// been accepted. Name stays empty for an object written with a class name alone.
struct TObjectNode {
  int Line = 0;
  std::string Name;
  std::string ClassName;
  std::vector<TPropertyNode> Properties;
  std::vector<TObjectNode> Children;
};

// Recursive descent with one token of lookahead: FTok is the next unread token, and each Parse
// method leaves it on the first token after what it read. Errors carry the line of FTok.
class TParser {
 public:
  explicit TParser(const std::string& Text) : FLexer(Text) { Advance(); }

  // The text must hold exactly one root object; anything but blanks after its 'end' is an error.
  TObjectNode ParseText() {
    if (!AtObjectStart()) Error("'object' expected");
    TObjectNode root = ParseObject(1);
    if (FTok.Kind != TTokenKind::EndOfText) Error("End of text expected after the root object");
    return root;
  }

 private:
  void Advance() { FTok = FLexer.Next(); }
  [[noreturn]] void Error(const std::string& Msg) const { ReadError(FTok.Line, Msg); }

  bool IsSymbol(char c) const { return FTok.Kind == TTokenKind::Symbol && FTok.Symbol == c; }
  bool IsKeyword(const char* Word) const {
    return FTok.Kind == TTokenKind::Identifier && SameIdent(FTok.Text, Word);
  }
  // More than a test: it throws on "inherited" and "inline", so neither can be taken for a
  // property name at the start of a line.
  bool AtObjectStart() const {
    if (IsKeyword("inherited") || IsKeyword("inline"))
      Error("Inherited and inline objects are not supported");
    return IsKeyword("object");
  }

  std::string ExpectIdent(const char* What) {
    if (FTok.Kind != TTokenKind::Identifier) Error(std::string(What) + " expected");
    // The text is moved out before Advance, which replaces the token.
    std::string s = std::move(FTok.Text);
    Advance();
    return s;
  }

  // Depth is 1 for the root, so 64 levels are accepted and the 65th is refused before it recurses
  // further.
  TObjectNode ParseObject(int Depth) {
    if (Depth > kMaxDepth)
      Error("Objects are nested more than " + std::to_string(kMaxDepth) + " deep");
    TObjectNode node;
    node.Line = FTok.Line;
    Advance();
    // Could be either a name or a class; only the next token tells. In "object Button1: TButton"
    // the colon makes it the name, in "object TButton" it is the class.
    std::string first = ExpectIdent("Class name");
    if (IsSymbol(':')) {
      Advance();
      node.Name = std::move(first);
      node.ClassName = ExpectIdent("Class name");
    } else {
      node.ClassName = std::move(first);
    }
    // Properties come before nested objects. One placed after a nested object ends both loops and
    // is reported as a missing 'end'.
    while (FTok.Kind == TTokenKind::Identifier && !IsKeyword("end") && !AtObjectStart())
      node.Properties.push_back(ParseProperty());
    while (AtObjectStart()) node.Children.push_back(ParseObject(Depth + 1));
    if (!IsKeyword("end")) Error("'end' expected");
    Advance();
    return node;
  }

  TPropertyNode ParseProperty() {
    TPropertyNode p;
    p.Line = FTok.Line;
    p.Path.push_back(ExpectIdent("Property name"));
    while (IsSymbol('.')) {
      Advance();
      p.Path.push_back(ExpectIdent("Property name"));
    }
    if (!IsSymbol('=')) Error("'=' expected");
    Advance();
    p.Value = ParseValue(true);
    return p;
  }

  // Sets and lists hold plain values only, so values never nest.
  TValue ParseValue(bool AllowCompound) {
    TValue v;
    v.Line = FTok.Line;
    switch (FTok.Kind) {
      case TTokenKind::Integer:
      case TTokenKind::Float:
        v.Kind = FTok.Kind == TTokenKind::Integer ? TValue::vInteger : TValue::vFloat;
        v.Text = std::move(FTok.Text);
        Advance();
        return v;
      case TTokenKind::String:
        v.Kind = TValue::vString;
        v.Text = std::move(FTok.Text);
        Advance();
        // Pieces joined with '+' may stand on separate lines; the result is one value, as if
        // written in one piece.
        while (IsSymbol('+')) {
          Advance();
          if (FTok.Kind != TTokenKind::String) Error("String expected after '+'");
          v.Text += FTok.Text;
          Advance();
        }
        return v;
      case TTokenKind::Identifier:
        v.Kind = TValue::vIdent;
        v.Text = std::move(FTok.Text);
        Advance();
        return v;
      case TTokenKind::Binary:
        v.Kind = TValue::vBinary;
        v.Text = std::move(FTok.Text);
        Advance();
        return v;
      default:
        break;
    }
    if (AllowCompound && IsSymbol('[')) {
      v.Kind = TValue::vSet;
      Advance();
      // "[]" is the empty set. Otherwise each comma must be followed by another element, so "[a,]"
      // is refused.
      if (!IsSymbol(']')) {
        for (;;) {
          TValue item;
          item.Line = FTok.Line;
          item.Text = ExpectIdent("Set element");
          v.Items.push_back(std::move(item));
          if (!IsSymbol(',')) break;
          Advance();
        }
        if (!IsSymbol(']')) Error("']' expected");
      }
      Advance();
      return v;
    }
    if (AllowCompound && IsSymbol('(')) {
      v.Kind = TValue::vList;
      Advance();
      // List items follow each other without commas. ParseValue(false) refuses brackets and
      // parentheses, which keeps the recursion to one level.
      while (!IsSymbol(')')) {
        if (FTok.Kind == TTokenKind::EndOfText) Error("')' expected");
        v.Items.push_back(ParseValue(false));
      }
      Advance();
      return v;
    }
    Error(AllowCompound ? "Property value expected" : "Invalid list item");
  }

  TLexer FLexer;
  TToken FTok;
};

// ---- Building the tree -------------------------------------------------------------------------

// The number as written, when it fits 64 bits.
bool ToInt64(const std::string& Text, std::int64_t& Out) {
  // Relies on the lexer: Text is never empty, holds at least one digit, and has only digits valid
  // for its base after the sign and '$'.
  std::size_t i = 0;
  const bool negative = Text[i] == '-';
  if (Text[i] == '-' || Text[i] == '+') ++i;
  const bool hex = Text[i] == '$';
  if (hex) ++i;
  const std::uint64_t base = hex ? 16 : 10;
  // A negative number may reach 2^63, a positive one only 2^63 - 1.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (; i < Text.size(); ++i) {
    const std::uint64_t d = static_cast<std::uint64_t>(HexValue(Text[i]));
    // Tests before multiplying, so magnitude never wraps. For 9223372036854775808 the last step
    // has magnitude 922337203685477580 and d = 8; (limit - 8) / 10 is 922337203685477579, which is
    // smaller, so it is refused. With a minus sign the limit is one higher and the same digits
    // fit.
    if (magnitude > (limit - d) / base) return false;
    magnitude = magnitude * base + d;
  }
  // The lowest value needs its own case, because its magnitude, 2^63, does not fit a signed 64-bit
  // number and so could not be negated.
  if (!negative)
    Out = static_cast<std::int64_t>(magnitude);
  else if (magnitude == std::uint64_t{1} << 63)
    Out = INT64_MIN;
  else
    Out = -static_cast<std::int64_t>(magnitude);
  return true;
}

// Turns the parsed description into live components. The first one created becomes FRoot and
// belongs to FOwner; it owns all the others, however deeply they are nested. Nesting in the text
// sets the parent instead.
class TTreeBuilder {
 public:
  explicit TTreeBuilder(TComponent* Owner) : FOwner(Owner) {}

  TComponent* Build(const TObjectNode& Root) {
    try {
      BuildObject(Root, nullptr);
      // Runs only once the whole tree stands, so a component's Loaded can count on the others
      // having their properties. Outer components come before those nested in them.
      for (TComponent* c : FRead) c->Loaded();
    } catch (...) {
      // FRoot is still null if the first class could not be created, and deleting null does
      // nothing. Otherwise the root's destructor also takes it off its owner's list.
      delete FRoot;  // frees every nested component too: the root owns them
      throw;
    }
    return FRoot;
  }

 private:
  void BuildObject(const TObjectNode& Node, TComponent* Enclosing) {
    TMetaClass* meta = GetClass(AnsiString(Node.ClassName));
    if (!meta)
      throw EClassNotFound(AnsiString("Line " + std::to_string(Node.Line) + ": Class " +
                                      Node.ClassName + " not found"));
    // The registry holds other persistent classes too, so being found by name does not make a
    // class a component.
    if (!meta->InheritsFrom(TComponent::StaticClass()) || !meta->CanCreate())
      ReadError(Node.Line, "Cannot create a component of class " + Node.ClassName);
    // While no root exists this creates the root for the caller's owner; after that, each
    // component goes to the root.
    TComponent* c = meta->Create(FRoot ? FRoot : FOwner);
    if (!c) ReadError(Node.Line, "Class " + Node.ClassName + " made no component");
    if (!FRoot) FRoot = c;
    // Recorded before any property is set, so the order for Loaded is the order of the text.
    FRead.push_back(c);
    c->Loading();
    // All nested components share the root as owner, so SetName refuses a name used twice anywhere
    // in the tree, even under different parents.
    if (!Node.Name.empty()) c->SetName(AnsiString(Node.Name));
    for (const TPropertyNode& p : Node.Properties) Apply(*c, p);
    for (const TObjectNode& child : Node.Children) BuildObject(child, c);
    // The parent is set last, after the component's own properties and nested objects. The root
    // has no enclosing object and gets no parent.
    if (Enclosing) c->SetParentComponent(Enclosing);
  }

  // Names the property for messages, such as "Button1.Font.Color"; a component without a name is
  // shown by its class.
  static std::string Describe(const TComponent& C, const TPropertyNode& P) {
    std::string s = C.GetName().IsEmpty() ? C.ClassName().str() : C.GetName().str();
    for (const std::string& part : P.Path) s += "." + part;
    return s;
  }

  void Apply(TComponent& C, const TPropertyNode& P) {
    System::TObject* target = &C;
    // Follows all parts but the last. For "Font.Color" it replaces target with the Font object and
    // leaves Color to be set on it.
    for (std::size_t i = 0; i + 1 < P.Path.size(); ++i) {
      const Typinfo::TPropInfo* info = target->ClassType()->FindProperty(AnsiString(P.Path[i]));
      if (!info) ReadError(P.Line, "Property " + Describe(C, P) + " does not exist");
      if (info->Kind != tkClass || !info->GetObject)
        ReadError(P.Line, "Property " + P.Path[i] + " of " + Describe(C, P) + " is not an object");
      target = info->GetObject(*target);
      if (!target) ReadError(P.Line, "Property " + P.Path[i] + " of " + Describe(C, P) + " is nil");
    }
    const std::string& last = P.Path.back();
    // "Strings" is no published property but the written form of a list's contents, so it is
    // handled before the property lookup. It needs a part in front of it that led to a TStrings.
    if (P.Path.size() > 1 && SameIdent(last, "Strings") &&
        target->InheritsFrom(TStrings::StaticClass())) {
      ApplyStrings(static_cast<TStrings&>(*target), C, P);
      return;
    }
    const Typinfo::TPropInfo* info = target->ClassType()->FindProperty(AnsiString(last));
    if (!info) ReadError(P.Line, "Property " + Describe(C, P) + " does not exist");
    try {
      ApplyValue(*target, *info, C, P);
    } catch (EReadError&) {
      throw;
    } catch (Exception& e) {
      // The setter's own error and message, told where the form sets the value.
      e.SetMessage(
          AnsiString("Line " + std::to_string(P.Line) + ": Property " + Describe(C, P) + ": ") +
          e.Message);
      // Rethrows the same object, so the setter's exception type survives along with the longer
      // message.
      throw;
    }
  }

  static void ApplyStrings(TStrings& List, const TComponent& C, const TPropertyNode& P) {
    if (P.Value.Kind != TValue::vList)
      ReadError(P.Line, "A list of strings expected for property " + Describe(C, P));
    // All items are checked before Clear, so a wrong one leaves the list's contents as they were.
    for (const TValue& item : P.Value.Items)
      if (item.Kind != TValue::vString)
        ReadError(item.Line, "String expected in the list of " + Describe(C, P));
    // Groups the clear and the adds into one change report.
    List.BeginUpdate();
    try {
      List.Clear();
      for (const TValue& item : P.Value.Items) List.Add(AnsiString(item.Text));
    } catch (...) {
      List.EndUpdate();
      throw;
    }
    List.EndUpdate();
  }

  // The property's kind decides which values are accepted; the text is converted only here. A
  // missing setter is reported before the value is looked at.
  static void ApplyValue(System::TObject& Target, const Typinfo::TPropInfo& Info,
                         const TComponent& C, const TPropertyNode& P) {
    const TValue& v = P.Value;
    auto invalid = [&]() { ReadError(P.Line, "Invalid value for property " + Describe(C, P)); };
    auto readOnly = [&]() { ReadError(P.Line, "Property " + Describe(C, P) + " is read-only"); };
    switch (Info.Kind) {
      case tkInteger:
      case tkChar:
      case tkWChar: {
        if (!Info.SetOrd) readOnly();
        if (v.Kind != TValue::vInteger) invalid();
        std::int64_t n = 0;
        // Short-circuiting matters: n is compared with the property's range only if the text
        // fitted 64 bits.
        if (!ToInt64(v.Text, n) || n < Info.MinValue || n > Info.MaxValue)
          ReadError(P.Line, "Value " + v.Text + " of property " + Describe(C, P) +
                                " is out of range (" + std::to_string(Info.MinValue) + ".." +
                                std::to_string(Info.MaxValue) + ")");
        Info.SetOrd(Target, n);
        return;
      }
      case tkEnumeration: {
        if (!Info.SetOrd) readOnly();
        if (v.Kind != TValue::vIdent) invalid();
        const int n = Typinfo::GetEnumValue(&Info, AnsiString(v.Text));
        if (n < 0 || n < Info.MinValue || n > Info.MaxValue)
          ReadError(P.Line, v.Text + " is not a value of property " + Describe(C, P));
        Info.SetOrd(Target, n);
        return;
      }
      case tkSet: {
        if (!Info.SetOrd) readOnly();
        if (v.Kind != TValue::vSet) invalid();
        std::int64_t bits = 0;
        // Each name sets the bit of its ordinal, so elements with ordinals 0 and 2 give 1 + 4 = 5.
        // Order does not matter, and naming an element twice changes nothing.
        for (const TValue& item : v.Items) {
          const int n = Typinfo::GetEnumValue(&Info, AnsiString(item.Text));
          if (n < 0 || n >= 32)
            ReadError(item.Line, item.Text + " is not an element of property " + Describe(C, P));
          // The one is shifted as a 64-bit value, so ordinal 31 gives a positive number.
          bits |= std::int64_t{1} << n;
        }
        Info.SetOrd(Target, bits);
        return;
      }
      case tkFloat: {
        if (!Info.SetFloat) readOnly();
        double d = 0;
        std::int64_t n = 0;
        // from_chars does not know the '$' prefix, so hexadecimal values are converted as integers
        // first.
        if (v.Kind == TValue::vInteger && v.Text.find('$') != std::string::npos) {
          if (!ToInt64(v.Text, n)) invalid();
          d = static_cast<double>(n);
        } else if (v.Kind == TValue::vInteger || v.Kind == TValue::vFloat) {
          // from_chars takes a leading minus but no plus, so the plus is stepped over.
          const char* first = v.Text.data() + (v.Text[0] == '+' ? 1 : 0);
          const char* end = v.Text.data() + v.Text.size();
          const auto r = std::from_chars(first, end, d);
          if (r.ec == std::errc::result_out_of_range || !std::isfinite(d))
            ReadError(P.Line,
                      "Value " + v.Text + " of property " + Describe(C, P) + " is out of range");
          // The whole text must have been used; a number read only in part is refused.
          if (r.ec != std::errc() || r.ptr != end) invalid();
        } else {
          invalid();
        }
        Info.SetFloat(Target, d);
        return;
      }
      case tkString:
      case tkLString:
      case tkWString:
        if (!Info.SetStr) readOnly();
        // An identifier names another component; a string property keeps the name.
        if (v.Kind != TValue::vString && v.Kind != TValue::vIdent) invalid();
        Info.SetStr(Target, AnsiString(v.Text));
        return;
      default:
        // Also reached when an object property is given a value directly, since only its parts can
        // be set.
        invalid();
    }
  }

  TComponent* FOwner;
  TComponent* FRoot = nullptr;
  std::vector<TComponent*> FRead;  // in reading order, for Loaded()
};

// ---- Writer ------------------------------------------------------------------------------------

// Splits S into quoted pieces of at most about Width characters: printable bytes (8-bit ones
// included, so the text stays readable in its code page) inside quotes, control bytes as #nnn.
std::vector<std::string> EncodeString(const std::string& S, std::size_t Width) {
  std::vector<std::string> chunks;
  std::string cur;
  // True while cur has an open quote; it must be closed before a character code and at the end of
  // a piece.
  bool quoted = false;
  for (const char ch : S) {
    const unsigned char b = static_cast<unsigned char>(ch);
    const bool printable = b >= ' ' && b != 127;
    const std::string piece =
        printable ? (ch == '\'' ? std::string("''") : std::string(1, ch)) : "#" + std::to_string(b);
    // Counts the quotes still to be added with this character: two if it must open a quote that is
    // closed later, one if a quote is already open, none for a code outside quotes.
    const std::size_t closing = printable ? (quoted ? 1 : 2) : (quoted ? 1 : 0);
    // With Width 64, an opening quote and 62 letters make 63; one more letter and the closing
    // quote would make 65, so the piece ends at 62 letters and 64 characters. An empty piece
    // accepts whatever comes, so the loop always moves on.
    if (!cur.empty() && cur.size() + piece.size() + closing > Width) {
      if (quoted) cur += '\'';
      chunks.push_back(std::move(cur));
      cur.clear();
      quoted = false;
    }
    // Opens or closes the quote when the sort of character changes: an a, a line feed and a b
    // become 'a'#10'b'.
    if (printable != quoted) {
      cur += '\'';
      quoted = printable;
    }
    cur += piece;
  }
  if (quoted) cur += '\'';
  // An empty string still gives one piece, '', so callers can rely on getting at least one.
  if (!cur.empty() || chunks.empty()) chunks.push_back(cur.empty() ? "''" : std::move(cur));
  return chunks;
}

// Collects the text in FOut while walking the tree. Write moves FOut out, so each writer serves
// one call.
class TTextWriter {
 public:
  std::string Write(const TComponent& Root) {
    WriteObject(Root, Root, 0);
    return std::move(FOut);
  }

 private:
  void Indent(int Level) { FOut.append(static_cast<std::size_t>(Level) * 2, ' '); }

  void WriteObject(const TComponent& C, const TComponent& Root, int Depth) {
    // Depth starts at 0 here and at 1 in the parser, so both allow the same 64 levels.
    if (Depth >= kMaxDepth)
      throw EWriteError("Components are nested more than " + IntToStr(kMaxDepth) + " deep");
    Indent(Depth);
    FOut += "object ";
    if (!C.GetName().IsEmpty()) FOut += C.GetName().str() + ": ";
    FOut += C.ClassName().str() + "\n";
    WriteProperties(C, "", Depth + 1, 0);
    std::vector<TComponent*> children;
    // Asks with the root, since the base GetChildren answers only for the root itself; components
    // nested further down come from what each class reports.
    C.GetChildren(children, &Root);
    for (const TComponent* child : children)
      if (child) WriteObject(*child, Root, Depth + 1);
    Indent(Depth);
    FOut += "end\n";
  }

  // Prefix holds the path so far: empty for the component, "Font." inside its Font, which gives
  // lines such as "Font.Color = 5". Depth counts nested object properties separately from nested
  // components.
  void WriteProperties(const System::TObject& Obj, const std::string& Prefix, int Level,
                       int Depth) {
    if (Depth >= kMaxDepth)
      throw EWriteError("Object properties are nested more than " + IntToStr(kMaxDepth) + " deep");
    // A component's name is written in its object header.
    const bool component = Prefix.empty() && Obj.InheritsFrom(TComponent::StaticClass());
    for (const Typinfo::TPropInfo* p : Obj.ClassType()->Properties()) {
      const std::string name = Prefix + p->Name.str();
      if (component && SameIdent(p->Name.str(), "Name")) continue;
      // Handled ahead of the read-only test, because an object property needs no setter: its parts
      // are what gets written and read back.
      if (p->Kind == tkClass) {
        const System::TObject* sub = p->GetObject ? p->GetObject(Obj) : nullptr;
        if (!sub) continue;
        if (sub->InheritsFrom(TStrings::StaticClass()))
          WriteStrings(name + ".Strings", static_cast<const TStrings&>(*sub), Level);
        else
          WriteProperties(*sub, name + ".", Level, Depth + 1);
        continue;
      }
      if (p->IsReadOnly()) continue;
      switch (p->Kind) {
        case tkInteger:
        case tkChar:
        case tkWChar:
        case tkEnumeration:
        case tkSet: {
          if (!p->GetOrd) break;
          const std::int64_t v = p->GetOrd(Obj);
          // A value equal to the declared default is left out of the text.
          if (p->HasDefault && v == p->Default) break;
          Line(Level, name + " = " + OrdinalText(*p, v, name));
          break;
        }
        case tkFloat: {
          if (!p->GetFloat) break;
          const double v = p->GetFloat(Obj);
          if (v == 0) break;
          // The lexer has no spelling for NaN or infinity, so the writer refuses what could not be
          // read back.
          if (!std::isfinite(v))
            throw EWriteError(AnsiString("Property " + name + " holds " +
                                         (std::isnan(v) ? "NaN" : "an infinity") +
                                         ", which a stored form cannot hold"));
          char buf[32];
          // Without a precision, to_chars gives the shortest text that reads back as the same
          // double, which fits in 32 characters. It adds no terminating NUL, so the end comes from
          // r.ptr. Large values such as 1e+30 match the lexer's exponent form.
          const auto r = std::to_chars(buf, buf + sizeof buf, v);
          Line(Level, name + " = " + std::string(buf, r.ptr));
          break;
        }
        case tkString:
        case tkLString:
        case tkWString: {
          if (!p->GetStr) break;
          const AnsiString s = p->GetStr(Obj);
          if (s.IsEmpty()) break;
          WriteString(name, s.str(), Level);
          break;
        }
        default:
          break;
      }
    }
  }

  // Writes enumerations and sets by name, and the remaining kinds, characters included, as decimal
  // numbers, just as ApplyValue expects them.
  static std::string OrdinalText(const Typinfo::TPropInfo& P, std::int64_t V,
                                 const std::string& Name) {
    if (P.Kind == tkEnumeration) {
      if (V >= 0 && static_cast<std::uint64_t>(V) < P.EnumNames.size())
        return P.EnumNames[static_cast<std::size_t>(V)].str();
      throw EWriteError(
          AnsiString("Property " + Name + " holds " + std::to_string(V) + ", which has no name"));
    }
    if (P.Kind == tkSet) {
      const std::size_t n = P.EnumNames.size();
      // Shifting out the named bits must leave nothing: with three names, 5 >> 3 is 0 and passes,
      // while 8 >> 3 is 1 and is refused. The test on n comes first because shifting by 64 or more
      // is undefined.
      if (V < 0 || (n < 63 && static_cast<std::uint64_t>(V) >> n != 0))
        throw EWriteError(AnsiString("Property " + Name + " holds elements that have no name"));
      std::string s = "[";
      for (std::size_t i = 0; i < n; ++i) {
        if (!((static_cast<std::uint64_t>(V) >> i) & 1u)) continue;
        // The opening bracket is already there, so a size above 1 means an element came before and
        // needs a comma.
        if (s.size() > 1) s += ", ";
        s += P.EnumNames[i].str();
      }
      return s + "]";
    }
    return std::to_string(V);
  }

  void Line(int Level, const std::string& Text) {
    Indent(Level);
    FOut += Text;
    FOut += '\n';
  }

  void WriteString(const std::string& Name, const std::string& Value, int Level) {
    const std::vector<std::string> chunks = EncodeString(Value, kLineWidth);
    // A value that fits in one piece stays on the property's line. Longer ones start on the next
    // line, indented, with '+' after each piece but the last.
    if (chunks.size() == 1) {
      Line(Level, Name + " = " + chunks[0]);
      return;
    }
    Line(Level, Name + " =");
    for (std::size_t i = 0; i < chunks.size(); ++i)
      Line(Level + 1, chunks[i] + (i + 1 < chunks.size() ? " +" : ""));
  }

  void WriteStrings(const std::string& Name, const TStrings& List, int Level) {
    const int count = List.Count();
    // An empty list writes no line at all.
    if (count == 0) return;
    Line(Level, Name + " = (");
    for (int i = 0; i < count; ++i) {
      const std::vector<std::string> chunks = EncodeString(List.Get(i).str(), kLineWidth);
      for (std::size_t k = 0; k < chunks.size(); ++k) {
        const bool lastChunk = k + 1 == chunks.size();
        // The '+' ties the pieces of one long string together; a line without it ends the item.
        // The closing parenthesis follows the last piece of the last item.
        Line(Level + 1, chunks[k] + (!lastChunk ? " +" : (i + 1 == count ? ")" : "")));
      }
    }
  }

  std::string FOut;
};

}  // namespace

TComponent* ReadComponentText(const AnsiString& Text, TComponent* Owner) {
  // Parsing finishes before the builder is created, so a syntax error leaves Owner untouched.
  TObjectNode root = TParser(Text.str()).ParseText();
  // The result belongs to Owner, or to the caller when Owner is null.
  return TTreeBuilder(Owner).Build(root);
}

AnsiString WriteComponentText(const TComponent* Root) {
  if (!Root) throw EWriteError("No component to write");
  return AnsiString(TTextWriter().Write(*Root));
}

}  // namespace Classes
