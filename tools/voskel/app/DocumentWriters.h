// The exports that read as documents as well as data: TSV (PostgreSQL's text form: tab, line
// break and backslash escaped, null as \N), a Markdown table ('|' escaped) and a complete HTML
// document (UTF-8, every markup character escaped). Each is written as the rows come.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace cli {

struct DocumentCell {
  std::string Text;  // UTF-8
  bool Null = false;
  bool Marker = false;  // a value that could not be shown: Text is its marker
};

enum class DocumentForm { Tsv, Markdown, Html };

class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  // The column names (UTF-8); Right marks the number columns, aligned right where the form can.
  // NullText is how a null is written (TSV writes \N when it is empty).
  static std::unique_ptr<DocumentWriter> Create(DocumentForm Form, std::ostream& Out,
                                                std::vector<std::string> Names,
                                                std::vector<bool> Right, bool Header,
                                                std::string NullText);
  virtual void WriteRow(const std::vector<DocumentCell>& Cells) = 0;
  // The total line after the rows.
  virtual void WriteTotal(const std::vector<DocumentCell>& Cells) = 0;
  virtual void Finish() = 0;

  static std::string TsvEscape(const std::string& Text);
  static std::string MarkdownEscape(const std::string& Text);
  static std::string HtmlEscape(const std::string& Text);
};

}  // namespace cli
