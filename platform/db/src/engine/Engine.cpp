// Record layouts, and the engine registry with its shared connections.
#include "Engine.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "DatabaseName.h"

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

// The first registered engine that takes Name, or nullptr; the caller holds the lock.
TEngine* AcceptingEngine(const TRegistry& r, std::string_view Name) noexcept {
  for (TEngine* e : r.Engines)
    if (e->Accepts(Name)) return e;
  return nullptr;
}

// The engine for Name; the caller holds the lock.
TEngine& EngineOf(const TRegistry& r, std::string_view Name) {
  if (TEngine* engine = AcceptingEngine(r, Name)) return *engine;
  DatabaseError(AnsiString("No ") + (IsPostgresDatabaseName(Name) ? "PostgreSQL" : "SQLite") +
                " engine is available for '" + AnsiString(MaskedDatabaseName(Name)) + "'");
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

}  // namespace Db::Engine
