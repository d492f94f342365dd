// Output of a grid of texts: an aligned table for people (numbers right-aligned, control
// characters made visible so data cannot move the cursor or colour the terminal) and CSV for
// programs (RFC 4180: a header row, fields quoted when they hold a comma, a quote or a line break,
// quotes doubled, CRLF line ends).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

struct GridColumn {
  std::string Label;  // the heading, in the output encoding
  bool AlignRight = false;
};

class TableWriter {
 public:
  explicit TableWriter(std::vector<GridColumn> Columns);
  // Cells in the output encoding, one per column; an empty text shows as an empty cell.
  void AddRow(std::vector<std::string> Cells);
  std::size_t RowCount() const noexcept { return FRows.size(); }
  // Heading, a rule, the rows, and "(N rows)".
  void Write(std::ostream& Out) const;

 private:
  std::vector<GridColumn> FColumns;
  std::vector<std::vector<std::string>> FRows;
};

class CsvWriter {
 public:
  explicit CsvWriter(std::ostream& Out) : FOut(Out) {}
  void WriteRow(const std::vector<std::string>& Cells);
  static std::string Quote(const std::string& Cell);

 private:
  std::ostream& FOut;
};

// Terminal columns the text takes in the current locale (a character of unknown width counts 1).
std::size_t DisplayWidth(const std::string& Text);
// Control characters shown as \n, \r, \t or '?', for a cell of the aligned table.
std::string VisibleText(const std::string& Text);

}  // namespace cli
