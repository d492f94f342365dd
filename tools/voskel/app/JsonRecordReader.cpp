// Reading JSON records as they stream in.
#include "JsonRecordReader.h"

#include <algorithm>
#include <cctype>

#include "Console.h"
#include "GridOutput.h"

namespace cli {

namespace {
// Parses JSON one record at a time straight from the stream, without building a document. Next
// handles what stands around the records, an array's brackets and commas or the line ends of JSON
// Lines, and then reads one flat object through String and Scalar. All of them look ahead by one
// character with Peek and consume through Get, which keeps the line count. FStarted and FEnded
// carry the place in the array from one call to the next.
constexpr int kEnd = std::char_traits<char>::eof();
}

JsonRecordReader::JsonRecordReader(std::istream& In, bool Lines) : FIn(In), FLines(Lines) {}

// Names the line reading has reached, which in an object spread over several lines can be past the
// FRecordLine that Line returns.
void JsonRecordReader::Fail(const std::string& What) const {
  throw Failure("line " + std::to_string(FLine) + ": " + What);
}

int JsonRecordReader::Get() {
  const int c = FIn.get();
  // Counted on consuming only, so a line feed that has merely been peeked at is not counted twice.
  if (c == '\n') ++FLine;
  // A read error also shows up as the end of input; bad() tells them apart, so a broken read is
  // not taken for a complete file.
  if (c == kEnd && FIn.bad()) throw Failure("cannot read the input");
  return c;
}

int JsonRecordReader::SkipBlanks() {
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) Get();
  return Peek();
}

void JsonRecordReader::Expect(char C) {
  if (SkipBlanks() != static_cast<unsigned char>(C)) Fail(std::string("'") + C + "' expected");
  Get();
}

unsigned JsonRecordReader::Hex4() {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = Get();
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v |= static_cast<unsigned>(c - 'A' + 10);
    else
      Fail("a \\u escape needs four hexadecimal digits");
  }
  return v;
}

// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC. String
// pairs or refuses surrogates first, so none is encoded here.
void JsonRecordReader::AppendUtf8(unsigned Code, std::string& Out) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

std::string JsonRecordReader::String() {
  Expect('"');
  std::string out;
  for (;;) {
    int c = Get();
    if (c == kEnd) Fail("a string is not closed");
    if (c == '"') return out;
    // Bytes from 0x80 up pass through unchecked; the importer tests a value's UTF-8 before storing
    // it.
    if (static_cast<unsigned>(c) < 0x20) Fail("a control character inside a string");
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    c = Get();
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += static_cast<char>(c);
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned code = Hex4();
        if (code >= 0xD800 && code < 0xDC00) {
          if (Get() != '\\' || Get() != 'u') Fail("a lone surrogate in a \\u escape");
          const unsigned low = Hex4();
          if (low < 0xDC00 || low >= 0xE000) Fail("a lone surrogate in a \\u escape");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
          Fail("a lone surrogate in a \\u escape");
        }
        AppendUtf8(code, out);
        break;
      }
      default:
        Fail("an unknown escape in a string");
    }
  }
}

void JsonRecordReader::Scalar(ImportValue& Value) {
  const int c = SkipBlanks();
  if (c == '"') {
    Value.Text = String();
    return;
  }
  std::string word;
  // Stops at the first character that cannot belong to a word, leaving the comma or brace for
  // Next.
  for (int d = Peek(); d != kEnd && (std::isalnum(d) || d == '-' || d == '+' || d == '.');
       d = Peek())
    word += static_cast<char>(Get());
  if (word == "null") {
    Value.Null = true;
  } else if (word == "true" || word == "false" || JsonWriter::IsNumber(word)) {
    // The number stays as text, so no digit is lost to a floating-point type on the way to a
    // decimal field.
    Value.Text = word;
    Value.Literal = true;
  } else {
    Fail("a value must be a string, a number, true, false or null");
  }
}

bool JsonRecordReader::Next(std::vector<ImportValue>& Values) {
  Values.clear();
  if (FEnded) return false;
  int c = SkipBlanks();
  if (!FLines) {
    if (!FStarted) {
      if (c == kEnd) Fail("the input is empty: a JSON array of objects was expected");
      Expect('[');
      FStarted = true;
      if (SkipBlanks() == ']') {
        Get();
        FEnded = true;
      }
    } else {
      c = SkipBlanks();
      if (c == ']') {
        Get();
        FEnded = true;
      } else {
        // A comma commits to another record: after "[{},", a ']' fails at the '{' expected below.
        Expect(',');
      }
    }
    if (FEnded) {
      if (SkipBlanks() != kEnd) Fail("text after the closing ']'");
      return false;
    }
  } else if (c == kEnd) {
    // Empty JSON Lines input is simply no records, unlike an empty array file, which is refused.
    return false;
  }
  FRecordLine = FLine;
  Expect('{');
  // An empty object is still a record: it returns true with no values.
  if (SkipBlanks() == '}') {
    Get();
  } else {
    for (;;) {
      ImportValue v;
      v.Name = String();
      for (const ImportValue& other : Values)
        if (other.Name == v.Name) Fail("the object names " + v.Name + " twice");
      Expect(':');
      Scalar(v);
      Values.push_back(std::move(v));
      if (SkipBlanks() == '}') {
        Get();
        break;
      }
      Expect(',');
    }
  }
  if (FLines) {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r') Get();
    // The line feed is left for the next call, whose SkipBlanks consumes and counts it. Accepting
    // '\r' above lets CRLF files through.
    if (Peek() != '\n' && Peek() != kEnd) Fail("one object a line was expected");
  }
  return true;
}

}  // namespace cli
