// The tool's use of the platform's reading of database names: kinds, masks, files.
#include "DatabaseName.h"

#include <sys/stat.h>

#include "Console.h"
#include "Encoding.h"
#include "vcl/DBTables.h"

namespace cli {

DatabaseKind KindOf(const std::string& Name) {
  switch (Dbtables::DescribeDatabaseName(AnsiString(Name)).Kind) {
    case Dbtables::TDatabaseNameInfo::nkPostgreSql:
      return DatabaseKind::PostgreSql;
    case Dbtables::TDatabaseNameInfo::nkSqliteMemory:
      return DatabaseKind::SqliteMemory;
    default:
      return DatabaseKind::SqliteFile;
  }
}

std::string MaskedDatabaseName(const std::string& Name) {
  return Dbtables::DescribeDatabaseName(AnsiString(Name)).Masked.str();
}

void BlankPasswords(int Argc, char** Argv) {
  for (int i = 1; i < Argc; ++i) {
    std::string arg = Argv[i];
    // "--database=NAME" as well as NAME on its own.
    const std::size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::size_t start = eq == std::string::npos ? 0 : eq + 1;
    for (const auto& [first, length] :
         Dbtables::DescribeDatabaseName(AnsiString(arg.substr(start))).Secrets)
      for (std::size_t at = start + first; at < start + first + length; ++at) Argv[i][at] = '*';
  }
}

void RegisterSecrets(const std::string& Name) {
  const std::string masked = MaskedDatabaseName(Name);
  AddMaskedText(Name, masked);
  // A name from a form is framework text, and a message quoting it reaches the terminal converted.
  AddMaskedText(ToTerminal(Name), ToTerminal(masked));
}

std::string SqliteFilePath(const std::string& Name) {
  return Dbtables::DescribeDatabaseName(AnsiString(Name)).File.str();
}

void CheckDatabaseExists(const std::string& Name) {
  const Dbtables::TDatabaseNameInfo info = Dbtables::DescribeDatabaseName(AnsiString(Name));
  if (info.Kind != Dbtables::TDatabaseNameInfo::nkSqliteFile) return;
  const std::string path = info.File.str();
  if (path == ":memory:") return;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Failure("database '" + Name + "' does not exist");
  if (!S_ISREG(st.st_mode)) throw Failure("database '" + Name + "' is not a file");
}

}  // namespace cli
