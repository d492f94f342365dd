// The query command: an application opening a TDecimalQuery. Every BCD column gets a
// TDecimalField, which the options set up before the grid is printed.
#include "QueryCommand.h"

#include <iostream>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "DatasetOutput.h"
#include "Encoding.h"
#include "FieldOptions.h"
#include "vcl/Bde.h"
#include "voskel/DecimalQuery.h"

namespace cli {

namespace {

const CommandSyntax& Syntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "query",
        CommandSummary("query"),
        {"DATABASE", "SQL"},
        false,
        FieldOptions::Definitions(),
        "DATABASE is an SQLite file (it must exist) or a postgresql:// URI; a password\n"
        "is best left to PGPASSWORD or ~/.pgpass, and is never printed.\n"
        "--param binds :NAME in the SQL: a whole number as an integer, a number with a\n"
        "'.' exactly as a decimal, anything else as text.\n"
        "\n"
        "  voskel query shop.db 'select ID, AMOUNT from INVOICES where AMOUNT > :MIN' \\\n"
        "      --param MIN=1 --precision 3\n"};
    s.Options.insert(s.Options.begin(),
                     {"param", OptionKind::Repeated, "NAME=VALUE", "bind the parameter :NAME"});
    return s;
  }();
  return syntax;
}

// A sign, digits and at most one '.', with at least one digit; Point tells whether it had one.
bool IsNumber(const std::string& Text, bool& Point) {
  std::size_t i = Text.empty() || (Text[0] != '-' && Text[0] != '+') ? 0 : 1;
  bool digit = false;
  Point = false;
  for (; i < Text.size(); ++i) {
    if (Text[i] >= '0' && Text[i] <= '9')
      digit = true;
    else if (Text[i] == '.' && !Point)
      Point = true;
    else
      return false;
  }
  return digit;
}

void BindParameter(TQuery& Query, const std::string& Assignment) {
  const auto [name, value] = SplitAssignment(Assignment, "param");
  TParam* param = Query.ParamByName(FromTerminal(name, "--param " + name));
  bool point = false;
  const bool number = IsNumber(value, point);
  if (number && !point) {
    try {
      param->SetAsLargeInt(std::stoll(value));
      return;
    } catch (const std::out_of_range&) {
      // Beyond 64 bits: bound exactly as a decimal below.
    }
  }
  if (number) {
    Bde::FMTBcd bcd{};
    if (!Bde::TextToFMTBCD(value, bcd))
      throw UsageError("--param " + name + ": '" + value + "' has too many digits");
    param->SetAsBCD(bcd);
    return;
  }
  param->SetAsString(FromTerminal(value, "--param " + name));
}

}  // namespace

int RunQuery(const std::vector<std::string>& Args) {
  const ParsedArguments args = ParseArguments(Syntax(), Args);
  if (args.HelpRequested()) {
    std::cout << HelpText(Syntax());
    return ExitOk;
  }
  const std::string& database = args.Positional(0);
  RegisterSecrets(database);
  const FieldOptions options = FieldOptions::FromArguments(args);
  const AnsiString sql = FromTerminal(args.Positional(1), "the SQL");
  CheckDatabaseExists(database);

  TDecimalQuery query(nullptr);
  query.SetDatabaseName(AnsiString(database));
  query.GetSQL()->SetText(sql);
  for (const std::string& p : args.Values("param")) BindParameter(query, p);
  // The grid is read once, front to back: no need to keep the records already printed.
  query.SetUniDirectional(true);
  query.Open();
  options.ApplyTo(query);
  PrintRecords(query, {options.Csv, options.EditTexts}, std::cout);
  query.Close();
  return ExitOk;
}

}  // namespace cli
