// A source of records for import: named values one record at a time, read as the input streams
// in, never the whole file at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

struct ImportValue {
  std::string Name;  // the column it belongs to (UTF-8)
  std::string Text;  // UTF-8, as written; empty for a null
  bool Null = false;
  bool Literal = false;  // a JSON number, true or false rather than a string
};

class RecordReader {
 public:
  virtual ~RecordReader() = default;
  // The next record's values; false at the end of the input. Failure naming the line for input
  // that is not of the form.
  virtual bool Next(std::vector<ImportValue>& Values) = 0;
  // The line the last record read starts on.
  virtual std::size_t Line() const = 0;
  // The columns every record names, when the input says so ahead of them (a CSV header).
  virtual const std::vector<std::string>& Columns() const {
    static const std::vector<std::string> none;
    return none;
  }
};

}  // namespace cli
