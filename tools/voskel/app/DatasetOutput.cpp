// The dataset grid.
#include "DatasetOutput.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <ostream>

#include "Arguments.h"
#include "ColumnTotal.h"
#include "Console.h"
#include "DatabaseName.h"
#include "DocumentWriters.h"
#include "Encoding.h"
#include "GridOutput.h"
#include "Interrupts.h"
#include "Pager.h"
#include "Progress.h"
#include "TerminalSize.h"
#include "vcl/DBTables.h"

namespace cli {

namespace {

// Warnings after these many name only their count.
constexpr std::size_t kWarningsShown = 20;

// The fields come in the dataset's order and still belong to it. Positions in this list, not in
// the dataset, are the column numbers used in the rest of the file.
std::vector<Db::TField*> VisibleFields(Db::TDataSet& DataSet) {
  std::vector<Db::TField*> fields;
  const Db::TFields& all = *DataSet.GetFields();
  for (int i = 0; i < all.GetCount(); ++i)
    if (all[i]->GetVisible()) fields.push_back(all[i]);
  return fields;
}

// Said once per run: text that is not UTF-8 in an SQLite file is most likely Windows-1251 from
// an older build, which the name's encoding parameter reads as it is.
void NoteTextNotUtf8(const Db::TDataSet& DataSet) {
  static bool noted = false;
  if (noted) return;
  noted = true;
  // A dataset of another class has no database name to give, so the note then uses the placeholder
  // word.
  const auto* db = dynamic_cast<const Dbtables::TDBDataSet*>(&DataSet);
  const std::string name = db ? db->GetDatabaseName().str() : "DATABASE";
  PrintNote(name +
            " holds text that is not UTF-8 (shown as '?'); if it was written as Windows-1251, "
            "open it as 'file:" +
            SqliteFilePath(name) + "?encoding=cp1251'");
}

// What a field holds, as the output writes it: found once per column, not per value.
enum class ColumnKind { Text, Bcd, Currency, Float, Boolean, Blob, Other };

// The order of the tests matters because the classes derive from one another: a memo is also a
// blob, and a currency field is also a float field. Testing the base class first would give memos
// as hex digits and money as doubles.
ColumnKind KindOf(const Db::TField* Field) {
  if (Field->InheritsFrom(Db::TStringField::StaticClass()) ||
      Field->InheritsFrom(Db::TMemoField::StaticClass()))
    return ColumnKind::Text;
  if (Field->InheritsFrom(Db::TBCDField::StaticClass())) return ColumnKind::Bcd;
  if (Field->InheritsFrom(Db::TCurrencyField::StaticClass())) return ColumnKind::Currency;
  if (Field->InheritsFrom(Db::TFloatField::StaticClass())) return ColumnKind::Float;
  if (Field->InheritsFrom(Db::TBooleanField::StaticClass())) return ColumnKind::Boolean;
  if (Field->InheritsFrom(Db::TBlobField::StaticClass())) return ColumnKind::Blob;
  return ColumnKind::Other;
}

// Money and BCD values are strings in JSON, so that no reader takes them for doubles.
bool IsExactNumber(ColumnKind Kind) {
  return Kind == ColumnKind::Bcd || Kind == ColumnKind::Currency;
}

bool IsNumber(const Db::TField* Field, ColumnKind Kind) {
  // True for numbers that JSON may write without quotes. BCD and money are left out here, so code
  // that aligns columns asks IsExactNumber as well.
  return Field->InheritsFrom(Db::TNumericField::StaticClass()) && !IsExactNumber(Kind);
}

// The stored value as text (framework code page); false when it cannot be written.
bool StoredText(const Db::TField* Field, ColumnKind Kind, AnsiString& Text) {
  switch (Kind) {
    case ColumnKind::Bcd: {
      Bde::FMTBcd bcd{};
      char digits[Bde::MaxFMTBcdTextLength];
      // A length of 0 stands for a value that could not be fetched, and the caller then writes the
      // marker text.
      const std::size_t n = Field->GetData(&bcd) ? Bde::FMTBCDToChars(bcd, digits) : 0;
      Text = std::string(digits, n);
      return n > 0;
    }
    case ColumnKind::Currency:
      Text = Sysutils::CurrToStr(Field->GetAsCurrency(), Sysutils::TFormatSettings());
      return true;
    case ColumnKind::Float: {
      double value = 0;
      if (!Field->GetData(&value) || !std::isfinite(value)) return false;
      char buffer[32];
      // Without a format to_chars gives the shortest text that reads back as the same double, at
      // most 24 characters, so 32 are enough.
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
      Text = std::string(buffer, ec == std::errc() ? end : buffer);
      return ec == std::errc();
    }
    case ColumnKind::Boolean:
      Text = Field->GetAsBoolean() ? "true" : "false";
      return true;
    case ColumnKind::Blob: {
      static const char hex[] = "0123456789abcdef";
      const AnsiString value = Field->GetAsString();
      std::string bytes = "\\x";
      // The unsigned type keeps bytes above 127 from turning negative, which would index outside
      // the digits. A byte of value 74 gives "4a".
      for (unsigned char c : value.str()) {
        bytes += hex[c >> 4];
        bytes += hex[c & 15];
      }
      Text = bytes;
      return true;
    }
    default:
      Text = Field->GetAsString();
      return true;
  }
}

// The visible column Name (as typed) names; UsageError when there is none.
std::size_t TotalColumn(const std::vector<Db::TField*>& Fields, const std::string& Name) {
  // The name is brought to the framework's code page before it is compared. The match ignores case
  // and looks at field names, not at the labels the table shows as headings.
  const AnsiString wanted = FromTerminal(Name, "--total");
  for (std::size_t c = 0; c < Fields.size(); ++c)
    if (SameText(Fields[c]->GetFieldName(), wanted)) return c;
  throw UsageError("--total " + Name + ": the grid has no column of that name");
}

// Writes one dataset through exactly one writer, chosen in the constructor. Row is called once for
// each record while the dataset stands on it, then Finish once, which writes the totals and closes
// the output. The printer keeps the field pointers and a reference to the options, so the dataset
// and the options must outlive it.
class RecordPrinter {
 public:
  RecordPrinter(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out)
      : FFields(VisibleFields(DataSet)), FOptions(Options) {
    for (const Db::TField* f : FFields) {
      FKinds.push_back(KindOf(f));
      FNumbers.push_back(IsNumber(f, FKinds.back()));
    }
    FCells.resize(FFields.size());
    FNulls.resize(FFields.size());
    // Totals are set up before a writer exists, so a wrong --total name throws before a header or
    // an opening bracket can go out.
    for (const std::string& name : Options.Totals) {
      const std::size_t column = TotalColumn(FFields, name);
      FTotals.emplace_back(column,
                           ColumnTotal(FFields[column], name, Options.Raw, Options.EditTexts));
    }
    std::vector<std::string> names;
    // Exports use the field names in UTF-8; the table below uses the display labels in the
    // terminal's encoding.
    for (Db::TField* f : FFields) names.push_back(ToUtf8(f->GetFieldName()));
    if (Options.NullText) {
      const AnsiString null = FromTerminal(*Options.NullText, "--null");
      FNullText = Options.Export() ? ToUtf8(null) : ToTerminal(null);
    }
    // If several formats are set, the first one in this chain wins: JSON, then the document forms,
    // then CSV, then the table. Row and Totals test the writers in the same order.
    if (Options.Json || Options.JsonLines) {
      FJson = std::make_unique<JsonWriter>(names, Out, Options.JsonLines);
    } else if (Options.Document()) {
      std::vector<bool> right;
      for (std::size_t c = 0; c < FFields.size(); ++c)
        right.push_back(FNumbers[c] || IsExactNumber(FKinds[c]));
      const DocumentForm form = Options.Tsv        ? DocumentForm::Tsv
                                : Options.Markdown ? DocumentForm::Markdown
                                                   : DocumentForm::Html;
      FDocument = DocumentWriter::Create(form, Out, names, std::move(right), Options.Header,
                                         Options.NullText ? FNullText : std::string());
    } else if (Options.Csv) {
      FCsv = std::make_unique<CsvWriter>(Out, FNullText);
      if (Options.Header) FCsv->WriteRow(names);
    } else {
      std::vector<GridColumn> columns;
      // While a column is being built, columns.size() is still its own index, because the vector
      // grows only after the braces are evaluated.
      for (Db::TField* f : FFields)
        columns.push_back({ToTerminal(f->GetDisplayLabel()),
                           FNumbers[columns.size()] || IsExactNumber(FKinds[columns.size()])});
      // At a terminal the table fits its width (unless it goes to a file).
      const std::size_t width = &Out == &std::cout ? OutputTerminalSize().Columns : 0;
      FTable = std::make_unique<TableWriter>(
          std::move(columns), Out, Options.Header,
          Options.Vertical ? TableWriter::Layout::Vertical : TableWriter::Layout::Fit, width);
    }
  }

  void Row() {
    // Counted before use, so the first row is 1; ColumnTotal takes row 0 for "no unreadable row".
    ++FRow;
    for (auto& t : FTotals) t.second.Add(FRow);
    if (FJson) {
      FValues.resize(FFields.size());
      for (std::size_t c = 0; c < FFields.size(); ++c) {
        // The entry still holds the previous row's cell, so both Text and Literal must be set on
        // each path.
        JsonValue& value = FValues[c];
        bool shown = true;
        if (FFields[c]->IsNull()) {
          value.Text = "null";
          value.Literal = true;
          continue;
        }
        Cell(c, shown, value.Text);
        // Literal means written without quotes. Booleans qualify only with Raw, where the text is
        // sure to be true or false. A number qualifies only if its text is a JSON number: 1234
        // goes out bare, while a display text such as "1,234" stays a string.
        value.Literal = shown && ((FOptions.Raw && FKinds[c] == ColumnKind::Boolean) ||
                                  (FNumbers[c] && JsonWriter::IsNumber(value.Text)));
      }
      FJson->WriteRow(FValues);
      return;
    }
    if (FDocument) {
      FDocumentCells.resize(FFields.size());
      for (std::size_t c = 0; c < FFields.size(); ++c) {
        bool shown = true;
        DocumentCell& cell = FDocumentCells[c];
        cell.Null = FFields[c]->IsNull();
        // The cell is reused from the row before; a null would otherwise keep that row's text.
        cell.Text.clear();
        if (!cell.Null) Cell(c, shown, cell.Text);
        cell.Marker = !shown;
      }
      FDocument->WriteRow(FDocumentCells);
      return;
    }
    for (std::size_t c = 0; c < FFields.size(); ++c) {
      bool shown = true;
      // The null flags go to the CSV writer beside the texts, as the text alone cannot tell a null
      // from an empty value.
      FNulls[c] = FFields[c]->IsNull();
      if (FNulls[c])
        FCells[c] = FNullText;
      else
        Cell(c, shown, FCells[c]);
    }
    if (FCsv)
      FCsv->WriteRow(FCells, &FNulls);
    else
      FTable->AddRow(FCells);
  }

  std::size_t Finish() {
    // The totals must come before the writers' Finish calls, which end the output.
    if (!FTotals.empty()) Totals();
    if (FJson) FJson->Finish();
    if (FDocument) FDocument->Finish();
    if (FTable) FTable->Finish();
    // The table gives no warning for single values, so there this count is the only note; in an
    // export it follows the warnings already printed.
    if (FUnshowable > kWarningsShown) {
      PrintNote("warning: " + std::to_string(FUnshowable) + " values in all could not be shown");
    }
    return FUnshowable;
  }

  std::size_t Rows() const noexcept { return FRow; }

 private:
  void Totals() {
    std::vector<std::string> cells(FFields.size());
    std::vector<bool> totaled(FFields.size());
    // Each entry carries its column number so that the list can be put in grid order further down.
    std::vector<std::pair<std::size_t, JsonValue>> json;
    std::vector<DocumentCell> document(FFields.size());
    std::vector<std::string> warnings;
    for (const auto& [column, total] : FTotals) {
      // Both entries have summed the same values, so the second would only repeat the result and
      // its warnings.
      if (totaled[column]) continue;  // named twice
      totaled[column] = true;
      bool shown = true;
      const AnsiString text = total.Text(shown);
      if (!shown) Unshowable(FFields[column], text, "the total");
      cells[column] = FOptions.Export() ? ToUtf8(text) : ToTerminal(text);
      document[column] = {cells[column], false, !shown};
      // A total follows the same rule as a cell: without quotes only if it could be shown, its
      // column is a plain number and its text is a JSON number.
      json.push_back(
          {column,
           {cells[column], shown && FNumbers[column] && JsonWriter::IsNumber(cells[column])}});
      const std::string warning = total.Warning();
      // Held back so that the notes about sums come after the total row.
      if (!warning.empty()) warnings.push_back(warning);
    }
    // The label goes into the first column without a total. If each column has one, there is no
    // room for it and the row holds figures only.
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (totaled[c]) continue;
      cells[c] = "total";
      document[c].Text = "total";
      break;
    }
    // FTotals is in the order the names were typed, while the JSON total lists columns in grid
    // order.
    std::sort(json.begin(), json.end(),
              [](const auto& A, const auto& B) { return A.first < B.first; });
    if (FJson)
      FJson->WriteTotal(json);
    else if (FDocument)
      FDocument->WriteTotal(document);
    else if (FCsv)
      FCsv->WriteRow(cells);
    else
      FTable->AddTotal(std::move(cells), totaled);
    for (const std::string& w : warnings) PrintNote("warning: " + w);
  }

  // The cell's text in the output encoding into Out; Shown false (and the marker text) for a
  // value that cannot be shown. Not for a null.
  void Cell(std::size_t Column, bool& Shown, std::string& Out) {
    const Db::TField* f = FFields[Column];
    const ColumnKind kind = FKinds[Column];
    // The loss is looked at before the mode is chosen, so the note about the file's encoding
    // appears for the table as well as for exports.
    const Sysutils::TTextLoss loss = f->GetTextLoss();
    if (loss == Sysutils::tlNotUtf8) NoteTextNotUtf8(*f->GetDataSet());
    AnsiString text;
    const Db::TValueState state = f->GetValueState();
    if (state != Db::vsValue) {
      // The field's own marker ("BCD Overflow", "Invalid Value") in every form of output.
      text = f->GetDisplayText();
      Shown = false;
    } else if (FOptions.Raw && FOptions.Export() && loss == Sysutils::tlMissingCharacter &&
               f->GetEngineText(Out)) {
      // The export is UTF-8: the engine's text goes out whole, every character it holds.
      return;
    } else if (FOptions.Raw) {
      Shown = StoredText(f, kind, text);
      if (!Shown) text = std::string(Db::UnreadableValueText);
      // What still stands as '?' in the field (bytes that were no UTF-8) would not read back as
      // stored.
      if (Shown && loss != Sysutils::tlNone) {
        // Counted although Shown stays true: the text is written, with its '?' characters, but an
        // export that holds it must not end with ExitOk.
        ++FUnshowable;
        if (FOptions.Export() && FUnshowable <= kWarningsShown)
          PrintNote("warning: row " + std::to_string(FRow) + ", column " +
                    ToTerminal(f->GetFieldName()) +
                    (loss == Sysutils::tlNotUtf8
                         ? ": the text is not UTF-8, written with '?'"
                         : ": the text holds characters Windows-1251 lacks, written as '?'"));
      }
    } else {
      // The test below leaves text columns out because such a column may really hold the words of
      // the overflow marker as its value.
      text = FOptions.EditTexts ? f->GetEditText() : f->GetDisplayText();
      // A BCD value beyond the Currency range has no display text of its own.
      Shown = kind == ColumnKind::Text || text.str() != Db::BcdOverflowText;
    }
    // Nulls do not come here, so a value that is not shown is one that was stored but could not be
    // written.
    if (!Shown) Unshowable(f, text);
    // ASCII reads the same in every output encoding.
    if (Sysutils::IsAsciiText(text.str()))
      Out.assign(text.str());
    else
      Out = FOptions.Export() ? ToUtf8(text) : ToTerminal(text);
  }

  void Unshowable(const Db::TField* Field, const AnsiString& Marker,
                  const std::string& Where = std::string()) {
    // The count goes up before the limit is tested, so warnings stop after the twentieth value
    // while the count goes on. Row numbers come from FRow; the totals pass Where instead, as they
    // belong to no row.
    ++FUnshowable;
    if (!FOptions.Export() || FUnshowable > kWarningsShown) return;
    PrintNote("warning: " + (Where.empty() ? "row " + std::to_string(FRow) : Where) + ", column " +
              ToTerminal(Field->GetFieldName()) + ": the value cannot be shown (written as '" +
              ToTerminal(Marker) + "')");
  }

  // Owned by the dataset. FKinds and FNumbers run parallel to this list and are filled once, in
  // the constructor.
  std::vector<Db::TField*> FFields;
  std::vector<ColumnKind> FKinds;
  std::vector<bool> FNumbers;
  // The current row's cells, kept from row to row so that their buffers are reused.
  std::vector<std::string> FCells;
  std::vector<bool> FNulls;
  std::vector<JsonValue> FValues;
  std::vector<DocumentCell> FDocumentCells;
  // A reference, not a copy: the caller's options must stay alive and unchanged while the printer
  // works.
  const GridOptions& FOptions;
  // Already in the encoding of the chosen output, so it is copied into cells as it is.
  std::string FNullText;
  std::unique_ptr<TableWriter> FTable;
  std::unique_ptr<CsvWriter> FCsv;
  std::unique_ptr<JsonWriter> FJson;
  std::unique_ptr<DocumentWriter> FDocument;
  std::size_t FRow = 0;
  // Counts values replaced by a marker, texts that lost characters with Raw, and totals that could
  // not be shown.
  std::size_t FUnshowable = 0;
  // The column number and its running sum; a column named twice has two entries, of which Totals
  // writes the first.
  std::vector<std::pair<std::size_t, ColumnTotal>> FTotals;
};

}  // namespace

void CheckTotals(Db::TDataSet& DataSet, const GridOptions& Options) {
  const std::vector<Db::TField*> fields = VisibleFields(DataSet);
  // The ColumnTotal is built only for the checks in its constructor and dropped at once.
  // TotalColumn throws for an unknown name, the constructor for a column that is not a number.
  for (const std::string& name : Options.Totals)
    ColumnTotal(fields[TotalColumn(fields, name)], name, Options.Raw, Options.EditTexts);
}

std::size_t PrintRecords(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out) {
  // The pager must exist before the printer, whose constructor may already write a header. It is
  // used only for standard output, not when the rows go to a file.
  Pager pager(Options.Pager && &Out == &std::cout);
  RecordPrinter printer(DataSet, Options, Out);
  // Rows streaming to a terminal would mix with the counter.
  Progress progress("rows read", isatty(STDOUT_FILENO) == 0);
  // Reading starts at the dataset's current record and does not go back to the first. Leaving the
  // pager ends the loop early, and a total then covers only the rows read so far.
  for (; !DataSet.GetEof() && !pager.Quit(); DataSet.Next()) {
    // Rows already received would go on printing after the statement has stopped.
    if (InterruptSignal()) throw Failure(InterruptText());
    printer.Row();
    progress.Update(printer.Rows());
  }
  // The printer finishes first, so that rows held back by the table and the total line still reach
  // the pager before it closes.
  const std::size_t unshowable = printer.Finish();
  pager.Finish();
  return unshowable;
}

std::size_t PrintCurrentRecord(Db::TDataSet& DataSet, const GridOptions& Options,
                               std::ostream& Out) {
  RecordPrinter printer(DataSet, Options, Out);
  // The end of the dataset is not tested here, so the caller must have it standing on a record.
  // With totals set, the total is that of this one record.
  printer.Row();
  return printer.Finish();
}

int OutputExitCode(const GridOptions& Options, std::size_t Unshowable) {
  // One unshowable value is enough to make an export incomplete, even if the rest was written
  // whole.
  return Options.Export() && Unshowable > 0 ? ExitIncomplete : ExitOk;
}

}  // namespace cli
