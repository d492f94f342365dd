// The NAME[:TYPE]=VALUE values of --param (query, exec), --append (table) and the shell's \param,
// and binding them to a query's :NAME parameters. Without a type a whole number binds as an
// integer (beyond 64 bits as a decimal), a number with a '.' exactly as a decimal, anything else
// as text; a type (text, int, decimal, date, bool) binds the value as that type, declared to the
// engine, and NAME:null binds NULL.
#pragma once

#include <string>
#include <vector>

#include "Arguments.h"
#include "vcl/DBTables.h"

namespace cli {

// One parsed NAME[:TYPE]=VALUE, its value checked against its type.
struct TypedValue {
  enum Kind { Inferred, Text, Int, Decimal, Date, Bool, Null };
  std::string Name;  // as typed, for messages
  Kind Type = Inferred;
  std::string Value;
  // UsageError naming Option ("--param", "\\param") for a malformed assignment, an unknown type,
  // a value its type refuses or text the framework cannot hold.
  static TypedValue Parse(const std::string& Assignment, const std::string& Option);
  // Binds this value to Param (declaring its type, when one was given).
  void BindTo(TParam& Param) const;
  // Sets Field (a TDecimalField rounds a number to its precision); UsageError when it refuses.
  void SetField(Db::TField& Field, const std::string& Option) const;
};

class QueryParameters {
 public:
  QueryParameters() = default;
  // The --param options of Args.
  explicit QueryParameters(const ParsedArguments& Args);
  // Adds a NAME[:TYPE]=VALUE (or NAME:null); a later one of the same name replaces it.
  void Set(const std::string& Assignment, const std::string& Option);
  // NAME[:TYPE]=VALUE of each parameter set, as typed, in the order first set.
  std::vector<std::string> Assignments() const;
  // Binds every parameter Query's SQL names. UsageError (What: "the SQL", "statement 2 (line
  // 3)") for one that no --param gives a value.
  void BindTo(TQuery& Query, const std::string& What);
  // UsageError for a --param no SQL bound so far named.
  void CheckAllUsed() const;

 private:
  struct Parameter {
    TypedValue Value;
    AnsiString FrameworkName;
    bool Used = false;
  };
  std::vector<Parameter> FParameters;
};

}  // namespace cli
