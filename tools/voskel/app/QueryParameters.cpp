// Reading typed values and binding query parameters.
#include "QueryParameters.h"

#include <charconv>

#include "Encoding.h"
#include "vcl/Bde.h"
#include "voskel/DecimalField.h"

namespace cli {

namespace {

// A sign, digits and at most one '.', with at least one digit; Point tells whether it had one.
bool IsNumber(const std::string& Text, bool& Point) {
  // A sign counts only at the front. ".5" and "5." pass, while "", "-" and "." fail for want of a
  // digit.
  std::size_t i = Text.empty() || (Text[0] != '-' && Text[0] != '+') ? 0 : 1;
  bool digit = false;
  Point = false;
  for (; i < Text.size(); ++i) {
    if (Text[i] >= '0' && Text[i] <= '9')
      digit = true;
    else if (Text[i] == '.' && !Point)
      Point = true;
    else
      return false;
  }
  return digit;
}

bool ParseInt(const std::string& Text, std::int64_t& Value) {
  const char* first = Text.data();
  const char* last = first + Text.size();
  // from_chars takes a '-' but no '+', so one '+' is skipped. In "+-5" it stays, and the text is
  // refused.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  const auto [end, ec] = std::from_chars(first, last, Value);
  // The whole text must be used up, so "12x" fails, as does a number beyond 64 bits.
  return ec == std::errc() && end == last;
}

// YYYY-MM-DD, a real day of the years 1 to 9999, as days since 1899-12-30.
bool ParseDate(const std::string& Text, Db::TDateTime& Value) {
  if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-') return false;
  // With only digits at these places, the stoi calls below cannot throw.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (Text[i] < '0' || Text[i] > '9') return false;
  const int y = std::stoi(Text.substr(0, 4));
  const int m = std::stoi(Text.substr(5, 2));
  const int d = std::stoi(Text.substr(8, 2));
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes days.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  // Days from 0000-03-01, the civil-calendar count, shifted to the framework's epoch.
  const int yy = m <= 2 ? y - 1 : y;
  // Years start in March here, which puts the leap day last. For 1970-01-01, yy is 1969, era 4,
  // yoe 369, doy 306 and doe 135080, so days1970 is 0 and Value 25569.
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days1970 = static_cast<long>(era) * 146097 + doe - 719468;
  Value = static_cast<Db::TDateTime>(days1970 + 25569);
  return true;
}

// Read both ways: KindNamed turns a name into a kind, Assignments a kind into its name. Inferred
// has no entry, so such a value is shown without a type.
const std::pair<const char*, TypedValue::Kind> kKinds[] = {
    {"text", TypedValue::Text}, {"int", TypedValue::Int},   {"decimal", TypedValue::Decimal},
    {"date", TypedValue::Date}, {"bool", TypedValue::Bool}, {"null", TypedValue::Null}};

TypedValue::Kind KindNamed(const std::string& Name, const std::string& Where) {
  for (const auto& [name, kind] : kKinds)
    if (Name == name) return kind;
  throw UsageError(Where + ": unknown type '" + Name +
                   "'; the types are text, int, decimal, date, bool and null");
}

Bde::FMTBcd ExactDecimal(const std::string& Value, const std::string& Where) {
  Bde::FMTBcd bcd{};
  if (!Bde::TextToFMTBCD(Value, bcd))
    throw UsageError(Where + ": '" + Value + "' has too many digits");
  return bcd;
}

}  // namespace

TypedValue TypedValue::Parse(const std::string& Assignment, const std::string& Option) {
  TypedValue out;
  std::string left = Assignment;
  // The first '=' splits the text and a ':' is looked for only before it, so a value may hold
  // both: T=12:30 has the name T and the value 12:30.
  const std::size_t eq = Assignment.find('=');
  if (eq != std::string::npos) {
    left = Assignment.substr(0, eq);
    out.Value = Assignment.substr(eq + 1);
  }
  const std::size_t colon = left.find(':');
  out.Name = left.substr(0, colon);
  // Without an '=' only NAME:null can be right, so a ':' is required here; "N:text" gets past this
  // and is refused further down.
  if (out.Name.empty() || (eq == std::string::npos && colon == std::string::npos))
    throw UsageError(Option + ": '" + Assignment + "' is not of the form NAME[:TYPE]=VALUE");
  const std::string where = Option + " " + out.Name;
  // Called for its check alone: a name the framework cannot hold is refused here.
  FromTerminal(out.Name, where);
  if (colon != std::string::npos) out.Type = KindNamed(left.substr(colon + 1), where);
  if (out.Type == Null) {
    // "N:null=" is accepted like "N:null"; only text after the '=' is refused.
    if (!out.Value.empty()) throw UsageError(where + ": a null takes no value");
    return out;
  }
  if (eq == std::string::npos)
    throw UsageError(Option + ": '" + Assignment + "' is not of the form NAME[:TYPE]=VALUE");
  bool point = false;
  std::int64_t i = 0;
  Db::TDateTime date = 0;
  // This only checks. Value stays text, which BindTo and SetField convert again and Assignments
  // shows as typed.
  switch (out.Type) {
    case Int:
      if (!ParseInt(out.Value, i))
        throw UsageError(where + ": '" + out.Value + "' is not a 64-bit integer");
      break;
    case Decimal:
      if (!IsNumber(out.Value, point))
        throw UsageError(where + ": '" + out.Value + "' is not a decimal number");
      ExactDecimal(out.Value, where);
      break;
    case Date:
      if (!ParseDate(out.Value, date))
        throw UsageError(where + ": '" + out.Value + "' is not a date (YYYY-MM-DD)");
      break;
    case Bool:
      if (out.Value != "true" && out.Value != "false")
        throw UsageError(where + ": '" + out.Value + "' is not true or false");
      break;
    case Inferred:
      if (IsNumber(out.Value, point)) break;
      [[fallthrough]];
    default:
      FromTerminal(out.Value, where);  // checked now, before any statement runs
      break;
  }
  return out;
}

void TypedValue::BindTo(TParam& Param) const {
  const std::string where = "--param " + Name;
  std::int64_t i = 0;
  Db::TDateTime date = 0;
  bool point = false;
  // Set both ways, so a Param that is bound again does not keep an earlier declaration.
  Param.SetTypeDeclared(Type != Inferred && Type != Null);
  switch (Type) {
    case Null:
      return Param.Clear();
    case Text:
      return Param.SetAsString(FromTerminal(Value, where));
    case Int:
      // The result is not looked at, because Parse has already accepted the same text as an Int;
      // the same goes for ParseDate below.
      ParseInt(Value, i);
      return Param.SetAsLargeInt(i);
    case Decimal:
      return Param.SetAsBCD(ExactDecimal(Value, where));
    case Date:
      ParseDate(Value, date);
      return Param.SetAsDate(date);
    case Bool:
      return Param.SetAsBoolean(Value == "true");
    case Inferred:
      break;
  }
  // The text alone decides: "abc" binds as a string, 42 as a 64-bit integer, 1.50 as a BCD, and
  // 9223372036854775808, one past the 64-bit range, as a BCD too.
  if (!IsNumber(Value, point)) return Param.SetAsString(FromTerminal(Value, where));
  // Beyond 64 bits a whole number is bound exactly as a decimal.
  if (!point && ParseInt(Value, i)) return Param.SetAsLargeInt(i);
  Param.SetAsBCD(ExactDecimal(Value, where));
}

void TypedValue::SetField(Db::TField& Field, const std::string& Option) const {
  try {
    Db::TDateTime date = 0;
    // Null and Date are set directly; every other type goes to the field as text, whatever type
    // was given.
    if (Type == Null) return Field.Clear();
    if (Type == Date) {
      ParseDate(Value, date);
      return Field.SetAsDateTime(date);
    }
    const AnsiString text = FromTerminal(Value, Option + " " + Name);
    // The class check makes the cast below valid. The number is converted at the field's own
    // precision, not left to SetAsString.
    if (Field.InheritsFrom(TDecimalField::StaticClass())) {
      auto* decimal = static_cast<TDecimalField*>(&Field);
      return decimal->SetAsDecimal(StrToDecimal(text, decimal->GetPrecision()));
    }
    Field.SetAsString(text);
  } catch (const Sysutils::Exception& e) {
    // A framework refusal becomes a UsageError that names the option and the value's name, so the
    // user sees which assignment was wrong.
    throw UsageError(Option + " " + Name + ": " + ToTerminal(e.Message));
  }
}

QueryParameters::QueryParameters(const ParsedArguments& Args) {
  for (const std::string& a : Args.Values("param")) Set(a, "--param");
}

void QueryParameters::Set(const std::string& Assignment, const std::string& Option) {
  TypedValue value = TypedValue::Parse(Assignment, Option);
  AnsiString name = FromTerminal(value.Name, Option + " " + value.Name);
  // The last value of a name counts, as for any option given twice.
  for (Parameter& p : FParameters)
    if (Sysutils::SameText(p.FrameworkName, name)) {
      // Only the value is replaced. The entry keeps its place in the order, its FrameworkName and
      // its Used mark. Names match without regard to case, so min replaces MIN.
      p.Value = std::move(value);
      return;
    }
  FParameters.push_back({std::move(value), std::move(name)});
}

std::vector<std::string> QueryParameters::Assignments() const {
  std::vector<std::string> shown;
  for (const Parameter& p : FParameters) {
    std::string text = p.Value.Name;
    for (const auto& [name, kind] : kKinds)
      if (kind == p.Value.Type) text += std::string(":") + name;
    // Gives text that Set can read back, such as MIN:decimal=1.5 or MIN:null.
    if (p.Value.Type != TypedValue::Null) text += "=" + p.Value.Value;
    shown.push_back(text);
  }
  return shown;
}

void QueryParameters::BindTo(TQuery& Query, const std::string& What) {
  TParams& params = *Query.GetParams();
  for (int i = 0; i < params.GetCount(); ++i) {
    TParam& param = *params[i];
    // Set keeps names unique, so at most one entry matches. The pointer stays valid because the
    // list does not change in this loop.
    Parameter* given = nullptr;
    for (Parameter& p : FParameters)
      if (Sysutils::SameText(p.FrameworkName, param.GetName())) given = &p;
    if (!given)
      throw UsageError(What + " has the parameter :" + ToTerminal(param.GetName()) +
                       "; give it a value with --param " + ToTerminal(param.GetName()) + "=VALUE");
    // Never cleared, so marks add up over several BindTo calls, and one value can serve a name in
    // more than one statement.
    given->Used = true;
    given->Value.BindTo(param);
  }
}

// Call this after the last BindTo; earlier, a parameter that only a later statement names would be
// reported as unknown.
void QueryParameters::CheckAllUsed() const {
  for (const Parameter& p : FParameters)
    if (!p.Used)
      throw UsageError("--param " + p.Value.Name + ": the SQL has no parameter :" + p.Value.Name);
}

}  // namespace cli
