// Output of a grid of texts: an aligned table for people (numbers right-aligned, control
// characters made visible so data cannot move the cursor or colour the terminal), CSV for
// programs (RFC 4180: a header row, fields quoted when they hold a comma, a quote or a line break,
// quotes doubled, CRLF line ends), and JSON (an array of objects, or one object a line).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct GridColumn {
  std::string Label;  // the heading, in the output encoding
  bool AlignRight = false;
};

// The aligned table, written as the rows come: the column widths are those of the headings and
// of the rows held back before the first line is written (the first BufferRows rows, fewer when
// they hold more than BufferBytes of text). A later, wider value is written whole and pushes the
// rest of its line to the right; the memory taken does not grow with the number of rows.
class TableWriter {
 public:
  static constexpr std::size_t BufferRows = 1000;
  static constexpr std::size_t BufferBytes = 1 << 20;

  // How the records are laid out: a line each, one field a line (a block per record, the
  // labels on the left), or a line each unless the lines held back would be wider than Width,
  // then one field a line throughout.
  enum class Layout { Lines, Vertical, Fit };

  TableWriter(std::vector<GridColumn> Columns, std::ostream& Out, bool Header = true,
              Layout Layout_ = Layout::Lines, std::size_t Width = 0);
  // Cells in the output encoding, one per column; an empty text shows as an empty cell.
  void AddRow(const std::vector<std::string>& Cells);
  // The total line after the rows, under a rule over the columns Totaled marks (with the
  // header); it is no row of the count.
  void AddTotal(std::vector<std::string> Cells, const std::vector<bool>& Totaled);
  std::size_t RowCount() const noexcept { return FRowCount; }
  // Writes what is held back and, with the header, "(N rows)".
  void Finish();

 private:
  void Start();
  void Line(const std::vector<std::string>& Cells);
  // One record as a block: its heading (Title) and a line per field that Shown marks.
  void Block(const std::string& Title, const std::vector<std::string>& Cells,
             const std::vector<bool>* Shown = nullptr);

  std::vector<GridColumn> FColumns;
  std::ostream& FOut;
  bool FHeader;
  std::vector<std::size_t> FWidths;
  std::vector<std::vector<std::string>> FHeld;
  std::size_t FHeldBytes = 0;
  bool FStarted = false;
  std::size_t FRowCount = 0;
  // The row and the line being written, kept so that their buffers are reused.
  std::vector<std::string> FRow;
  std::string FLine;
  Layout FLayout;
  std::size_t FWidth;
  bool FVertical = false;
  std::size_t FLabelWidth = 0;
  std::size_t FBlocks = 0;  // records written as blocks
};

class CsvWriter {
 public:
  // NullText is what a null is written as, bare; an empty value and one equal to NullText are
  // quoted, so that they read apart from it, as PostgreSQL's COPY reads them.
  explicit CsvWriter(std::ostream& Out, std::string NullText = std::string())
      : FOut(Out), FNullText(std::move(NullText)) {}
  // Null marks the cells that are null (none when it is left out).
  void WriteRow(const std::vector<std::string>& Cells, const std::vector<bool>* Null = nullptr);
  static std::string Quote(const std::string& Cell, bool Always = false);

 private:
  std::ostream& FOut;
  std::string FNullText;
  std::string FLine;
};

// A JSON value of a row: a string (quoted and escaped), or a number, true, false or null as the
// text stands.
struct JsonValue {
  std::string Text;  // UTF-8
  bool Literal = false;
};

class JsonWriter {
 public:
  // Lines: one object a line (JSON Lines) instead of one array.
  JsonWriter(std::vector<std::string> Names, std::ostream& Out, bool Lines);
  void WriteRow(const std::vector<JsonValue>& Values);
  // The last element: {"total": {...}} with the values of the columns at these indexes.
  void WriteTotal(const std::vector<std::pair<std::size_t, JsonValue>>& Values);
  // Closes the array.
  void Finish();
  // The text as a JSON string, quotes included.
  static std::string Quote(const std::string& Text);
  // Whether the text is a number as JSON writes one (no '+', no leading zeros, no "NaN").
  static bool IsNumber(const std::string& Text);

 private:
  static void AppendQuoted(std::string& Out, const std::string& Text);

  std::vector<std::string> FKeys;  // quoted
  std::ostream& FOut;
  bool FLines;
  std::size_t FRows = 0;
  std::string FLine;
};

// Terminal columns the text takes in the current locale (a character of unknown width counts 1).
std::size_t DisplayWidth(const std::string& Text);
// Control characters shown as \n, \r, \t or '?', for a cell of the aligned table.
std::string VisibleText(const std::string& Text);

}  // namespace cli
