// Records of the JSON exports: one array of objects (--json) or one object a line (--jsonl),
// each object's members the columns, their values strings, numbers, true, false or null.
#pragma once

#include <istream>

#include "RecordReader.h"

namespace cli {

class JsonRecordReader : public RecordReader {
 public:
  JsonRecordReader(std::istream& In, bool Lines);
  bool Next(std::vector<ImportValue>& Values) override;
  std::size_t Line() const override { return FRecordLine; }

 private:
  int Get();
  int Peek() { return FIn.peek(); }
  // The next character that is not blank (a line feed too, except for JSON Lines between
  // records).
  int SkipBlanks();
  void Expect(char C);
  std::string String();
  void Scalar(ImportValue& Value);
  void AppendUtf8(unsigned Code, std::string& Out);
  unsigned Hex4();
  [[noreturn]] void Fail(const std::string& What) const;

  std::istream& FIn;
  bool FLines;
  bool FStarted = false;
  bool FEnded = false;
  std::size_t FLine = 1;
  std::size_t FRecordLine = 1;
};

}  // namespace cli
