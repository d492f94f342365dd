// Fuzzes reading database names: the secrets lie in order within the name, the masked form is the
// name with each of them replaced by "***", only a PostgreSQL name has any, and where libpq is at
// hand it reads the masked name as the name itself with "***" for each secret it takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "vcl/DBTables.h"

#if VOSKEL_FUZZ_LIBPQ
#include <libpq-fe.h>
#endif

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

#if VOSKEL_FUZZ_LIBPQ
using Options = std::map<std::string, std::string>;

bool LibpqOptions(const std::string& Name, Options& Out) {
  char* error = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(Name.c_str(), &error);
  PQfreemem(error);
  if (!parsed) return false;
  for (const PQconninfoOption* o = parsed; o->keyword; ++o)
    if (o->val) Out[o->keyword] = o->val;
  PQconninfoFree(parsed);
  return true;
}

void CheckAgainstLibpq(const std::string& Name, const std::string& Masked) {
  if (Name.find('\0') != std::string::npos) return;
  Options given;
  if (!LibpqOptions(Name, given)) return;
  Options shown;
  Check(LibpqOptions(Masked, shown));
  Check(shown.size() == given.size());
  for (const auto& [keyword, value] : given) {
    const std::string& seen = shown[keyword];
    const bool secret = keyword == "password" || keyword == "sslpassword";
    Check(secret ? seen == "***" || (value.empty() && seen.empty()) : seen == value);
  }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string name(reinterpret_cast<const char*>(Data), Size);
  const Dbtables::TDatabaseNameInfo info = Dbtables::DescribeDatabaseName(AnsiString(name));
  const bool postgres = info.Kind == Dbtables::TDatabaseNameInfo::nkPostgreSql;
  Check(Dbtables::IsSqliteDatabaseName(AnsiString(name)) == !postgres);
  Check(postgres || info.Secrets.empty());
  Check(postgres ? info.File.IsEmpty()
                 : !info.File.IsEmpty() || name.empty() || name.rfind("file:", 0) == 0);
  std::string masked;
  std::size_t at = 0;
  for (const auto& [first, length] : info.Secrets) {
    Check(first >= at && length > 0 && first + length <= name.size());
    masked += name.substr(at, first - at) + "***";
    at = first + length;
  }
  masked += name.substr(at);
  Check(info.Masked.str() == masked);
#if VOSKEL_FUZZ_LIBPQ
  if (postgres) CheckAgainstLibpq(name, masked);
#endif
  return 0;
}
