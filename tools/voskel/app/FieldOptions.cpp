// The shared field and output options.
#include "FieldOptions.h"

#include "Encoding.h"
#include "voskel/DecimalField.h"

namespace cli {

// Describes the shared options, reads them from the command line and puts the field settings onto
// an open dataset. Definitions declares the options and FromArguments looks them up by the same
// names, so a name changed in one must change in the other. FromArguments rejects bad values and
// combinations that contradict each other with a UsageError, without needing a dataset. ApplyTo
// comes later, once the dataset has its fields, and handles only the decimal field settings; the
// Grid part is for the code that prints. The two functions for totals stand apart because the form
// command uses them without the rest.
const char* TotalHelp() {
  return "--total COLUMN adds the exact total of a number column after the rows: a line\n"
         "under a rule in the table, the last CSV row (its first column that is not\n"
         "totaled reads 'total'), or a last JSON element {\"total\": {\"COLUMN\": VALUE}}.\n"
         "The stored values are added exactly (NULLs skipped; no rows total 0) and the\n"
         "total is shown as the column shows a value; --raw writes it exactly. Where the\n"
         "values as shown do not add up to the total as shown, a warning says so.\n";
}

// Repeatable, so it is read with Values and not Value. The form command reads the name "total"
// itself, so renaming it here means changing that command as well.
OptionDef TotalOption() {
  return {"total", OptionKind::Repeated, "COLUMN",
          "after the rows, the exact total of the number column COLUMN,\n"
          "shown as the column shows its values (repeatable)"};
}

// Builds a new list on each call, which a command can put into its own syntax description.
std::vector<OptionDef> FieldOptions::Definitions() {
  return {
      {"precision", OptionKind::Value, "N", "set Precision (0 to 4) of every TDecimalField"},
      {"display-format", OptionKind::Value, "F",
       "set DisplayFormat of every TDecimalField (e.g. '#,##0.00')"},
      {"edit-format", OptionKind::Value, "F", "set EditFormat of every TDecimalField"},
      {"currency", OptionKind::Flag, "", "set the Currency flag of every TDecimalField"},
      {"edit", OptionKind::Flag, "", "print the edit texts instead of the display texts"},
      {"csv", OptionKind::Flag, "",
       "print CSV (UTF-8): a header of field names, one row per record"},
      {"json", OptionKind::Flag, "",
       "print JSON (UTF-8): an array of objects, one per record; money\n"
       "and BCD values are strings, other numbers numbers"},
      {"jsonl", OptionKind::Flag, "", "print JSON, one object a line"},
      {"tsv", OptionKind::Flag, "",
       "print TSV (UTF-8): tab-separated, a tab, line break or backslash\n"
       "in a value escaped as \\t, \\n, \\r, \\\\; a null is \\N"},
      {"markdown", OptionKind::Flag, "",
       "print a Markdown table (UTF-8), '|' and the characters of inline\n"
       "markup escaped with '\\', a line break as <br>"},
      {"html", OptionKind::Flag, "",
       "print an HTML document (UTF-8) holding the table: & < > \" '\n"
       "escaped, numbers right-aligned, markers in class 'marker'"},
      {"timing", OptionKind::Flag, "",
       "at the end, 'voskel: time: N.NNN ms' on stderr: the time from opening\n"
       "the database to the last row written"},
      {"raw", OptionKind::Flag, "",
       "print the stored values instead of the display texts: exact\n"
       "BCD and money digits, ISO 8601 dates, true/false"},
      {"no-header", OptionKind::Flag, "",
       "leave out the heading and row count (table) or the header\nrow (CSV)"},
      {"null", OptionKind::Value, "TEXT",
       "show a null as TEXT (all but JSON, which writes null); in\nCSV a text equal to it is "
       "quoted, as an empty text is"},
      TotalOption(),
      {"vertical", OptionKind::Flag, "",
       "one field a line, a block per record (at a terminal the table\n"
       "turns to it by itself when its rows are wider than the screen)"},
      {"no-pager", OptionKind::Flag, "",
       "at a terminal, do not page output longer than the screen\n(PAGER, else less -FRX)"},
  };
}

// Settings not given stay empty optionals, which ApplyTo reads as "leave the field alone". The
// output forms are stored before the checks further down, since the rules for --vertical and
// --null depend on them.
FieldOptions FieldOptions::FromArguments(const ParsedArguments& Args) {
  FieldOptions o;
  if (const std::string* p = Args.Value("precision")) {
    o.Precision = ParsePrecision(*p, "precision");
    try {
      // A field without an owner or dataset, there only to run the setter's own check; it is gone
      // at the end of the try block.
      TDecimalField probe(nullptr);
      probe.SetPrecision(*o.Precision);
    } catch (const Sysutils::Exception& e) {
      // Turns the component's exception into a usage error that names the option, with the message
      // converted for the terminal.
      throw UsageError("--precision: " + ToTerminal(e.Message));
    }
  }
  if (const std::string* f = Args.Value("display-format"))
    o.DisplayFormat = FromTerminal(*f, "--display-format");
  if (const std::string* f = Args.Value("edit-format"))
    o.EditFormat = FromTerminal(*f, "--edit-format");
  o.Currency = Args.Has("currency");
  // A reference into o, so what is set through g is returned with it.
  GridOptions& g = o.Grid;
  g.EditTexts = Args.Has("edit");
  g.Csv = Args.Has("csv");
  g.Json = Args.Has("json");
  g.JsonLines = Args.Has("jsonl");
  g.Tsv = Args.Has("tsv");
  g.Markdown = Args.Has("markdown");
  g.Html = Args.Has("html");
  // The flags add up as 0 or 1: --csv with --json gives 2 and is refused, one form gives 1, and
  // none gives 0, which leaves the table.
  if (g.Csv + g.Json + g.JsonLines + g.Tsv + g.Markdown + g.Html > 1)
    throw UsageError("give one of --csv, --json, --jsonl, --tsv, --markdown and --html");
  o.Timing = Args.Has("timing");
  g.Raw = Args.Has("raw");
  // Both replace the display texts, one with stored values and the other with edit texts, so a
  // cell could not follow both.
  if (g.Raw && g.EditTexts) throw UsageError("give --raw or --edit, not both");
  g.Header = !Args.Has("no-header");
  g.Vertical = Args.Has("vertical");
  if (g.Vertical && g.Export()) throw UsageError("--vertical lays out the table, not an export");
  g.Pager = !Args.Has("no-pager");
  g.Totals = Args.Values("total");
  if (const std::string* n = Args.Value("null")) {
    // The converted text is not kept: NullText takes the argument as it was given.
    FromTerminal(*n, "--null");
    // Written bare in CSV, so that a text equal to it, which is quoted, reads apart from it.
    if (g.Csv && n->find_first_of(",\"\r\n") != std::string::npos)
      throw UsageError("--null: a CSV null cannot hold a comma, a quote or a line break");
    // The TSV writer puts the null text out unescaped, so a tab in it would add a column and a
    // line break would split the row. A backslash is allowed, as \N itself needs one. An empty
    // text passes too, and the writer then falls back to \N.
    if (g.Tsv && n->find_first_of("\t\r\n") != std::string::npos)
      throw UsageError("--null: a TSV null cannot hold a tab or a line break");
    g.NullText = *n;
  }
  return o;
}

// Needs the dataset's fields to exist already, as it walks the current list; fields created
// afterwards are not touched.
void FieldOptions::ApplyTo(Db::TDataSet& DataSet) const {
  Db::TFields& fields = *DataSet.GetFields();
  for (int i = 0; i < fields.GetCount(); ++i) {
    // Other field classes are skipped, and this test is what makes the static_cast below valid.
    if (!fields[i]->InheritsFrom(TDecimalField::StaticClass())) continue;
    auto* field = static_cast<TDecimalField*>(fields[i]);
    // Only a given option overwrites the field, so a Precision or format the field already has
    // survives when its option is absent.
    if (Precision) field->SetPrecision(*Precision);
    if (DisplayFormat) field->SetDisplayFormat(*DisplayFormat);
    if (EditFormat) field->SetEditFormat(*EditFormat);
    // The flag can only switch Currency on; without --currency a field that already has it set
    // keeps it.
    if (Currency) field->SetCurrency(true);
  }
}

}  // namespace cli
