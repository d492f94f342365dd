// The table command: an application opening a TDecimalTable, printing its records or appending
// one. An appended decimal value is read with the strict reader at the field's precision (one
// rounding, half away from zero, from the text as typed) and set with SetAsDecimal; other fields
// read their text themselves.
#include "TableCommand.h"

#include <iostream>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "DatasetOutput.h"
#include "Encoding.h"
#include "FieldOptions.h"
#include "Interrupts.h"
#include "QueryParameters.h"
#include "Stopwatch.h"
#include "voskel/DecimalTable.h"

namespace cli {

const CommandSyntax& TableSyntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "table",
        CommandSummary("table"),
        {"DATABASE", "TABLE"},
        false,
        FieldOptions::Definitions(),
        "With --append a record is added, posted (written in a transaction of its own) and\n"
        "shown as the database stored it. Fields not named stay null. A decimal field's\n"
        "value is a plain number (optional sign, digits, optionally the decimal separator\n"
        "and digits) and is rounded half away from zero to the field's precision:\n"
        "\n"
        "  voskel table shop.db INVOICES --precision 2 \\\n"
        "      --append ID=8 CUSTOMER_ID=2 AMOUNT=10.125 NOTE='new'\n"
        "\n"
        "FIELD:TYPE=VALUE checks the value as TYPE first (text, int, decimal, date, bool,\n"
        "as --param of query reads them); FIELD:null sets the field null.\n"};
    s.Options.push_back({"append", OptionKind::Assignments, "FIELD[:TYPE]=VALUE",
                         "append a record with these values and show it"});
    s.Details += "\n" + std::string(TotalHelp());
    return s;
  }();
  return syntax;
}

namespace {

// A value the field refuses (no such field, text that is no number) is a usage error.
void SetField(Db::TDataSet& Table, const std::string& Assignment) {
  const TypedValue value = TypedValue::Parse(Assignment, "--append");
  const std::string where = "--append " + value.Name;
  try {
    value.SetField(*Table.FieldByName(FromTerminal(value.Name, where)), "--append");
  } catch (const Sysutils::Exception& e) {
    throw UsageError(where + ": " + ToTerminal(e.Message));
  }
}

// The stored record's fields that are not null, as FIELD=VALUE, to tell the user which row it is.
std::string StoredValues(Db::TDataSet& Table) {
  std::string out;
  for (int i = 0; i < Table.GetFieldCount(); ++i) {
    Db::TField* f = Table.GetFields()->GetField(i);
    if (f->IsNull()) continue;
    out += (out.empty() ? "" : " ") + ToTerminal(f->GetFieldName()) + "=" +
           ToTerminal(f->GetAsString());
  }
  return out;
}

}  // namespace

int RunTable(const ParsedArguments& Args) {
  const std::string& database = Args.Positional(0);
  const FieldOptions options = FieldOptions::FromArguments(Args);
  const AnsiString tableName = FromTerminal(Args.Positional(1), "the table name");
  CheckDatabaseExists(database);
  // From here an interrupt stops the running statement, and the program ends as it left things.
  CatchInterrupts();
  const Stopwatch stopwatch;

  TDecimalTable table(nullptr);
  table.SetDatabaseName(AnsiString(database));
  table.SetTableName(tableName);
  const std::vector<std::string>& values = Args.Values("append");
  if (!values.empty() && !options.Grid.Totals.empty())
    throw UsageError("give --total or --append, not both");
  table.SetUniDirectional(true);  // an append reads none of the rows
  table.Open();
  options.ApplyTo(table);
  const GridOptions& grid = options.Grid;
  std::size_t unshowable = 0;
  if (values.empty()) {
    unshowable = PrintRecords(table, grid, std::cout);
  } else {
    table.Append();
    for (const std::string& v : values) SetField(table, v);
    table.Post();
    unshowable = PrintCurrentRecord(table, grid, std::cout);
    // The row is committed whatever becomes of the output: a retry would add it twice.
    if (!std::cout.flush())
      throw Failure("cannot write the output, but the row was stored: " + StoredValues(table));
  }
  table.Close();
  stopwatch.Report(options.Timing);
  return OutputExitCode(grid, unshowable);
}

}  // namespace cli
