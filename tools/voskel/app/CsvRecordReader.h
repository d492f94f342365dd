// Records of a CSV file as the exports write it (RFC 4180, CRLF or LF): the first record names
// the columns; an unquoted empty value is null and a quoted one ("") empty text.
#pragma once

#include <istream>

#include "RecordReader.h"

namespace cli {

class CsvRecordReader : public RecordReader {
 public:
  // Reads the header; Failure for an input without one, or with a name twice or empty.
  explicit CsvRecordReader(std::istream& In);
  bool Next(std::vector<ImportValue>& Values) override;
  std::size_t Line() const override { return FRecordLine; }
  const std::vector<std::string>& Columns() const override { return FNames; }

 private:
  // One record's cells; false at the end of the input.
  bool ReadRecord(std::vector<ImportValue>& Cells);
  [[noreturn]] void Fail(const std::string& What) const;

  std::istream& FIn;
  std::vector<std::string> FNames;
  std::size_t FLine = 1;
  std::size_t FRecordLine = 1;
};

}  // namespace cli
