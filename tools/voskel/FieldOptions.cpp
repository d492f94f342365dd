// The shared field and output options.
#include "FieldOptions.h"

#include "Encoding.h"
#include "voskel/DecimalField.h"

namespace cli {

// Defines the field and output options, reads them from the parsed arguments, and applies them to
// a dataset. Options not given stay unset, so ApplyTo leaves those properties of a field as they
// were. ApplyTo works on the fields present at the call, so they must exist by then; the csv and
// edit choices are left to whoever prints.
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
  };
}

FieldOptions FieldOptions::FromArguments(const ParsedArguments& Args) {
  FieldOptions o;
  if (const std::string* p = Args.Value("precision")) {
    o.Precision = ParsePrecision(*p, "precision");
    // The probe field is thrown away: it is there so that a precision SetPrecision rejects fails
    // now, before a dataset is touched.
    TDecimalField probe(nullptr);
    probe.SetPrecision(*o.Precision);
  }
  if (const std::string* f = Args.Value("display-format"))
    o.DisplayFormat = FromTerminal(*f, "--display-format");
  if (const std::string* f = Args.Value("edit-format"))
    o.EditFormat = FromTerminal(*f, "--edit-format");
  o.Currency = Args.Has("currency");
  o.EditTexts = Args.Has("edit");
  o.Csv = Args.Has("csv");
  return o;
}

void FieldOptions::ApplyTo(Db::TDataSet& DataSet) const {
  Db::TFields& fields = *DataSet.GetFields();
  for (int i = 0; i < fields.GetCount(); ++i) {
    // The class check is what makes the static_cast below valid; fields of other classes are
    // skipped.
    if (!fields[i]->InheritsFrom(TDecimalField::StaticClass())) continue;
    auto* field = static_cast<TDecimalField*>(fields[i]);
    if (Precision) field->SetPrecision(*Precision);
    if (DisplayFormat) field->SetDisplayFormat(*DisplayFormat);
    if (EditFormat) field->SetEditFormat(*EditFormat);
    // The flag is only ever switched on; without the option a field keeps its own setting.
    if (Currency) field->SetCurrency(true);
  }
}

}  // namespace cli
