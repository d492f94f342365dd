// Reading CSV records as they stream in.
#include "CsvRecordReader.h"

#include <algorithm>

#include "Console.h"

namespace cli {

CsvRecordReader::CsvRecordReader(std::istream& In) : FIn(In) {
  // A byte order mark some programs write ahead of the header.
  if (FIn.peek() == 0xEF) {
    // Zeros fill the places of bytes that are not there, so an input cut short inside the mark
    // fails the comparison too.
    char bom[3] = {};
    FIn.read(bom, 3);
    if (std::string(bom, 3) != "\xEF\xBB\xBF") Fail("the header is not UTF-8");
  }
  std::vector<ImportValue> header;
  if (!ReadRecord(header)) Fail("the input is empty: the first line must name the columns");
  for (const ImportValue& h : header) {
    // A blank first line is caught here, as it reads as one empty cell.
    if (h.Text.empty()) Fail("the header has an empty column name");
    // Names are compared byte for byte, so "Id" and "ID" count as two columns.
    if (std::find(FNames.begin(), FNames.end(), h.Text) != FNames.end())
      Fail("the header names the column " + h.Text + " twice");
    FNames.push_back(h.Text);
  }
}

void CsvRecordReader::Fail(const std::string& What) const {
  throw Failure("line " + std::to_string(FRecordLine) + ": " + What);
}

bool CsvRecordReader::ReadRecord(std::vector<ImportValue>& Cells) {
  Cells.clear();
  // Kept apart from FLine, which moves on inside quoted line breaks, so that errors name the line
  // the record starts on.
  FRecordLine = FLine;
  int c = FIn.get();
  if (c == std::char_traits<char>::eof()) return false;
  ImportValue cell;
  for (;;) {
    if (c == '"') {
      for (;;) {
        c = FIn.get();
        if (c == std::char_traits<char>::eof()) Fail("a quoted value is not closed");
        if (c == '"') {
          // A doubled quote stands for one quote character: "a""b" reads as a"b. Another character
          // after the quote means the value has ended.
          c = FIn.get();
          if (c != '"') break;
        }
        if (c == '\n') ++FLine;
        cell.Text += static_cast<char>(c);
      }
    } else {
      while (c != ',' && c != '\n' && c != '\r' && c != std::char_traits<char>::eof()) {
        if (c == '"') Fail("a quote inside a value that does not start with one");
        cell.Text += static_cast<char>(c);
        c = FIn.get();
      }
      // Set only for unquoted cells: the record 1,,"" gives 1, a null and an empty text.
      cell.Null = cell.Text.empty();
    }
    if (c == '\r') {
      c = FIn.get();
      if (c != '\n') Fail("a carriage return outside quotes is not followed by a line feed");
    }
    if (c != ',' && c != '\n' && c != std::char_traits<char>::eof())
      Fail("a closing quote is followed by text before the next comma");
    Cells.push_back(std::move(cell));
    cell = ImportValue();
    // After a comma another cell is always read, so "a," at the end of the input still yields a
    // second, null cell.
    if (c != ',') break;
    c = FIn.get();
  }
  if (c == '\n') ++FLine;
  // A read error looks like the end of the input to get(), so the stream is asked which it was.
  if (FIn.bad()) throw Failure("cannot read the input");
  return true;
}

bool CsvRecordReader::Next(std::vector<ImportValue>& Values) {
  if (!ReadRecord(Values)) return false;
  if (Values.size() != FNames.size())
    Fail("the record has " + std::to_string(Values.size()) + " values, the header " +
         std::to_string(FNames.size()) + " columns");
  // Values are matched to columns by position, which the size check above makes valid.
  for (std::size_t i = 0; i < Values.size(); ++i) Values[i].Name = FNames[i];
  return true;
}

}  // namespace cli
