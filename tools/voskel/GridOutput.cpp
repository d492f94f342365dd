// The aligned table and the CSV writer.
#include "GridOutput.h"

#include <cwchar>
#include <ostream>

namespace cli {

// Measures, cleans and lays out text cells for the two writers. The table keeps its rows until
// Write, because a column's width is known only after its label and all its cells are measured;
// control characters are replaced before that, so widths match what is printed. The CSV writer
// keeps nothing and sends each row straight to its stream.
std::size_t DisplayWidth(const std::string& Text) {
  std::mbstate_t state{};
  std::size_t width = 0;
  const char* p = Text.data();
  std::size_t left = Text.size();
  while (left > 0) {
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, p, left, &state);
    // An invalid or cut-off sequence counts one column for one byte. The state is reset because
    // mbrtowc leaves it unspecified after an error.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      state = std::mbstate_t{};
      ++width;
      ++p;
      --left;
      continue;
    }
    // mbrtowc returns 0 for a null character, which still takes one byte; without this step the
    // loop would never end.
    const std::size_t step = n == 0 ? 1 : n;
    const int w = ::wcwidth(wc);
    width += w < 0 ? 1 : static_cast<std::size_t>(w);
    p += step;
    left -= step;
  }
  return width;
}

std::string VisibleText(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (unsigned char c : Text) {
    // Bytes from 0x80 up pass unchanged, which keeps multibyte characters whole.
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += '?';
    }
  }
  return out;
}

TableWriter::TableWriter(std::vector<GridColumn> Columns) : FColumns(std::move(Columns)) {}

void TableWriter::AddRow(std::vector<std::string> Cells) {
  // Write indexes every row by column, so short rows are filled with empty cells and surplus cells
  // are dropped.
  Cells.resize(FColumns.size());
  for (std::string& c : Cells) c = VisibleText(c);
  FRows.push_back(std::move(Cells));
}

void TableWriter::Write(std::ostream& Out) const {
  const std::size_t n = FColumns.size();
  std::vector<std::size_t> widths(n);
  std::vector<std::string> labels(n);
  for (std::size_t c = 0; c < n; ++c) {
    labels[c] = VisibleText(FColumns[c].Label);
    widths[c] = DisplayWidth(labels[c]);
  }
  for (const auto& row : FRows)
    for (std::size_t c = 0; c < n; ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));

  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t c = 0; c < n; ++c) {
      // Cannot go below zero, since widths holds the maximum over the label and all rows. A
      // right-aligned ID over 7 and 120 has width 3, so 7 gets two blanks in front.
      const std::size_t pad = widths[c] - DisplayWidth(cells[c]);
      if (c > 0) text += "  ";
      if (FColumns[c].AlignRight)
        text += std::string(pad, ' ') + cells[c];
      else
        text += cells[c] + std::string(pad, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    Out << text << '\n';
  };
  line(labels);
  std::vector<std::string> rule(n);
  for (std::size_t c = 0; c < n; ++c) rule[c] = std::string(widths[c], '-');
  line(rule);
  for (const auto& row : FRows) line(row);
  Out << '(' << FRows.size() << (FRows.size() == 1 ? " row)" : " rows)") << '\n';
}

std::string CsvWriter::Quote(const std::string& Cell) {
  if (Cell.find_first_of(",\"\r\n") == std::string::npos) return Cell;
  std::string out = "\"";
  for (char c : Cell) {
    // An inner quote is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void CsvWriter::WriteRow(const std::vector<std::string>& Cells) {
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    if (i > 0) FOut << ',';
    FOut << Quote(Cells[i]);
  }
  FOut << "\r\n";
}

}  // namespace cli
