// Command-line parsing and help texts for the voskel commands.
#include "Arguments.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <sstream>

namespace cli {

namespace {

const OptionDef* FindOption(const CommandSyntax& Syntax, const std::string& Name) {
  for (const OptionDef& o : Syntax.Options)
    if (o.Name == Name) return &o;
  return nullptr;
}

std::string SeeHelp(const CommandSyntax& Syntax) {
  return " (see 'voskel " + Syntax.Name + " --help')";
}

const OptionDef* FindShort(const CommandSyntax& Syntax, char Name) {
  for (const OptionDef& o : Syntax.Options)
    if (o.Short != 0 && o.Short == Name) return &o;
  return nullptr;
}

bool IsShortOption(const CommandSyntax& Syntax, const std::string& Arg) {
  return Arg.size() == 2 && Arg[0] == '-' && (Arg[1] == 'h' || FindShort(Syntax, Arg[1]));
}

// NAME:null, the one assignment without '='.
bool IsNullAssignment(const std::string& Arg) {
  const std::string suffix = ":null";
  return Arg.size() > suffix.size() &&
         Arg.compare(Arg.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsOptionLike(const CommandSyntax& Syntax, const std::string& Arg) {
  return IsShortOption(Syntax, Arg) || (Arg.size() > 2 && Arg.compare(0, 2, "--") == 0);
}

// At the verbatim position only the exact name of a known option counts as one.
bool IsKnownOption(const CommandSyntax& Syntax, const std::string& Arg) {
  if (IsShortOption(Syntax, Arg)) return true;
  if (Arg.size() <= 2 || Arg.compare(0, 2, "--") != 0) return false;
  const std::string name =
      Arg.substr(2, Arg.find('=') == std::string::npos ? std::string::npos : Arg.find('=') - 2);
  return name == "help" || FindOption(Syntax, name);
}

}  // namespace

const std::string* ParsedArguments::Value(const std::string& Option) const {
  auto it = FOptions.find(Option);
  return it == FOptions.end() || it->second.empty() ? nullptr : &it->second.back();
}

const std::vector<std::string>& ParsedArguments::Values(const std::string& Option) const {
  static const std::vector<std::string> none;
  auto it = FOptions.find(Option);
  return it == FOptions.end() ? none : it->second;
}

ParsedArguments ParseArguments(const CommandSyntax& Syntax, const std::vector<std::string>& Args) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  const std::size_t wanted = Syntax.Positionals.size();
  const auto atVerbatim = [&] {
    return Syntax.VerbatimLastPositional && wanted > 0 &&
           parsed.FPositionals.size() == wanted - 1 && !parsed.Has(Syntax.LastPositionalOption);
  };
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    const bool isOption = atVerbatim() ? IsKnownOption(Syntax, arg) : IsOptionLike(Syntax, arg);
    if (optionsEnded || !isOption) {
      if (arg == "--" && !optionsEnded) {
        optionsEnded = true;
        continue;
      }
      parsed.FPositionals.push_back(arg);
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      parsed.FHelp = true;
      continue;
    }
    std::string name = arg.substr(2);
    std::string inlineValue;
    const std::size_t eq = name.find('=');
    const bool hasInline = eq != std::string::npos;
    if (hasInline) {
      inlineValue = name.substr(eq + 1);
      name.erase(eq);
    }
    const OptionDef* option =
        arg.compare(0, 2, "--") == 0 ? FindOption(Syntax, name) : FindShort(Syntax, arg[1]);
    if (!option) throw UsageError("unknown option '--" + name + "'" + SeeHelp(Syntax));
    name = option->Name;
    std::vector<std::string>& values = parsed.FOptions[name];
    switch (option->Kind) {
      case OptionKind::Flag:
        if (hasInline) throw UsageError("option '--" + name + "' takes no value");
        break;
      case OptionKind::Value:
      case OptionKind::Repeated:
        if (hasInline) {
          values.push_back(inlineValue);
        } else {
          if (i + 1 >= Args.size())
            throw UsageError("option '--" + name + "' needs a value (" + option->ValueName + ")");
          values.push_back(Args[++i]);
        }
        break;
      case OptionKind::Assignments: {
        if (hasInline) values.push_back(inlineValue);
        while (i + 1 < Args.size() && !IsOptionLike(Syntax, Args[i + 1]) &&
               (Args[i + 1].find('=') != std::string::npos || IsNullAssignment(Args[i + 1])))
          values.push_back(Args[++i]);
        if (values.empty())
          throw UsageError("option '--" + name + "' needs at least one " + option->ValueName);
        break;
      }
    }
  }
  if (parsed.FHelp) return parsed;

  std::vector<std::string>& pos = parsed.FPositionals;
  if (Syntax.VerbatimLastPositional && parsed.Has(Syntax.LastPositionalOption)) {
    if (pos.size() >= wanted)
      throw UsageError("give the " + Syntax.Positionals.back() + " or --" +
                       Syntax.LastPositionalOption + ", not both");
    pos.emplace_back();
  }
  if (Syntax.JoinLastPositional && wanted > 0 && pos.size() > wanted) {
    std::string joined = pos[wanted - 1];
    for (std::size_t k = wanted; k < pos.size(); ++k) joined += " " + pos[k];
    pos.resize(wanted - 1);
    pos.push_back(joined);
  }
  if (pos.size() < wanted) {
    std::string what = Syntax.Positionals[pos.size()];
    if (Syntax.VerbatimLastPositional && pos.size() == wanted - 1) {
      what += " (give it, or - for standard input";
      if (const OptionDef* source = FindOption(Syntax, Syntax.LastPositionalOption))
        what += ", or --" + source->Name + " " + source->ValueName;
      what += ")";
    }
    throw UsageError("missing " + what + "; usage: " + UsageLine(Syntax));
  }
  if (pos.size() > wanted && Syntax.MorePositionals.empty())
    throw UsageError("unexpected argument '" + pos[wanted] + "'; usage: " + UsageLine(Syntax));
  return parsed;
}

std::string UsageLine(const CommandSyntax& Syntax) {
  std::string line = "voskel " + Syntax.Name;
  for (const std::string& p : Syntax.Positionals) line += " " + p;
  if (!Syntax.MorePositionals.empty()) line += " [" + Syntax.MorePositionals + "...]";
  if (!Syntax.Options.empty()) line += " [options]";
  return line;
}

std::string HelpText(const CommandSyntax& Syntax) {
  std::ostringstream out;
  out << "usage: " << UsageLine(Syntax) << "\n\n" << Syntax.Summary << "\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const OptionDef& o : Syntax.Options) {
    std::string left = (o.Short ? std::string("-") + o.Short + ", " : "") + "--" + o.Name;
    if (!o.ValueName.empty()) left += " " + o.ValueName;
    if (o.Kind == OptionKind::Assignments) left += "...";
    rows.emplace_back(left, o.Help);
  }
  rows.emplace_back("-h, --help", "show this help");
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.first.size());
  out << "\noptions:\n";
  // A help text may run over several lines; the later ones line up under the first.
  const std::string indent(width + 4, ' ');
  for (const auto& r : rows) {
    out << "  " << r.first << std::string(width - r.first.size() + 2, ' ');
    for (char c : r.second) {
      out << c;
      if (c == '\n') out << indent;
    }
    out << "\n";
  }
  if (!Syntax.Details.empty()) out << "\n" << Syntax.Details;
  return out.str();
}

std::pair<std::string, std::string> SplitAssignment(const std::string& Text,
                                                    const std::string& Option) {
  const std::size_t eq = Text.find('=');
  if (eq == std::string::npos || eq == 0)
    throw UsageError("--" + Option + ": '" + Text + "' is not of the form NAME=VALUE");
  return {Text.substr(0, eq), Text.substr(eq + 1)};
}

unsigned int ParsePrecision(const std::string& Text, const std::string& Option) {
  std::int64_t value = 0;
  const char* first = Text.data();
  const char* last = first + Text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (Text.empty() || ec == std::errc::invalid_argument || end != last)
    throw UsageError("--" + Option + ": '" + Text + "' is not a whole number");
  if (ec == std::errc::result_out_of_range || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::uint32_t>::max())
    throw UsageError("--" + Option + ": '" + Text + "' is out of range");
  return static_cast<unsigned int>(static_cast<std::uint32_t>(value));
}

}  // namespace cli
