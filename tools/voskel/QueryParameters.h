// The --param NAME=VALUE options of query and exec, and binding them to a query's :NAME
// parameters: a whole number as an integer (beyond 64 bits as a decimal), a number with a '.'
// exactly as a decimal, anything else as text.
#pragma once

#include <string>
#include <vector>

#include "Arguments.h"
#include "vcl/DBTables.h"

namespace cli {

class QueryParameters {
 public:
  // UsageError for an option that is not NAME=VALUE or text the framework cannot hold.
  explicit QueryParameters(const ParsedArguments& Args);
  // Binds every parameter Query's SQL names. UsageError (What: "the SQL", "statement 2 (line
  // 3)") for one that no --param gives a value.
  void BindTo(TQuery& Query, const std::string& What);
  // UsageError for a --param no SQL bound so far named.
  void CheckAllUsed() const;

 private:
  struct Parameter {
    std::string Name;  // as typed, for messages
    AnsiString FrameworkName;
    std::string Value;
    bool Used = false;
  };
  std::vector<Parameter> FParameters;
};

}  // namespace cli
