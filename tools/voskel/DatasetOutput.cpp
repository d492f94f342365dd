// The dataset grid.
#include "DatasetOutput.h"

#include <unistd.h>

#include <ostream>

#include "Encoding.h"
#include "GridOutput.h"
#include "Progress.h"

namespace cli {

namespace {

// Turns the visible fields of a dataset into rows of text and sends them to the CSV or the table
// writer. The field list is taken once, so the header and each row share the same columns in the
// same order. Reading starts at the current record and moves the dataset forward to its end,
// unless only the current record is wanted, which leaves the position alone.
std::vector<Db::TField*> VisibleFields(Db::TDataSet& DataSet) {
  std::vector<Db::TField*> fields;
  const Db::TFields& all = *DataSet.GetFields();
  for (int i = 0; i < all.GetCount(); ++i)
    if (all[i]->GetVisible()) fields.push_back(all[i]);
  return fields;
}

// A null value shows as an empty cell whatever the field class would write for it.
std::vector<std::string> Cells(const std::vector<Db::TField*>& Fields, const GridOptions& Options) {
  std::vector<std::string> cells;
  cells.reserve(Fields.size());
  for (Db::TField* f : Fields) {
    if (f->IsNull()) {
      cells.emplace_back();
      continue;
    }
    const AnsiString text = Options.EditTexts ? f->GetEditText() : f->GetDisplayText();
    // CSV cells are UTF-8 whatever the terminal uses; table cells are converted for the terminal.
    cells.push_back(Options.Csv ? ToUtf8(text) : ToTerminal(text));
  }
  return cells;
}

void Print(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out, bool OnlyCurrent) {
  const std::vector<Db::TField*> fields = VisibleFields(DataSet);
  if (Options.Csv) {
    CsvWriter csv(Out);
    std::vector<std::string> header;
    for (Db::TField* f : fields) header.push_back(ToUtf8(f->GetFieldName()));
    csv.WriteRow(header);
    if (OnlyCurrent) {
      csv.WriteRow(Cells(fields, Options));
      return;
    }
    // CSV rows go out while the counter runs, so it is allowed only when standard output is not a
    // terminal; otherwise the two would mix on one screen.
    Progress progress("rows read", isatty(STDOUT_FILENO) != 1);
    std::size_t count = 0;
    for (; !DataSet.GetEof(); DataSet.Next()) {
      csv.WriteRow(Cells(fields, Options));
      progress.Update(++count);
    }
    return;
  }
  std::vector<GridColumn> columns;
  for (Db::TField* f : fields)
    columns.push_back(
        {ToTerminal(f->GetDisplayLabel()), f->InheritsFrom(Db::TNumericField::StaticClass())});
  TableWriter table(std::move(columns));
  if (OnlyCurrent) {
    table.AddRow(Cells(fields, Options));
  } else {
    // This block ends before table.Write, so the destructor of progress clears the counter line
    // before the table appears.
    Progress progress("rows read");
    for (; !DataSet.GetEof(); DataSet.Next()) {
      table.AddRow(Cells(fields, Options));
      progress.Update(table.RowCount());
    }
  }
  table.Write(Out);
}

}  // namespace

void PrintRecords(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out) {
  Print(DataSet, Options, Out, false);
}

void PrintCurrentRecord(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out) {
  Print(DataSet, Options, Out, true);
}

}  // namespace cli
