// TQuery: SQL text with :NAME parameters, bound as engine parameters.
#include "DataSetPrivate.h"
#include "engine/SqlText.h"

namespace Dbtables {

namespace {

// Turns SQL text with named parameters into a prepared engine cursor. A change to the SQL list
// makes SQLChanged split the text into literal parts and placeholder names, and FPlaceholderParams
// maps placeholder i, which sits between FSqlParts[i] and FSqlParts[i + 1], to an index in
// FParams. EngineSql joins these with the connection's own placeholders, PrepareCursor prepares
// the result, and Run binds the values and executes. WrittenPosition maps an engine error position
// back to the SQL as written.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Parts has one entry more than Names, empty ones included: "a = :X and b = :Y" gives the parts "a
// = ", " and b = " and "", with the names X and Y.
struct TParsedSql {
  std::vector<std::string> Parts;
  std::vector<std::string> Names;  // one per placeholder, as written
};

// Whether a quoted run, a comment or a parameter may begin at the byte: every other byte is
// copied as it is, a run of them at once.
constexpr Engine::TByteSet kMayBeginSpecial("'\"`-/$:");

// Splits SQL at ":NAME" outside quoted text (PostgreSQL's E'' and dollar-quoted strings
// included), quoted identifiers and comments.
TParsedSql ParseSql(const std::string& sql) {
  TParsedSql out;
  std::string part;
  part.reserve(sql.size());
  const std::size_t n = sql.size();
  for (std::size_t i = 0; i < n;) {
    const char c = sql[i];
    if (!kMayBeginSpecial(c)) {
      std::size_t j = i + 1;
      while (j < n && !kMayBeginSpecial(sql[j])) ++j;
      part.append(sql, i, j - i);
      i = j;
      continue;
    }
    // Quoted text ('...', E'...', $$...$$), quoted names and comments are copied whole.
    const std::size_t skipped = Engine::SkipQuotedOrComment(sql, i, false);
    if (skipped > i) {
      part.append(sql, i, skipped - i);
      i = skipped;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      // Both colons are taken at once. Otherwise the second one in a cast such as x::int would
      // start a parameter named int.
      part.append("::");
      i += 2;
    } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      out.Parts.push_back(std::move(part));
      part.clear();
      out.Names.push_back(sql.substr(i + 1, j - i - 1));
      i = j;
    } else {
      // A special byte that began nothing, such as a division slash or a colon before a digit, is
      // plain text.
      part += c;
      ++i;
    }
  }
  out.Parts.push_back(std::move(part));
  return out;
}

// A null parameter returns before its type is looked at. The BCD value comes from the separate
// argument, not from the Variant, and types without a case of their own are sent as text.
Engine::TBindValue BindValueOf(const TParam& p, const Bde::FMTBcd& bcd) {
  Engine::TBindValue v;
  if (p.GetIsNull()) return v;
  const Variant& value = p.GetAsVariant();
  switch (p.GetDataType()) {
    case Db::ftInteger:
    case Db::ftLargeint:
      v.Kind = Engine::TBindValue::bkInteger;
      v.Int = value.AsInt64();
      break;
    case Db::ftFloat:
      v.Kind = Engine::TBindValue::bkFloat;
      v.Float = value.AsDouble();
      break;
    case Db::ftCurrency:
      v.Kind = Engine::TBindValue::bkCurrency;
      v.Int = value.AsCurrency().Val;
      break;
    case Db::ftBCD:
      v.Kind = Engine::TBindValue::bkBcd;
      v.Bcd = bcd;
      break;
    case Db::ftBoolean:
      v.Kind = Engine::TBindValue::bkBoolean;
      v.Int = value.AsBoolean() ? 1 : 0;
      break;
    case Db::ftDate:
      v.Kind = Engine::TBindValue::bkDate;
      v.Float = value.AsDouble();
      break;
    case Db::ftDateTime:
      v.Kind = Engine::TBindValue::bkDateTime;
      v.Float = value.AsDouble();
      break;
    default:
      v.Kind = Engine::TBindValue::bkText;
      v.Text = value.AsString().str();
      break;
  }
  return v;
}

}  // namespace

VCL_IMPLEMENT_CLASS(TQuery, TDBDataSet) {
  d.ObjectProperty("SQL", &TQuery::GetSQL);
}

TQuery::TQuery(Classes::TComponent* AOwner)
    : TDBDataSet(AOwner),
      FSQL(std::make_unique<Classes::TStringList>()),
      FParams(std::make_unique<TParams>()) {
  FSQL->OnChange = [this](System::TObject*) { SQLChanged(); };
  // EngineSql reads FSqlParts[0] unconditionally, so one empty part must exist before any SQL is
  // set.
  FSqlParts.emplace_back();
}

TQuery::~TQuery() = default;

void TQuery::SetSQL(const Classes::TStrings* Value) {
  FSQL->Assign(Value);
}

// Rebuilds the parts, parameters and placeholder map together, since they index each other. Names
// match without regard to case: "a = :ID or b = :id" makes one parameter and the map 0, 0.
void TQuery::SQLChanged() {
  // A running query's rows belong to the old text.
  if (GetActive()) Close();
  TParsedSql parsed = ParseSql(FSQL->GetText().str());
  std::vector<std::unique_ptr<TParam>> params;
  FPlaceholderParams.clear();
  for (const std::string& name : parsed.Names) {
    int index = -1;
    for (std::size_t i = 0; i < params.size(); ++i)
      if (Sysutils::SameText(params[i]->GetName(), name)) index = static_cast<int>(i);
    if (index < 0) {
      // Keep the value a parameter of the same name had.
      std::unique_ptr<TParam> kept;
      for (auto& old : FParams->FItems)
        if (old && Sysutils::SameText(old->GetName(), name)) kept = std::move(old);
      // Moving a kept parameter leaves a null entry in the old list, hence the null test in the
      // search above. Parameters whose names left the text are destroyed when FItems is replaced.
      params.push_back(kept ? std::move(kept) : std::make_unique<TParam>(name));
      index = static_cast<int>(params.size()) - 1;
    }
    FPlaceholderParams.push_back(index);
  }
  FParams->FItems = std::move(params);
  FSqlParts = std::move(parsed.Parts);
}

// A repeated name gets the same placeholder number each time. The text depends on the parameters'
// declared types and bound state as well as on the SQL, so it is built anew at each call.
std::string TQuery::EngineSql(std::vector<std::size_t>* PlaceholderLengths) {
  Engine::TConnection& connection = *Connection().Connection;
  std::string sql = FSqlParts[0];
  for (std::size_t i = 0; i < FPlaceholderParams.size(); ++i) {
    const int index = FPlaceholderParams[i];
    const TParam& p = *FParams->GetItem(index);
    const std::string placeholder =
        p.GetTypeDeclared() && p.GetBound()
            ? connection.TypedPlaceholder(index + 1, BindValueOf(p, p.FBcd).Kind)
            : connection.Placeholder(index + 1);
    if (PlaceholderLengths) PlaceholderLengths->push_back(placeholder.size());
    sql += placeholder;
    sql += FSqlParts[i + 1];
  }
  return sql;
}

// Positions count from 1, and 0 means none. With "a = :ID x" sent as "a = $1 x", engine position 8
// passes 4 literal bytes and 2 placeholder bytes, then becomes 4 + 3 + 1 + 1 = 9, the x as
// written.
int TQuery::WrittenPosition(int EnginePosition) {
  if (EnginePosition <= 0) return 0;
  std::vector<std::size_t> lengths;
  EngineSql(&lengths);
  // The engine's text is the SQL as written with each :NAME replaced by its placeholder; a
  // position inside a placeholder is its ':'.
  std::size_t at = static_cast<std::size_t>(EnginePosition - 1);
  std::size_t written = 0;
  for (std::size_t i = 0; i < FSqlParts.size(); ++i) {
    if (at < FSqlParts[i].size()) return static_cast<int>(written + at + 1);
    at -= FSqlParts[i].size();
    written += FSqlParts[i].size();
    if (i >= lengths.size()) break;
    if (at < lengths[i]) return static_cast<int>(written + 1);
    at -= lengths[i];
    // The parameter may be spelled in another case than this placeholder, but its length is the
    // same.
    written += 1 + FParams->GetItem(FPlaceholderParams[i])->GetName().Length();
  }
  // Past the end of the text (a statement cut short).
  return static_cast<int>(written + 1);
}

std::unique_ptr<Engine::TCursor> TQuery::PrepareCursor() {
  std::unique_ptr<Engine::TCursor> cursor;
  try {
    cursor = Connection().Connection->Prepare(EngineSql(nullptr));
  } catch (const Db::EDatabaseError& e) {
    // The caught exception is const, so the position is corrected in a copy.
    Db::EDatabaseError written = e;
    written.ErrorPosition = WrittenPosition(e.ErrorPosition);
    Db::DatabaseError(written, this);
  }
  return cursor;
}

// Prepares the statement without binding or executing it, so asking does not run it.
bool TQuery::ReturnsRows() {
  return PrepareCursor()->ColumnCount() > 0;
}

std::unique_ptr<Engine::TCursor> TQuery::Run(bool WantRows, bool& HasRow) {
  std::unique_ptr<Engine::TCursor> cursor = PrepareCursor();
  // Repeated names share one number, so the engine's count should equal the number of distinct
  // names.
  if (cursor->ParamCount() != FParams->GetCount())
    Db::DatabaseError("The SQL has parameters other than :NAME ones", this);
  for (int i = 0; i < FParams->GetCount(); ++i) {
    const TParam& p = *FParams->GetItem(i);
    if (!p.GetBound()) Db::DatabaseError("No value for parameter '" + p.GetName() + "'", this);
    cursor->Bind(i, BindValueOf(p, p.FBcd));
  }
  // Checked before Execute, so an INSERT opened by mistake as a dataset writes nothing.
  if (WantRows && cursor->ColumnCount() == 0)
    Db::DatabaseError("The SQL statement returns no rows; run it with ExecSQL", this);
  if (WantRows && GetUniDirectional()) cursor->ReadOnceForward();
  try {
    HasRow = cursor->Execute();
  } catch (Db::EDatabaseError& e) {
    // Changes the exception in place, and the bare throw passes on that same object.
    e.ErrorPosition = WrittenPosition(e.ErrorPosition);
    throw;
  }
  return cursor;
}

std::unique_ptr<Engine::TCursor> TQuery::CreateCursor(bool& HasRow) {
  return Run(true, HasRow);
}

void TQuery::ExecSQL() {
  bool hasRow = false;
  // Rows returned, as by a RETURNING clause, are stepped through and dropped before the affected
  // count is read.
  std::unique_ptr<Engine::TCursor> cursor = Run(false, hasRow);
  while (hasRow) hasRow = cursor->Next();
  FRowsAffected = static_cast<int>(cursor->RowsAffected());
}

}  // namespace Dbtables
