// Command-line parsing for the voskel commands: long options (--name VALUE or --name=VALUE),
// flags, repeatable options, an option that takes every FIELD=VALUE argument after it, and
// positional arguments; and the --help text of each command built from the same description.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A mistake in how the program was called, a bad option value included; the message is in the
// terminal's encoding (the user's argument quoted as given) and the program exits with
// ExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class OptionKind {
  Flag,         // --csv
  Value,        // --precision N; given twice, the last one counts
  Repeated,     // --param NAME=VALUE, as often as wanted
  Assignments,  // --append A=1 B=2 ...: every following argument with '=' that is no option
};

struct OptionDef {
  std::string Name;  // without the leading "--"
  OptionKind Kind;
  std::string ValueName;  // "N", "NAME=VALUE"; empty for a flag
  std::string Help;
  char Short = 0;  // 'f' for -f, or none
};

struct CommandSyntax {
  std::string Name;                      // "query"
  std::string Summary;                   // one line for the command list
  std::vector<std::string> Positionals;  // names in order, all required
  // When set, the last positional takes every remaining non-option argument, joined by spaces
  // (calc 1.5 * 0.25 works as well as calc "1.5 * 0.25").
  bool JoinLastPositional = false;
  std::vector<OptionDef> Options;
  std::string Details;  // further help text, already laid out
  // When set, the last positional (SQL) is taken as given even when it starts with "--" or "-"
  // (a comment): there only the exact name of a known option (--csv, --param=X=1, -h, -f) is
  // an option. The option named here (a file to read it from) stands in for it.
  bool VerbatimLastPositional = false;
  std::string LastPositionalOption = {};
  // When set, any number of further positionals may follow the required ones, each one of
  // these ("TABLE": usage "voskel verify DATABASE [TABLE...]").
  std::string MorePositionals = {};
};

class ParsedArguments {
 public:
  const std::vector<std::string>& Positionals() const noexcept { return FPositionals; }
  const std::string& Positional(std::size_t Index) const { return FPositionals.at(Index); }
  bool Has(const std::string& Option) const { return FOptions.count(Option) != 0; }
  // The last value given for Option, or null.
  const std::string* Value(const std::string& Option) const;
  // Every value of a repeated or assignment option, in order; empty when not given.
  const std::vector<std::string>& Values(const std::string& Option) const;
  bool HelpRequested() const noexcept { return FHelp; }

 private:
  friend ParsedArguments ParseArguments(const CommandSyntax&, const std::vector<std::string>&);
  std::vector<std::string> FPositionals;
  std::map<std::string, std::vector<std::string>> FOptions;
  bool FHelp = false;
};

// Options start with "--" ("-h" is --help, "-f" the short name of an option); anything else,
// "-1.5" and "-" included, is positional, and "--" ends the options. Raises UsageError for an
// unknown option, a missing value, a value given to a flag, the wrong number of positionals (unless
// --help was asked for), or both the last positional and the option standing in for it.
ParsedArguments ParseArguments(const CommandSyntax& Syntax, const std::vector<std::string>& Args);

// "usage: voskel query DATABASE SQL [options]", the summary, the options and the details.
std::string HelpText(const CommandSyntax& Syntax);
// The one-line usage, as error messages point to it.
std::string UsageLine(const CommandSyntax& Syntax);

// Splits NAME=VALUE at the first '='; UsageError naming Option when there is none or NAME is
// empty.
std::pair<std::string, std::string> SplitAssignment(const std::string& Text,
                                                    const std::string& Option);

// A precision as the components take it: an unsigned 32-bit number, where a negative number
// wraps as it does when an int is passed for an unsigned parameter (so -1 reaches the component
// and is refused there, like 5). UsageError for text that is no whole number or lies outside the
// 32-bit range.
unsigned int ParsePrecision(const std::string& Text, const std::string& Option);

}  // namespace cli
