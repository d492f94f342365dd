// Printing a dataset's records: the display texts (or edit texts, or the stored values) of its
// visible fields, in an aligned table, as CSV, JSON, TSV, Markdown or HTML.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Db.h"

namespace cli {

struct GridOptions {
  bool Csv = false;
  bool EditTexts = false;
  bool Json = false;
  bool JsonLines = false;  // one object a line
  bool Tsv = false;
  bool Markdown = false;
  bool Html = false;
  // The stored values instead of the texts: a BCD value's exact digits (beyond the Currency
  // range too), money exactly, a double's shortest text that reads back the same, ISO 8601 dates,
  // true/false, a blob's bytes as \x and hex digits.
  bool Raw = false;
  bool Header = true;
  // How a null shows in the table, CSV, TSV, Markdown and HTML (as typed, in the terminal's
  // encoding); JSON writes null.
  std::optional<std::string> NullText = std::nullopt;
  // Columns (names as typed) whose exact total follows the rows: a line of the table, the last
  // row of CSV, TSV and Markdown and HTML's table foot (their first column that is not totaled
  // reads "total"), the last JSON element {"total": {COLUMN: VALUE, ...}}.
  std::vector<std::string> Totals = {};
  // The table one field a line (a block per record); at a terminal the table turns to it by
  // itself when its held-back rows are wider than the screen.
  bool Vertical = false;
  // At a terminal, output longer than the screen goes through the pager.
  bool Pager = false;

  bool Export() const noexcept { return Csv || Json || JsonLines || Document(); }
  bool Document() const noexcept { return Tsv || Markdown || Html; }
};

// UsageError unless every column Options totals is a visible number column of DataSet (open).
void CheckTotals(Db::TDataSet& DataSet, const GridOptions& Options);

// Prints every record from the current one to the end, with a counter on stderr for long reads.
// The rows stream in every format. When the user leaves the pager the reading stops there. Returns the number of values that could not be shown (each
// shown as its marker text); in an export each also gets a warning on stderr naming its row and
// column.
std::size_t PrintRecords(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out);
// Prints only the current record.
std::size_t PrintCurrentRecord(Db::TDataSet& DataSet, const GridOptions& Options,
                               std::ostream& Out);
// ExitIncomplete for an export with values that could not be shown, else ExitOk: the aligned
// table is for people, who see the marker.
int OutputExitCode(const GridOptions& Options, std::size_t Unshowable);

}  // namespace cli
