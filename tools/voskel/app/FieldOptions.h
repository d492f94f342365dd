// The options that query and table share: how the decimal fields are set up (--precision,
// --display-format, --edit-format, --currency) and how the grid is printed (--edit, --csv,
// --json, --jsonl, --tsv, --markdown, --html, --raw, --no-header, --null, --total) and --timing.
#pragma once

#include <optional>
#include <vector>

#include "Arguments.h"
#include "DatasetOutput.h"
#include "vcl/Db.h"

namespace cli {

// --total COLUMN, which form takes too, and the paragraph of help that describes it.
OptionDef TotalOption();
const char* TotalHelp();

struct FieldOptions {
  std::optional<unsigned int> Precision;
  std::optional<AnsiString> DisplayFormat;
  std::optional<AnsiString> EditFormat;
  bool Currency = false;
  bool Timing = false;
  GridOptions Grid;

  // The option descriptions, for a command's description.
  static std::vector<OptionDef> Definitions();
  // Reads the options. A precision is checked at once by the field class itself (a field that
  // is set to it), so that a bad one is a usage error with the component's own message before
  // any database is opened.
  static FieldOptions FromArguments(const ParsedArguments& Args);

  // Sets every TDecimalField of the open dataset up as the options say.
  void ApplyTo(Db::TDataSet& DataSet) const;
};

}  // namespace cli
