// The form command: an application reading a stored form. Its classes are found by name in the
// class registry, its persistent fields (with their stored Precision) join their dataset, and
// each dataset of the form is opened and its grid printed; --write prints the form back as the
// writer stores it.
#include "FormCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "DatasetOutput.h"
#include "Encoding.h"
#include "FieldOptions.h"
#include "Interrupts.h"
#include "vcl/DBTables.h"

namespace cli {

const CommandSyntax& FormSyntax() {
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
       TotalOption(),
       {"write", OptionKind::Flag, "", "print the form back in text form instead of opening it"}},
      "FILE is a form in text form (object Name: TClass ... end) in the 8-bit code page, whose\n"
      "root and nested objects may be any registered classes: the datasets TDecimalQuery,\n"
      "TDecimalTable, TQuery and TTable with their persistent fields, TDecimalField among them.\n"
      "It must be a regular file of at most 16 MiB.\n"
      "--total totals the column in each dataset printed, which must all have it\n"
      "(choose one with --dataset NAME); see below.\n"
      "\n"
      "  voskel form examples/Invoices.dfm --database shop.db\n"
      "\n" +
          std::string(TotalHelp())};
  return syntax;
}

namespace {

// A form is read whole into memory: the most it may hold.
constexpr std::size_t kMaxFormBytes = 16 << 20;

AnsiString ReadFile(const std::string& Path) {
#if defined(_WIN32)
  // Binary: no line-end translation, and a Ctrl-Z byte does not end the file.
  const int fd = ::open(Path.c_str(), O_RDONLY | O_BINARY);
#else
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
  if (fd < 0) {
    // Windows opens no folder as a file: what is there is named for what it is.
    struct stat st {};
    if (::stat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw Failure("cannot read form '" + Path + "': it is not a regular file");
    throw Failure("cannot read form '" + Path + "': no such file or not readable");
  }
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw Failure("cannot read form '" + Path + "': it is not a regular file");
  const std::string tooLarge =
      "cannot read form '" + Path + "': it is larger than 16 MiB, the most a form may hold";
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > kMaxFormBytes)
    throw Failure(tooLarge);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure("cannot read form '" + Path + "': " + std::strerror(errno));
    if (n == 0) break;
    // The file may have grown since fstat.
    if (text.size() + static_cast<std::size_t>(n) > kMaxFormBytes) throw Failure(tooLarge);
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return AnsiString(std::move(text));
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

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < Text.size();) {
    std::size_t end = Text.find('\n', pos);
    if (end == std::string::npos) end = Text.size();
    lines.push_back(Text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// The lines the writer gives the property "DatabaseName = Name" (a long name takes several),
// without the indent of their level.
std::vector<std::string> DatabaseNameLines(const AnsiString& Name) {
  Dbtables::TQuery probe(nullptr);
  probe.SetDatabaseName(Name);
  std::vector<std::string> property;
  for (const std::string& line : Lines(WriteComponentText(&probe).str())) {
    const bool first = line.rfind("  DatabaseName =", 0) == 0;
    if (first || (!property.empty() && line.rfind("    ", 0) == 0))
      property.push_back(line.substr(2));
    else if (!property.empty())
      break;
  }
  return property;
}

// The written form Text with the DatabaseName of each dataset that holds a password written as
// its masked name; every other byte stays as the writer wrote it.
std::string WithMaskedDatabaseNames(const std::string& Text,
                                    const std::vector<Db::TDataSet*>& Sets) {
  std::vector<std::string> lines = Lines(Text);
  for (Db::TDataSet* s : Sets) {
    if (!s->InheritsFrom(Dbtables::TDBDataSet::StaticClass())) continue;
    const AnsiString& name = static_cast<Dbtables::TDBDataSet*>(s)->GetDatabaseName();
    const std::string masked = MaskedDatabaseName(name.str());
    if (masked == name.str()) continue;
    const std::vector<std::string> from = DatabaseNameLines(name);
    const std::vector<std::string> to = DatabaseNameLines(AnsiString(masked));
    if (from.empty() || to.empty()) continue;
    for (std::size_t i = 0; i + from.size() <= lines.size(); ++i) {
      const std::size_t depth = lines[i].find_first_not_of(' ');
      if (depth == std::string::npos) continue;
      const std::string indent(depth, ' ');
      bool same = true;
      for (std::size_t j = 0; same && j < from.size(); ++j) same = lines[i + j] == indent + from[j];
      if (!same) continue;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i),
                  lines.begin() + static_cast<std::ptrdiff_t>(i + from.size()));
      for (std::size_t j = 0; j < to.size(); ++j)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i + j), indent + to[j]);
      i += to.size() - 1;
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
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

int RunForm(const ParsedArguments& Args) {
  const std::string* database = Args.Value("database");
  const AnsiString text = ReadFile(Args.Positional(0));
  // From here an interrupt stops the running statement (a dataset stored Active opens while the
  // form is read), and the program ends as it left things, printing no more.
  CatchInterrupts();
  std::unique_ptr<Classes::TComponent> root(ReadComponentText(text, nullptr));
  std::vector<Db::TDataSet*> sets = DataSetsOf(root.get());
  for (Db::TDataSet* s : sets)
    if (s->InheritsFrom(Dbtables::TDBDataSet::StaticClass()))
      RegisterSecrets(static_cast<Dbtables::TDBDataSet*>(s)->GetDatabaseName().str());

  if (Args.Has("write")) {
    if (InterruptSignal()) throw Failure(InterruptText());
    std::cout << ToTerminal(WithMaskedDatabaseNames(WriteComponentText(root.get()).str(), sets));
    return ExitOk;
  }
  if (const std::string* only = Args.Value("dataset")) {
    const AnsiString wanted = FromTerminal(*only, "--dataset");
    std::vector<Db::TDataSet*> chosen;
    for (Db::TDataSet* s : sets)
      if (SameText(s->GetName(), wanted)) chosen.push_back(s);
    if (chosen.empty())
      throw UsageError("--dataset: the form has no dataset named '" + *only + "'");
    sets = chosen;
  }
  if (sets.empty()) throw Failure("the form holds no dataset");
  const bool csv = Args.Has("csv");
  if (csv && sets.size() > 1)
    throw UsageError("the form holds " + std::to_string(sets.size()) +
                     " datasets; choose one for CSV with --dataset NAME");

  GridOptions grid{csv, Args.Has("edit")};
  grid.Totals = Args.Values("total");
  // Every dataset is open, and the totals checked, before the first grid is printed.
  for (Db::TDataSet* s : sets) {
    Open(*s, database);
    CheckTotals(*s, grid);
  }
  bool first = true;
  std::size_t unshowable = 0;
  for (Db::TDataSet* s : sets) {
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
