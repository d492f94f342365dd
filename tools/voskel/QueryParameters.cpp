// Reading and binding query parameters.
#include "QueryParameters.h"

#include "Encoding.h"
#include "vcl/Bde.h"

namespace cli {

namespace {

// A sign, digits and at most one '.', with at least one digit; Point tells whether it had one.
bool IsNumber(const std::string& Text, bool& Point) {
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

void Bind(TParam& Param, const std::string& Name, const std::string& Value) {
  bool point = false;
  const bool number = IsNumber(Value, point);
  if (number && !point) {
    try {
      Param.SetAsLargeInt(std::stoll(Value));
      return;
    } catch (const std::out_of_range&) {
      // Beyond 64 bits: bound exactly as a decimal below.
    }
  }
  if (number) {
    Bde::FMTBcd bcd{};
    if (!Bde::TextToFMTBCD(Value, bcd))
      throw UsageError("--param " + Name + ": '" + Value + "' has too many digits");
    Param.SetAsBCD(bcd);
    return;
  }
  Param.SetAsString(FromTerminal(Value, "--param " + Name));
}

}  // namespace

QueryParameters::QueryParameters(const ParsedArguments& Args) {
  for (const std::string& a : Args.Values("param")) {
    const auto [name, value] = SplitAssignment(a, "param");
    FParameters.push_back({name, FromTerminal(name, "--param " + name), value});
    // Checked now, so that a bad value is refused before any statement runs.
    if (bool point = false; !IsNumber(value, point)) FromTerminal(value, "--param " + name);
  }
}

void QueryParameters::BindTo(TQuery& Query, const std::string& What) {
  TParams& params = *Query.GetParams();
  for (int i = 0; i < params.GetCount(); ++i) {
    TParam& param = *params[i];
    Parameter* given = nullptr;
    // The last --param of a name counts, as for any option given twice.
    for (Parameter& p : FParameters)
      if (Sysutils::SameText(p.FrameworkName, param.GetName())) given = &p;
    if (!given)
      throw UsageError(What + " has the parameter :" + ToTerminal(param.GetName()) +
                       "; give it a value with --param " + ToTerminal(param.GetName()) + "=VALUE");
    for (Parameter& p : FParameters)
      if (Sysutils::SameText(p.FrameworkName, param.GetName())) p.Used = true;
    Bind(param, given->Name, given->Value);
  }
}

void QueryParameters::CheckAllUsed() const {
  for (const Parameter& p : FParameters)
    if (!p.Used) throw UsageError("--param " + p.Name + ": the SQL has no parameter :" + p.Name);
}

}  // namespace cli
