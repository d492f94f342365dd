// The form command: an application reading a stored form. Its classes are found by name in the
// class registry, its persistent fields (with their stored Precision) join their dataset, and
// each dataset of the form is opened and its grid printed; --write prints the form back as the
// writer stores it.
#include "FormCommand.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "DatasetOutput.h"
#include "Encoding.h"
#include "vcl/DBTables.h"

namespace cli {

namespace {

const CommandSyntax& Syntax() {
  static const CommandSyntax syntax = {
      "form",
      CommandSummary("form"),
      {"FILE"},
      false,
      {{"database", OptionKind::Value, "DATABASE",
        "open the form's datasets on DATABASE instead of their own DatabaseName"},
       {"dataset", OptionKind::Value, "NAME", "print only the dataset of this name"},
       {"edit", OptionKind::Flag, "", "print the edit texts instead of the display texts"},
       {"csv", OptionKind::Flag, "", "print CSV (UTF-8; one dataset only)"},
       {"write", OptionKind::Flag, "", "print the form back in text form instead of opening it"}},
      "FILE is a form in text form (object Name: TClass ... end) in the 8-bit code page, whose\n"
      "root and nested objects may be any registered classes: the datasets TDecimalQuery,\n"
      "TDecimalTable, TQuery and TTable with their persistent fields, TDecimalField among them.\n"
      "\n"
      "  voskel form examples/Invoices.dfm --database shop.db\n"};
  return syntax;
}

AnsiString ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw Failure("cannot read form '" + Path + "': no such file or not readable");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw Failure("cannot read form '" + Path + "'");
  return AnsiString(text.str());
}

// The datasets of the form: the root itself when it is one, then those it owns, in order.
std::vector<Db::TDataSet*> DataSetsOf(Classes::TComponent* Root) {
  std::vector<Db::TDataSet*> sets;
  if (Root->InheritsFrom(Db::TDataSet::StaticClass()))
    sets.push_back(static_cast<Db::TDataSet*>(Root));
  for (int i = 0; i < Root->GetComponentCount(); ++i) {
    Classes::TComponent* c = Root->GetComponent(i);
    if (c->InheritsFrom(Db::TDataSet::StaticClass())) sets.push_back(static_cast<Db::TDataSet*>(c));
  }
  return sets;
}

void Open(Db::TDataSet& DataSet, const std::string* Database) {
  if (DataSet.InheritsFrom(Dbtables::TDBDataSet::StaticClass())) {
    auto& db = static_cast<Dbtables::TDBDataSet&>(DataSet);
    if (Database) {
      // A dataset stored as Active opened while the form was read; it moves to the database asked
      // for.
      DataSet.Close();
      db.SetDatabaseName(AnsiString(*Database));
    }
    const std::string name = db.GetDatabaseName().str();
    RegisterSecrets(name);
    if (!DataSet.GetActive()) CheckDatabaseExists(name);
  }
  if (!DataSet.GetActive()) DataSet.Open();
}

}  // namespace

int RunForm(const std::vector<std::string>& Args) {
  const ParsedArguments args = ParseArguments(Syntax(), Args);
  if (args.HelpRequested()) {
    std::cout << HelpText(Syntax());
    return ExitOk;
  }
  const std::string* database = args.Value("database");
  if (database) RegisterSecrets(*database);
  const AnsiString text = ReadFile(args.Positional(0));
  std::unique_ptr<Classes::TComponent> root(ReadComponentText(text, nullptr));
  std::vector<Db::TDataSet*> sets = DataSetsOf(root.get());
  for (Db::TDataSet* s : sets)
    if (s->InheritsFrom(Dbtables::TDBDataSet::StaticClass()))
      RegisterSecrets(static_cast<Dbtables::TDBDataSet*>(s)->GetDatabaseName().str());

  if (args.Has("write")) {
    std::cout << Redact(ToTerminal(WriteComponentText(root.get())));
    return ExitOk;
  }
  if (const std::string* only = args.Value("dataset")) {
    const AnsiString wanted = FromTerminal(*only, "--dataset");
    std::vector<Db::TDataSet*> chosen;
    for (Db::TDataSet* s : sets)
      if (SameText(s->GetName(), wanted)) chosen.push_back(s);
    if (chosen.empty())
      throw UsageError("--dataset: the form has no dataset named '" + *only + "'");
    sets = chosen;
  }
  if (sets.empty()) throw Failure("the form holds no dataset");
  const bool csv = args.Has("csv");
  if (csv && sets.size() > 1)
    throw UsageError("the form holds " + std::to_string(sets.size()) +
                     " datasets; choose one for CSV with --dataset NAME");

  const GridOptions grid{csv, args.Has("edit")};
  bool first = true;
  std::size_t unshowable = 0;
  for (Db::TDataSet* s : sets) {
    Open(*s, database);
    if (!csv) {
      std::cout << (first ? "" : "\n") << ToTerminal(s->GetName()) << ": "
                << ToTerminal(s->ClassName()) << "\n";
    }
    first = false;
    unshowable += PrintRecords(*s, grid, std::cout);
  }
  return OutputExitCode(grid, unshowable);
}

}  // namespace cli
