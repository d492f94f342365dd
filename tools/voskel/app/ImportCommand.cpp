// The import command: records of a CSV or JSON file appended to a table through a
// TDecimalTable, each value set by its field as table --append sets it, all in one transaction
// (or one every --batch rows). The file streams in; a bad value stops the import, naming its line
// and column, and what its transaction wrote is rolled back.
#include "ImportCommand.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "CsvRecordReader.h"
#include "DatabaseName.h"
#include "Encoding.h"
#include "Interrupts.h"
#include "JsonRecordReader.h"
#include "Progress.h"
#include "voskel/DecimalTable.h"

namespace cli {

// Loads records from a CSV or JSON stream into a table and prints how many rows went in. RunImport
// checks the arguments, picks the RecordReader, opens a connection and a table and hands them to
// an Importer. Its Run loop pulls one record at a time as names and texts, and SetValue converts
// each text by the class of its field. Errors in reading a record, setting its values or
// committing go through Fail, which rolls back before it throws. A transaction must be open before
// a row is appended, so each batch commit is followed by a new start.
const CommandSyntax& ImportSyntax() {
  static const CommandSyntax syntax{
      "import",
      CommandSummary("import"),
      {"DATABASE", "TABLE", "FILE"},
      false,
      {{"json", OptionKind::Flag, "", "read a JSON array of objects, as --json exports"},
       {"jsonl", OptionKind::Flag, "", "read one JSON object a line, as --jsonl exports"},
       {"batch", OptionKind::Value, "N", "commit every N rows instead of all at the end"}},
      "FILE is CSV (or JSON with --json, --jsonl), UTF-8; - reads standard input. The\n"
      "CSV header names the columns; an unquoted empty value is NULL and \"\" is empty\n"
      "text. Each value is set by its field: a decimal exactly, every digit, rounded\n"
      "as the table writes it to the column's places; dates, numbers and booleans (true,\n"
      "false) read strictly. Text Windows-1251 lacks characters of is stored whole where the\n"
      "database stores UTF-8, and refused elsewhere. A bad value stops the import,\n"
      "naming its line and column: all rows are stored or none (with --batch, the\n"
      "batches committed before it stay, and the message says how many rows). Ctrl-C\n"
      "rolls back what is not committed. A --raw export imports back as it was.\n"
      "\n"
      "  voskel query shop.db 'select * from INVOICES' --raw --csv > invoices.csv\n"
      "  voskel import copy.db INVOICES invoices.csv\n"};
  return syntax;
}

namespace {

// Valid UTF-8, as a text from the file must be before it is stored.
bool IsUtf8(const std::string& Text) {
  std::string ansi;
  // Text that is valid UTF-8 but does not fit Windows-1251 still passes: only tlNotUtf8 counts
  // here, and the converted copy is dropped.
  return Sysutils::Utf8ToAnsi(Text, ansi) != Sysutils::tlNotUtf8;
}

// An optional sign, digits, and at most one '.' with digits after it.
bool IsPlainNumber(const std::string& Text) {
  // For "-12.50" start is 1, the first loop stops at the '.', point becomes 4 and i ends at 6, the
  // size, so it passes. "12." fails because no digit follows the point, ".5" because none precedes
  // it, and "1e5" because 'e' is not a point.
  std::size_t i = !Text.empty() && (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
  const std::size_t start = i;
  while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i;
  if (i == start) return false;
  if (i == Text.size()) return true;
  if (Text[i] != '.') return false;
  const std::size_t point = ++i;
  while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i;
  return i > point && i == Text.size();
}

bool IsBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// The bytes of a blob written as \x and hexadecimal digits.
bool HexBytes(const std::string& Text, std::string& Bytes) {
  // The prefix is two characters, so an even size means whole pairs of digits. "\x" alone is
  // accepted and gives an empty blob.
  if (Text.size() < 2 || Text[0] != '\\' || Text[1] != 'x' || Text.size() % 2 != 0) return false;
  Bytes.clear();
  for (std::size_t i = 2; i < Text.size(); i += 2) {
    int v = 0;
    for (std::size_t j = i; j < i + 2; ++j) {
      const char c = Text[j];
      // The first digit ends up in the high half: for "4a", v is 4, then 64, then 64 | 10 = 74,
      // the byte 0x4A.
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        return false;
    }
    Bytes += static_cast<char>(v);
  }
  return true;
}

// Sets Field to Value; the message of what refuses it.
void SetValue(Db::TField& Field, const ImportValue& Value) {
  if (Value.Null) return Field.Clear();
  if (!IsUtf8(Value.Text)) throw Failure("the text is not UTF-8");
  // Text fields come first because they take blanks and empty text as written. Memo is matched
  // here, ahead of the blob test below, so its text is not read as \x digits.
  if (Field.InheritsFrom(Db::TStringField::StaticClass()) ||
      Field.InheritsFrom(Db::TMemoField::StaticClass())) {
    if (!Field.SetEngineText(Value.Text))
      throw Failure(
          "the text holds characters Windows-1251 lacks, which the database's "
          "encoding cannot store either");
    return;
  }
  // A value of another type is read strictly: no blanks around it, no empty text.
  if (Value.Text.empty() || IsBlank(Value.Text.front()) || IsBlank(Value.Text.back()))
    throw Failure("'" + Value.Text + "' is no value of the column's type");
  const AnsiString text = Sysutils::Utf8ToAnsi(Value.Text);
  if (Field.InheritsFrom(Db::TBCDField::StaticClass())) {
    // Every digit as written; the table rounds the value to the column's places as it writes it.
    Bde::FMTBcd bcd{};
    // The shape is tested before the conversion, so an exponent such as "1e5" is refused whatever
    // TextToFMTBCD would make of it.
    if (!IsPlainNumber(Value.Text) || !Bde::TextToFMTBCD(Value.Text, bcd))
      throw Failure("'" + Value.Text + "' is not a decimal number (or has too many digits)");
    return Field.SetData(&bcd);
  }
  if (Field.InheritsFrom(Db::TBooleanField::StaticClass())) {
    if (Value.Text != "true" && Value.Text != "false" && Value.Text != "True" &&
        Value.Text != "False")
      throw Failure("'" + Value.Text + "' is not true or false");
    // Only four spellings get this far, so the first letter is enough to tell true from false.
    return Field.SetAsBoolean(Value.Text[0] == 't' || Value.Text[0] == 'T');
  }
  if (Field.InheritsFrom(Db::TBlobField::StaticClass())) {
    std::string bytes;
    if (!HexBytes(Value.Text, bytes))
      throw Failure("a binary value is written as \\x and hexadecimal digits");
    return Field.SetAsString(AnsiString(bytes));
  }
  Field.SetAsString(text);
}

// Holds references only: the database, table and reader must outlive it, and the table must write
// through the same connection for the rollback to cover its rows.
class Importer {
 public:
  Importer(TDatabase& Database, TDecimalTable& Table, RecordReader& Reader, std::size_t Batch)
      : FDatabase(Database), FTable(Table), FReader(Reader), FBatch(Batch) {}

  // The rows stored.
  std::size_t Run() {
    Progress progress("rows imported");
    std::vector<ImportValue> values;
    // A header naming a column the table lacks is refused before any row is read.
    for (const std::string& name : FReader.Columns())
      if (!FTable.FindField(Sysutils::Utf8ToAnsi(name)))
        throw Failure("line 1, column " + ToTerminal(AnsiString(name)) +
                      ": the table has no such column; nothing was stored");
    FDatabase.StartTransaction();
    for (;;) {
      try {
        if (!FReader.Next(values)) break;
      } catch (const Failure& e) {
        // A reader's Failure knows the line but not the transaction; passing its text through Fail
        // rolls back and adds what stayed stored.
        Fail(e.what());
      }
      if (InterruptSignal()) Fail(InterruptText());
      Append(values);
      ++FRows;
      progress.Update(FRows);
      // With a batch of 2 and 5 rows, commits fall after rows 2 and 4, and the one after the loop
      // stores row 5. With 4 rows that last commit has no rows to store.
      if (FBatch > 0 && FRows % FBatch == 0) {
        Commit();
        FDatabase.StartTransaction();
      }
    }
    // Ctrl-C may arrive while the reader is finding the end of the input, after the check in the
    // loop; without this one the rows would still be committed.
    if (InterruptSignal()) Fail(InterruptText());
    Commit();
    progress.Done();
    return FRows;
  }

 private:
  void Append(const std::vector<ImportValue>& Values) {
    FTable.Append();
    std::string column;
    try {
      for (const ImportValue& v : Values) {
        column = v.Name;
        // Looked up again for each value, since JSON objects can name different columns from one
        // record to the next. Columns a record leaves out are not touched.
        Db::TField* field = FTable.FindField(Sysutils::Utf8ToAnsi(v.Name));
        if (!field) throw Failure("the table has no such column");
        SetValue(*field, v);
      }
      // From here an error concerns the whole row, so an empty column keeps the last one set from
      // being blamed for what Post refuses.
      column.clear();
      FTable.Post();
    } catch (const std::exception& e) {
      // The half-filled row is dropped before Fail rolls the transaction back.
      FTable.Cancel();
      std::string reason = e.what();
      if (const auto* s = dynamic_cast<const Sysutils::Exception*>(&e))
        reason = ToTerminal(s->Message);
      // An interrupt can itself make a database call fail, so it is named ahead of the error it
      // may have caused.
      if (InterruptSignal()) reason = std::string(InterruptText()) + ": " + reason;
      Fail("line " + std::to_string(FReader.Line()) +
           (column.empty() ? "" : ", column " + ToTerminal(AnsiString(column))) + ": " + reason);
    }
  }

  void Commit() {
    try {
      FDatabase.Commit();
    } catch (const Sysutils::Exception& e) {
      FRows = FCommitted;
      Fail("the commit failed: " + ToTerminal(e.Message));
    }
    FCommitted = FRows;
  }

  [[noreturn]] void Fail(const std::string& Reason) {
    FDatabase.Rollback();
    // With a batch of 100 and a bad 250th row, FCommitted is 200: rows 201 to 249 are rolled back
    // and the message says 200 rows stay stored.
    const std::string stored = FCommitted == 0 ? "nothing was stored"
                                               : "the " + std::to_string(FCommitted) +
                                                     (FCommitted == 1 ? " row" : " rows") +
                                                     " of the committed batches stay stored";
    throw Failure(Reason + "; " + stored);
  }

  TDatabase& FDatabase;
  TDecimalTable& FTable;
  RecordReader& FReader;
  // Rows per transaction; 0 puts the whole import in one.
  std::size_t FBatch;
  // Rows posted so far, those not yet committed included.
  std::size_t FRows = 0;
  // FRows as of the last successful commit, which is what Fail reports.
  std::size_t FCommitted = 0;
};

}  // namespace

int RunImport(const ParsedArguments& Args) {
  const std::string& database = Args.Positional(0);
  const AnsiString tableName = FromTerminal(Args.Positional(1), "the table name");
  if (Args.Has("json") && Args.Has("jsonl")) throw UsageError("give --json or --jsonl, not both");
  std::size_t batch = 0;
  if (Args.Has("batch")) {
    const std::string& text = *Args.Value("batch");
    if (!text.empty() && text[0] == '-') throw UsageError("--batch: give a number of rows above 0");
    batch = ParsePrecision(text, "batch");
    if (batch == 0) throw UsageError("--batch: give a number of rows above 0");
  }
  const std::string& file = Args.Positional(2);
  // Declared out here because the reader keeps a reference to the stream and uses it until Run
  // returns.
  std::ifstream opened;
  if (file != "-") {
    // Binary mode keeps the platform from translating line ends, so the reader gets the bytes as
    // stored.
    opened.open(file, std::ios::binary);
    if (!opened) throw Failure("cannot read '" + file + "': no such file or not readable");
  }
  std::istream& in = file == "-" ? std::cin : opened;
  CheckDatabaseExists(database);
  std::unique_ptr<RecordReader> reader;
  if (Args.Has("json") || Args.Has("jsonl"))
    reader = std::make_unique<JsonRecordReader>(in, Args.Has("jsonl"));
  else
    reader = std::make_unique<CsvRecordReader>(in);

  // Installed before the import starts, so that Run can notice Ctrl-C between rows and roll back,
  // instead of the signal ending the process.
  CatchInterrupts();
  // The table shares this connection, and so its transaction.
  TDatabase connection(nullptr);
  connection.SetDatabaseName(AnsiString(database));
  connection.Open();
  TDecimalTable table(nullptr);
  table.SetDatabaseName(AnsiString(database));
  table.SetTableName(tableName);
  table.SetUniDirectional(true);  // an append reads none of the rows
  table.Open();
  const std::size_t rows = Importer(connection, table, *reader, batch).Run();
  table.Close();
  std::cout << rows << (rows == 1 ? " row" : " rows") << " imported\n";
  // The rows are committed by now, so a failed write of the summary must not read as a failed
  // import.
  if (!std::cout.flush())
    throw Failure("cannot write the output, but the rows were stored: " + std::to_string(rows));
  return ExitOk;
}

}  // namespace cli
