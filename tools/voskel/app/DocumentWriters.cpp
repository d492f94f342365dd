// The TSV, Markdown and HTML writers.
#include "DocumentWriters.h"

#include <ostream>

namespace cli {

namespace {

// Three writers that turn rows of cells into TSV, a Markdown table or an HTML page, each behind
// the DocumentWriter interface and picked by Create at the end. Constructing a writer already
// writes the head of the document to the stream, so the order is Create, WriteRow for the rows,
// WriteTotal at most once, then Finish. Rows go straight to the stream, which the writers hold by
// reference and which must outlive them. Cell texts and column names pass through the escape
// function of their form on the way out; the null text is prepared once in the constructor and
// written as it is for each null.
class TsvWriter : public DocumentWriter {
 public:
  TsvWriter(std::ostream& Out, const std::vector<std::string>& Names, bool Header,
            std::string NullText)
      : FOut(Out), FNullText(NullText.empty() ? "\\N" : std::move(NullText)) {
    // The heading is an ordinary row, so names are escaped as values are; with no header the
    // output starts with the first record.
    if (!Header) return;
    std::vector<DocumentCell> cells;
    for (const std::string& n : Names) cells.push_back({n});
    WriteRow(cells);
  }
  void WriteRow(const std::vector<DocumentCell>& Cells) override {
    for (std::size_t i = 0; i < Cells.size(); ++i) {
      if (i > 0) FOut << '\t';
      // The null text goes out unescaped. With the default, a null reads \N, while a stored text
      // \N is escaped to \\N, so the two stay apart.
      FOut << (Cells[i].Null ? FNullText : TsvEscape(Cells[i].Text));
    }
    FOut << '\n';
  }
  // TSV has no footer of its own: the total is just the last line.
  void WriteTotal(const std::vector<DocumentCell>& Cells) override { WriteRow(Cells); }
  void Finish() override {}

 private:
  std::ostream& FOut;
  std::string FNullText;
};

class MarkdownWriter : public DocumentWriter {
 public:
  MarkdownWriter(std::ostream& Out, const std::vector<std::string>& Names,
                 const std::vector<bool>& Right, bool Header, std::string NullText)
      : FOut(Out), FNullText(MarkdownEscape(NullText)) {
    // A Markdown table cannot do without its heading: without one it is left blank.
    FOut << '|';
    for (const std::string& n : Names) FOut << ' ' << (Header ? MarkdownEscape(n) : "") << " |";
    FOut << "\n|";
    // The rule line gives each column its alignment, and the colon at the right end marks a number
    // column. It takes its column count from Right, the heading from Names, so both need the same
    // length for the table to hold together.
    for (bool r : Right) FOut << (r ? " ---: |" : " --- |");
    FOut << '\n';
  }
  void WriteRow(const std::vector<DocumentCell>& Cells) override {
    FOut << '|';
    for (const DocumentCell& c : Cells)
      FOut << ' ' << (c.Null ? FNullText : MarkdownEscape(c.Text)) << " |";
    FOut << '\n';
  }
  void WriteTotal(const std::vector<DocumentCell>& Cells) override { WriteRow(Cells); }
  void Finish() override {}

 private:
  std::ostream& FOut;
  std::string FNullText;
};

class HtmlWriter : public DocumentWriter {
 public:
  // Names is needed only while the heading is written; Right is kept, because every later row
  // looks its alignment up there.
  HtmlWriter(std::ostream& Out, const std::vector<std::string>& Names, std::vector<bool> Right,
             bool Header, std::string NullText)
      : FOut(Out), FRight(std::move(Right)), FNullText(HtmlEscape(NullText)) {
    FOut << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>voskel</title>\n"
            "<style>\n"
            "table { border-collapse: collapse; }\n"
            "th, td { border: 1px solid #999; padding: 0.2em 0.5em; white-space: pre-wrap; "
            "vertical-align: top; }\n"
            "td.number { text-align: right; }\n"
            "td.null { color: #999; }\n"
            ".marker { color: #c00; font-style: italic; }\n"
            "tfoot td { font-weight: bold; }\n"
            "</style>\n</head>\n<body>\n<table>\n";
    if (Header) {
      FOut << "<thead>\n<tr>";
      for (const std::string& n : Names) FOut << "<th>" << HtmlEscape(n) << "</th>";
      FOut << "</tr>\n</thead>\n";
    }
    // The body is left open here; WriteTotal or Finish closes it.
    FOut << "<tbody>\n";
  }
  void WriteRow(const std::vector<DocumentCell>& Cells) override { Row(Cells); }
  // Closes the body before opening the footer, so a row written after this would fall outside
  // both. FFooter tells Finish that the body's end tag is already out.
  void WriteTotal(const std::vector<DocumentCell>& Cells) override {
    FOut << "</tbody>\n<tfoot>\n";
    Row(Cells);
    FOut << "</tfoot>\n";
    FFooter = true;
  }
  void Finish() override {
    if (!FFooter) FOut << "</tbody>\n";
    FOut << "</table>\n</body>\n</html>\n";
  }

 private:
  void Row(const std::vector<DocumentCell>& Cells) {
    FOut << "<tr>";
    for (std::size_t i = 0; i < Cells.size(); ++i) {
      const DocumentCell& c = Cells[i];
      // A cell beyond the end of FRight counts as left-aligned instead of reading past the vector.
      const bool right = i < FRight.size() && FRight[i];
      // A null in a number column gets both classes, "number null", so it keeps its alignment and
      // turns grey.
      const char* open = c.Null ? (right ? "<td class=\"number null\">" : "<td class=\"null\">")
                                : (right ? "<td class=\"number\">" : "<td>");
      FOut << open;
      // Null is tested before Marker, so a cell with both set shows the null text. That text was
      // escaped in the constructor; escaping it again would turn &lt; into &amp;lt;.
      if (c.Null)
        FOut << FNullText;
      else if (c.Marker)
        FOut << "<span class=\"marker\">" << HtmlEscape(c.Text) << "</span>";
      else
        FOut << HtmlEscape(c.Text);
      FOut << "</td>";
    }
    FOut << "</tr>\n";
  }

  std::ostream& FOut;
  std::vector<bool> FRight;
  std::string FNullText;
  bool FFooter = false;
};

}  // namespace

// The writers take what they need from Names and Right while being constructed, so neither has to
// live on in the caller.
std::unique_ptr<DocumentWriter> DocumentWriter::Create(DocumentForm Form, std::ostream& Out,
                                                       std::vector<std::string> Names,
                                                       std::vector<bool> Right, bool Header,
                                                       std::string NullText) {
  switch (Form) {
    case DocumentForm::Tsv:
      return std::make_unique<TsvWriter>(Out, Names, Header, std::move(NullText));
    case DocumentForm::Markdown:
      return std::make_unique<MarkdownWriter>(Out, Names, Right, Header, std::move(NullText));
    // Html leaves the switch for the return below it, so every path through the function ends in a
    // writer.
    case DocumentForm::Html:
      break;
  }
  return std::make_unique<HtmlWriter>(Out, Names, std::move(Right), Header, std::move(NullText));
}

// One pass over the text, so the backslashes it adds are not escaped again. Working byte by byte
// leaves UTF-8 intact: the bytes of a multibyte character are all above the ASCII range and match
// none of the cases.
std::string DocumentWriter::TsvEscape(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// For example a|b, CR LF, c becomes a\|b<br>c: the carriage return is dropped, so a CR LF pair
// gives one break and not two. The <br> is added past the escaping, which would otherwise show it
// as text.
std::string DocumentWriter::MarkdownEscape(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    // A line break would end the table's row; the other characters would turn text into markup
    // (emphasis, code, links, HTML, entities).
    if (c == '\n') {
      out += "<br>";
    } else if (c == '\r') {
    } else {
      if (std::string("\\|`*_[]<>&~").find(c) != std::string::npos) out += '\\';
      out += c;
    }
  }
  return out;
}

// The ampersand is replaced in the same pass as the rest, so a < becomes &lt; and stays so, while
// a text that already reads &lt; becomes &amp;lt; and shows as typed. With both quotes replaced,
// the result also fits inside a quoted attribute value.
std::string DocumentWriter::HtmlEscape(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace cli
