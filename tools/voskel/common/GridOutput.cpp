// The aligned table and the CSV and JSON writers.
#include "GridOutput.h"

#include <algorithm>
#include <cwchar>
#include <ostream>

namespace cli {

// Windows has no wcwidth: its DisplayWidth is in GridOutputWindows.cpp.
#if !defined(_WIN32)
std::size_t DisplayWidth(const std::string& Text) {
  // ASCII, the common case, takes a column a byte, but for the NUL, which takes none.
  std::size_t ascii = 0;
  for (unsigned char c : Text) {
    if (c >= 0x80) {
      ascii = std::string::npos;
      break;
    }
    ascii += c != 0;
  }
  if (ascii != std::string::npos) return ascii;
  // The bytes are decoded in the encoding of the current C locale; state carries the decoder's
  // progress from one character to the next.
  std::mbstate_t state{};
  std::size_t width = 0;
  const char* p = Text.data();
  std::size_t left = Text.size();
  while (left > 0) {
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, p, left, &state);
    // -1 is an invalid sequence, -2 one cut off by the end of the text. Either way one byte counts
    // as one column and decoding starts afresh at the next byte: in a UTF-8 locale a text ending
    // in the bytes E2 82 gets two columns for them.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      state = std::mbstate_t{};
      ++width;
      ++p;
      --left;
      continue;
    }
    // mbrtowc returns 0 for a NUL, which still takes up a byte; without the step of 1 the loop
    // would never end.
    const std::size_t step = n == 0 ? 1 : n;
    const int w = ::wcwidth(wc);
    width += w < 0 ? 1 : static_cast<std::size_t>(w);
    p += step;
    left -= step;
  }
  return width;
}
#endif

namespace {

// The parameter is unsigned so that a negative plain char arrives as 0x80 or more and is not taken
// for a control character. The bytes of multibyte characters therefore pass unchanged.
bool IsControl(unsigned char C) {
  return C < 0x20 || C == 0x7F;
}

}  // namespace

std::string VisibleText(const std::string& Text) {
  if (std::none_of(Text.begin(), Text.end(), [](char c) { return IsControl(c); })) return Text;
  std::string out;
  out.reserve(Text.size());
  // A control character without a short escape becomes '?': the bytes 1B 5B 33 31 6D, a colour
  // sequence, show as "?[31m".
  for (unsigned char c : Text) {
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

// Vertical is settled here, but Fit stays undecided until Start knows the widths of the held rows.
TableWriter::TableWriter(std::vector<GridColumn> Columns, std::ostream& Out, bool Header,
                         Layout Layout_, std::size_t Width)
    : FColumns(std::move(Columns)),
      FOut(Out),
      FHeader(Header),
      FWidths(FColumns.size()),
      FLayout(Layout_),
      FWidth(Width),
      FVertical(Layout_ == Layout::Vertical) {
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    // Labels are made visible before they are measured, so that the widths are those of the text
    // printed.
    FColumns[c].Label = VisibleText(FColumns[c].Label);
    if (FHeader) FWidths[c] = DisplayWidth(FColumns[c].Label);
    // Measured even without the header, because Block prints the labels in both cases.
    FLabelWidth = std::max(FLabelWidth, DisplayWidth(FColumns[c].Label));
  }
}

void TableWriter::AddRow(const std::vector<std::string>& Cells) {
  ++FRowCount;
  // The row gets exactly one cell per column: missing cells become empty and surplus ones are
  // dropped, so Line and Block can index by column.
  FRow.resize(FColumns.size());
  for (std::size_t c = 0; c < FRow.size(); ++c) {
    if (c >= Cells.size())
      FRow[c].clear();
    else if (std::any_of(Cells[c].begin(), Cells[c].end(), [](char b) { return IsControl(b); }))
      FRow[c] = VisibleText(Cells[c]);
    else
      FRow[c].assign(Cells[c]);
  }
  // Once the first line is out the widths are fixed, and rows are written directly.
  if (FStarted) {
    Line(FRow);
    return;
  }
  for (std::size_t c = 0; c < FRow.size(); ++c) {
    FWidths[c] = std::max(FWidths[c], DisplayWidth(FRow[c]));
    FHeldBytes += FRow[c].size();
  }
  FHeld.push_back(FRow);
  // The row that reaches a limit is already held, so Start writes it with the others.
  if (FHeld.size() >= BufferRows || FHeldBytes >= BufferBytes) Start();
}

void TableWriter::AddTotal(std::vector<std::string> Cells, const std::vector<bool>& Totaled) {
  Cells.resize(FColumns.size());
  for (std::string& c : Cells) c = VisibleText(c);
  // While rows are still held, the total can widen the columns; after Start it has to fit the
  // widths as they are.
  if (!FStarted) {
    for (std::size_t c = 0; c < Cells.size(); ++c)
      FWidths[c] = std::max(FWidths[c], DisplayWidth(Cells[c]));
    Start();
  }
  if (FVertical) {
    Block("total", Cells, &Totaled);
    return;
  }
  if (FHeader) {
    std::vector<std::string> rule;
    // An unmarked column gets an empty rule, which Line pads with spaces: with widths 4 and 3 and
    // only the second marked, the line is six spaces and "---".
    for (std::size_t c = 0; c < FColumns.size(); ++c)
      rule.emplace_back(c < Totaled.size() && Totaled[c] ? FWidths[c] : 0, '-');
    Line(rule);
  }
  Line(Cells);
}

void TableWriter::Start() {
  FStarted = true;
  // The layout must be chosen before the headings go out, since blocks have none. A Width of 0
  // sets no limit.
  if (FLayout == Layout::Fit && FWidth > 0) {
    std::size_t width = 0;
    // Two spaces separate the columns: widths 10, 20 and 5 make 39, which stays in lines at a
    // Width of 39 and turns to blocks at 38.
    for (std::size_t c = 0; c < FWidths.size(); ++c) width += FWidths[c] + (c > 0 ? 2 : 0);
    FVertical = width > FWidth;
  }
  if (FHeader && !FVertical) {
    std::vector<std::string> labels, rule;
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
      labels.push_back(FColumns[c].Label);
      rule.emplace_back(FWidths[c], '-');
    }
    Line(labels);
    Line(rule);
  }
  for (const auto& row : FHeld) Line(row);
  FHeld.clear();
  FHeld.shrink_to_fit();
}

void TableWriter::Block(const std::string& Title, const std::vector<std::string>& Cells,
                        const std::vector<bool>* Shown) {
  if (FHeader)
    FOut << "-[ " << Title << " ]-\n";
  else if (FBlocks > 0)
    FOut << '\n';
  ++FBlocks;
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    // Without Shown every field is written; a column beyond its end counts as unmarked.
    if (Shown && (c >= Shown->size() || !(*Shown)[c])) continue;
    const std::string& label = FColumns[c].Label;
    // FLabelWidth is the widest label, so the subtraction cannot go below zero. With the labels
    // "id" and "name", the first line reads "id   | 7".
    std::string text =
        label + std::string(FLabelWidth - DisplayWidth(label), ' ') + " | " + Cells[c];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    FOut << text << '\n';
  }
}

void TableWriter::Line(const std::vector<std::string>& Cells) {
  if (FVertical) {
    // Block raises FBlocks only after the title is made, hence the 1 added here.
    Block("row " + std::to_string(FBlocks + 1), Cells);
    return;
  }
  std::string& text = FLine;
  text.clear();
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    const std::size_t width = DisplayWidth(Cells[c]);
    // A cell wider than its column gets no padding; the test keeps the unsigned difference from
    // wrapping round.
    const std::size_t pad = FWidths[c] > width ? FWidths[c] - width : 0;
    if (c > 0) text += "  ";
    if (FColumns[c].AlignRight) {
      text.append(pad, ' ');
      text += Cells[c];
    } else {
      text += Cells[c];
      text.append(pad, ' ');
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text += '\n';
  FOut.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TableWriter::Finish() {
  // A short table is still held at this point; with no rows at all, the headings and their rule
  // are still written in the line layout.
  if (!FStarted) Start();
  if (FHeader) FOut << '(' << FRowCount << (FRowCount == 1 ? " row)" : " rows)") << '\n';
}

namespace {

bool NeedsCsvQuotes(unsigned char C) {
  return C == ',' || C == '"' || C == '\r' || C == '\n';
}

// Appends Cell to Out as a CSV field.
void AppendCsvField(std::string& Out, const std::string& Cell, bool Always) {
  if (!Always && std::none_of(Cell.begin(), Cell.end(), [](char c) {
        return NeedsCsvQuotes(static_cast<unsigned char>(c));
      })) {
    Out += Cell;
    return;
  }
  Out += '"';
  std::size_t from = 0;
  // Each pass copies up to and including a quote and adds a second one, so a"b becomes "a""b" with
  // the enclosing quotes.
  for (std::size_t quote; (quote = Cell.find('"', from)) != std::string::npos; from = quote + 1)
    Out.append(Cell, from, quote + 1 - from) += '"';
  Out.append(Cell, from, std::string::npos) += '"';
}

}  // namespace

std::string CsvWriter::Quote(const std::string& Cell, bool Always) {
  std::string out;
  AppendCsvField(out, Cell, Always);
  return out;
}

void CsvWriter::WriteRow(const std::vector<std::string>& Cells, const std::vector<bool>* Null) {
  std::string& line = FLine;
  line.clear();
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    if (i > 0) line += ',';
    // Null must have an entry for each cell. With NA as the null text, a null is written NA and
    // the value NA is written "NA"; without Null, a cell is quoted only for the characters in it.
    if (Null && (*Null)[i])
      line += FNullText;
    else
      AppendCsvField(line, Cells[i], Null && (Cells[i].empty() || Cells[i] == FNullText));
  }
  line += "\r\n";
  FOut.write(line.data(), static_cast<std::streamsize>(line.size()));
}

JsonWriter::JsonWriter(std::vector<std::string> Names, std::ostream& Out, bool Lines)
    : FOut(Out), FLines(Lines) {
  // The keys are escaped once here and reused in each row.
  for (const std::string& n : Names) FKeys.push_back(Quote(n));
  if (!FLines) FOut << '[';
}

void JsonWriter::WriteRow(const std::vector<JsonValue>& Values) {
  std::string& line = FLine;
  line.clear();
  // The separator goes before a row, as the writer cannot know whether another follows. Two rows
  // give "[", a line break, the first object, a comma and line break, the second, and Finish adds
  // a line break and "]".
  if (!FLines) line += FRows == 0 ? "\n" : ",\n";
  ++FRows;
  line += '{';
  for (std::size_t i = 0; i < Values.size() && i < FKeys.size(); ++i) {
    if (i > 0) line += ',';
    line += FKeys[i];
    line += ':';
    // A literal goes out unchecked, so its Text must already be valid JSON.
    if (Values[i].Literal)
      line += Values[i].Text;
    else
      AppendQuoted(line, Values[i].Text);
  }
  line += FLines ? "}\n" : "}";
  FOut.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void JsonWriter::WriteTotal(const std::vector<std::pair<std::size_t, JsonValue>>& Values) {
  if (!FLines) FOut << (FRows == 0 ? "\n" : ",\n");
  // The total counts as an element, so that Finish closes the array correctly even when there were
  // no rows.
  ++FRows;
  FOut << "{\"total\":{";
  // A flag rather than the index decides on the comma, because entries with an unknown column are
  // skipped.
  bool first = true;
  for (const auto& [column, value] : Values) {
    if (column >= FKeys.size()) continue;
    FOut << (first ? "" : ",") << FKeys[column] << ':'
         << (value.Literal ? value.Text : Quote(value.Text));
    first = false;
  }
  FOut << (FLines ? "}}\n" : "}}");
}

void JsonWriter::Finish() {
  if (!FLines) FOut << (FRows == 0 ? "]\n" : "\n]\n");
}

std::string JsonWriter::Quote(const std::string& Text) {
  std::string out;
  AppendQuoted(out, Text);
  return out;
}

void JsonWriter::AppendQuoted(std::string& Out, const std::string& Text) {
  static const char hex[] = "0123456789abcdef";
  std::string& out = Out;
  out += '"';
  // Text with nothing to escape, the common case, goes in whole.
  if (std::none_of(Text.begin(), Text.end(), [](char b) {
        return IsControl(static_cast<unsigned char>(b)) || b == '"' || b == '\\';
      })) {
    out += Text;
    out += '"';
    return;
  }
  for (unsigned char c : Text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

bool JsonWriter::IsNumber(const std::string& Text) {
  std::size_t i = 0;
  const std::size_t n = Text.size();
  // Moves i past a run of digits and tells whether there was at least one, so "-", "1." and "1e"
  // all fail.
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < n && Text[i] >= '0' && Text[i] <= '9') ++i;
    return i > from;
  };
  if (i < n && Text[i] == '-') ++i;
  // A leading zero is taken alone: in "012" i stops at 1, and the comparison with the length at
  // the end rejects the text.
  if (i < n && Text[i] == '0')
    ++i;
  else if (!digits())
    return false;
  if (i < n && Text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

}  // namespace cli
