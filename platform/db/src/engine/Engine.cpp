// Record layouts, the engine registry with its shared connections, and database-name handling.
#include "Engine.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "../sqlite/SqliteEngine.h"
#include "vcl/Blanks.h"

namespace Db::Engine {

int ValueSize(TFieldType Type) noexcept {
  switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes:
      return 0;
    case ftBoolean:
      return 1;
    case ftSmallint:
    case ftWord:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return 8;
    case ftBCD:
      return static_cast<int>(sizeof(Bde::FMTBcd));
    default:
      return -1;
  }
}

bool IsVariableLength(TFieldType Type) noexcept {
  return ValueSize(Type) == 0;
}

void TRecordLayout::Clear() noexcept {
  FSlots.clear();
  FDataSize = 0;
  FStringCount = 0;
  FKeepsOriginals = false;
}

const TSlot& TRecordLayout::Add(TFieldType Type, const std::string& Name) {
  const int size = ValueSize(Type);
  if (size < 0)
    DatabaseError("Field '" + AnsiString(Name) + "' is of an unsupported type (" +
                  FieldTypeName(Type) + ")");
  TSlot slot;
  slot.DataType = Type;
  slot.Offset = FDataSize;
  slot.Name = Name;
  if (size == 0) slot.StringIndex = FStringCount++;
  FDataSize += 1 + static_cast<std::uint32_t>(size);
  FSlots.push_back(std::move(slot));
  return FSlots.back();
}

void TRecordLayout::Init(TRecordBuffer& Record) const {
  Record.Data.assign(FDataSize, 0);
  Record.Strings.resize(static_cast<std::size_t>(FStringCount + FKeepsOriginals));
  for (std::string& s : Record.Strings) s.clear();
  Record.EngineTexts.clear();
}

std::string TConnection::QuoteIdentifier(const std::string& Name) const {
  std::string out;
  out.reserve(Name.size() + 2);
  out += '"';
  for (char c : Name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

struct TRegistry {
  std::mutex Lock;
  std::vector<TEngine*> Engines;
  std::map<std::string, std::weak_ptr<TConnection>> Connections;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) noexcept {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The first registered engine that takes Name, or nullptr; the caller holds the lock.
TEngine* AcceptingEngine(const TRegistry& r, std::string_view Name) noexcept {
  for (TEngine* e : r.Engines)
    if (e->Accepts(Name)) return e;
  return nullptr;
}

const char* const kLibpqKeywords[] = {"host",
                                      "hostaddr",
                                      "port",
                                      "dbname",
                                      "user",
                                      "password",
                                      "passfile",
                                      "options",
                                      "sslmode",
                                      "service",
                                      "connect_timeout",
                                      "application_name",
                                      "client_encoding",
                                      "target_session_attrs",
                                      "sslrootcert",
                                      "sslcert",
                                      "sslkey",
                                      "require_auth",
                                      "gssencmode"};

// The engine for Name; the caller holds the lock.
TEngine& EngineOf(const TRegistry& r, std::string_view Name) {
  if (TEngine* engine = AcceptingEngine(r, Name)) return *engine;
  if (IsPostgresDatabaseName(Name))
    DatabaseError("No PostgreSQL engine is available for '" + AnsiString(SafeDatabaseName(Name)) +
                  "'");
  return SqliteEngine();
}

}  // namespace

void RegisterEngine(TEngine* Engine) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  if (Engine && std::find(r.Engines.begin(), r.Engines.end(), Engine) == r.Engines.end())
    r.Engines.push_back(Engine);
}

std::shared_ptr<TConnection> Connect(const AnsiString& DatabaseName) {
  const std::string& name = DatabaseName.str();
  if (Sysutils::Trim(DatabaseName).IsEmpty()) DatabaseError("No database name given");
  // The engines take the name as a C string and would open what comes before the NUL.
  if (name.find('\0') != std::string::npos)
    DatabaseError("The database name holds a NUL character");
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto found = r.Connections.find(name);
  if (found != r.Connections.end()) {
    if (std::shared_ptr<TConnection> alive = found->second.lock()) return alive;
  }
  std::shared_ptr<TConnection> connection = EngineOf(r, name).Connect(name);
  r.Connections[name] = connection;
  // Forget names whose connections are gone, so the map stays small.
  for (auto it = r.Connections.begin(); it != r.Connections.end();)
    it = it->second.expired() ? r.Connections.erase(it) : std::next(it);
  return connection;
}

TEngine& EngineFor(std::string_view DatabaseName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  return EngineOf(r, DatabaseName);
}

bool IsSqliteDatabaseName(std::string_view DatabaseName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  return !AcceptingEngine(r, DatabaseName) && !IsPostgresDatabaseName(DatabaseName);
}

bool IsPostgresDatabaseName(std::string_view DatabaseName) noexcept {
  std::size_t i = 0;
  while (i < DatabaseName.size() && System::IsWhiteSpace(DatabaseName[i])) ++i;
  const std::string_view s = DatabaseName.substr(i);
  if (StartsWithNoCase(s, "postgresql://") || StartsWithNoCase(s, "postgres://")) return true;
  std::size_t k = 0;
  while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
  const std::string_view key = s.substr(0, k);
  while (k < s.size() && System::IsWhiteSpace(s[k])) ++k;
  if (key.empty() || k >= s.size() || s[k] != '=') return false;
  for (const char* known : kLibpqKeywords)
    if (key.size() == std::char_traits<char>::length(known) && StartsWithNoCase(key, known))
      return true;
  return false;
}

std::string SafeDatabaseName(std::string_view DatabaseName) {
  // Errs on the side of hiding: malformed names must not show their secrets either.
  std::string s(DatabaseName);
  const std::size_t scheme = s.find("://");
  if (scheme != std::string::npos) {
    // postgresql://user:secret@host/db -> postgresql://***@host/db, up to the last '@'
    const std::size_t at = s.rfind('@');
    if (at != std::string::npos && at > scheme) s.replace(scheme + 3, at - scheme - 3, "***");
  }
  std::string lower = s;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t password = lower.find("password");
  if (password != std::string::npos) s = s.substr(0, password) + "password=***";
  return s;
}

}  // namespace Db::Engine
