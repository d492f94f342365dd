// Preparing, binding and executing PostgreSQL statements and reading their rows as text.
#include "PgCursor.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "../engine/PackedDigits.h"
#include "../engine/SqlText.h"
#include "../engine/Values.h"
#include "PgEngine.h"

namespace Db::Engine {

namespace {

using namespace PgTypes;

// Places a money value has in the session's 'C' monetary locale.
constexpr int kMoneyPlaces = 2;
// Significant digits a double holds exactly, for money read into a float field.
constexpr int kDoubleDigits = 15;

// Rows a FETCH of a batched read asks for: enough that the round trips cost little, few enough
// that a batch's memory does not count.
constexpr int kBatchRows = 4000;

// The most of a statement's text a FETCH carries (the server shows no more of a running one).
constexpr std::size_t kShownBytes = 1000;

// Sql's first kShownBytes (whole characters of Encoding) as a comment: what the server shows
// of a FETCH (pg_stat_activity, its log) tells which statement runs.
std::string ShownAsComment(const std::string& Sql, int Encoding) {
  std::string out = " /* ";
  for (std::size_t i = 0; i < Sql.size();) {
    const std::size_t n = static_cast<std::size_t>(std::max(1, PQmblen(Sql.c_str() + i, Encoding)));
    if (i + n > kShownBytes || i + n > Sql.size()) break;
    // No comment may open or close inside it.
    const char next = i + 1 < Sql.size() ? Sql[i + 1] : 0;
    out.append(Sql, i, n);
    if ((Sql[i] == '/' && next == '*') || (Sql[i] == '*' && next == '/')) out += ' ';
    i += n;
  }
  return out + " */";
}

// Skipped ahead of a statement: separators and the brackets of a bracketed query.
constexpr std::string_view kBetweenStatements = ";(";

// Whether Sql holds text after a ';' outside quotes and comments: a second statement, which the
// server refuses to prepare. Only used to explain that refusal.
bool HoldsSeveralStatements(const std::string& Sql) noexcept {
  const std::size_t n = Sql.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t skipped = SkipQuotedOrComment(Sql, i, true);
    if (skipped > i) {
      i = skipped;
    } else if (Sql[i] == ';') {
      return *SkipBlanksAndComments(Sql.c_str() + i, kBetweenStatements) != 0;
    } else {
      ++i;
    }
  }
  return false;
}

bool StartsWithWord(const char* p, const char* word) noexcept {
  std::size_t i = 0;
  for (; word[i]; ++i) {
    char c = p[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  const char next = p[i];
  return !((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
           (next >= '0' && next <= '9') || next == '_');
}

bool IsIntegerType(Oid Type) noexcept {
  return Type == kInt2 || Type == kInt4 || Type == kInt8;
}

// Whether a BCD or currency value is a whole number.
bool IntegralValue(const TBindValue& Value) noexcept {
  return Value.Kind == TBindValue::bkCurrency ? Value.Int % 10000 == 0
                                              : Bde::FMTBCDIsIntegral(Value.Bcd);
}

bool IsNumericType(Oid Type) noexcept {
  return Type == kInt2 || Type == kInt4 || Type == kInt8 || Type == kNumeric || Type == kFloat4 ||
         Type == kFloat8;
}

// The shortest text that reads back as the same double.
std::string FloatText(double Value) {
  if (std::isnan(Value)) return "NaN";
  if (std::isinf(Value)) return Value > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// Non-zero digits written after the point, the last of them counting.
int PlacesUsed(std::string_view Text) noexcept {
  const std::size_t point = Text.find('.');
  if (point == std::string_view::npos) return 0;
  std::size_t end = point + 1;
  while (end < Text.size() && Text[end] >= '0' && Text[end] <= '9') ++end;
  int places = static_cast<int>(end - point - 1);
  while (places > 0 && Text[point + static_cast<std::size_t>(places)] == '0') --places;
  return places;
}

// "-$1,234.56" (money in the 'C' monetary locale) as "-1234.56"; false for any other text.
bool MoneyText(std::string_view Text, std::string& Plain, int& Significant) {
  Plain.clear();
  Significant = 0;
  std::size_t i = 0;
  if (i < Text.size() && Text[i] == '-') {
    Plain += '-';
    ++i;
  }
  if (i >= Text.size() || Text[i] != '$') return false;
  ++i;
  int group = 0;
  bool first = true, leading = true;
  for (; i < Text.size() && Text[i] != '.'; ++i) {
    const char c = Text[i];
    if (c == ',') {
      if (group == 0 || (!first && group != 3)) return false;
      first = false;
      group = 0;
      continue;
    }
    if (c < '0' || c > '9' || ++group > 3) return false;
    if (c != '0') leading = false;
    if (!leading) ++Significant;
    Plain += c;
  }
  if (group == 0 || (!first && group != 3)) return false;
  if (i < Text.size()) {
    Plain += '.';
    const std::size_t start = ++i;
    for (; i < Text.size(); ++i) {
      if (Text[i] < '0' || Text[i] > '9') return false;
      Plain += Text[i];
    }
    if (i == start) return false;
    Significant += static_cast<int>(i - start);  // places count once digits lead
  }
  return true;
}

// "2024-02-29 19:15:30.5+05:30" as "2024-02-29 19:15:30.5": the offset after the time of a
// timestamptz or timetz cut off; any other text as it is.
std::string_view WithoutOffset(std::string_view Text) noexcept {
  const std::size_t colon = Text.find(':');
  if (colon == std::string_view::npos) return Text;
  const std::size_t sign = Text.find_first_of("+-", colon);
  return sign == std::string_view::npos ? Text : Text.substr(0, sign);
}

bool HexDigit(char c, int& v) noexcept {
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else
    return false;
  return true;
}

bool ByteaText(std::string_view Text, std::string& Bytes) {
  Bytes.clear();
  if (Text.size() >= 2 && Text[0] == '\\' && Text[1] == 'x') {
    if (Text.size() % 2 != 0) return false;
    Bytes.reserve((Text.size() - 2) / 2);
    for (std::size_t i = 2; i < Text.size(); i += 2) {
      int hi, lo;
      if (!HexDigit(Text[i], hi) || !HexDigit(Text[i + 1], lo)) return false;
      Bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
  }
  // The older escape format (bytea_output = escape).
  const std::string terminated(Text);
  std::size_t n = 0;
  const TPgMemory<unsigned char> raw{
      PQunescapeBytea(reinterpret_cast<const unsigned char*>(terminated.c_str()), &n)};
  if (!raw) return false;
  Bytes.assign(reinterpret_cast<const char*>(raw.get()), n);
  return true;
}

// Rows an INSERT, UPDATE, DELETE or MERGE wrote; 0 for other statements (a SELECT's count is
// no change).
std::int64_t CommandRows(const PGresult* Result) noexcept {
  PGresult* r = const_cast<PGresult*>(Result);
  const char* tag = PQcmdStatus(r);
  bool writes = false;
  for (const char* verb : {"INSERT ", "UPDATE ", "DELETE ", "MERGE "})
    writes = writes || std::strncmp(tag, verb, std::strlen(verb)) == 0;
  const char* n = PQcmdTuples(r);
  return writes && n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

// The record TextToFMTBCD makes of the text NumericTenThousandths read: its digits from the
// first of the whole part (none for a lone 0) through the places written, at least one.
bool TenThousandthsToFMTBCD(const TDeferredBcd& Value, Bde::FMTBcd& Bcd) noexcept {
  static constexpr std::uint64_t kDropped[5] = {10000, 1000, 100, 10, 1};
  const bool negative = Value.Raw < 0;
  const std::uint64_t raw =
      negative ? 0 - static_cast<std::uint64_t>(Value.Raw) : static_cast<std::uint64_t>(Value.Raw);
  const int places = Value.Form;
  // The digits written, below 10^15: the whole part's are those above the places.
  const std::uint64_t packed = PackedDigits(raw / kDropped[places]);
  const int used = packed ? 16 - __builtin_clzll(packed) / 4 : 0;
  int precision = used > places ? used : places;
  if (precision == 0) precision = 1;  // a lone zero digit
  Bde::FMTBcd out;
  std::memset(&out, 0, sizeof out);
  out.iPrecision = static_cast<std::uint8_t>(precision);
  out.iSignSpecialPlaces = static_cast<std::uint8_t>(places | (negative ? Bde::FMTBcdNegative : 0));
  StoreBig64(out.iFraction, packed << (4 * (16 - precision)));
  Bcd = out;
  return true;
}

// A numeric's text as the server writes it ("-123.4500") that is a whole number of
// ten-thousandths below 10^15, kept with the places it was written with; false for any other
// text (more places, an exponent, NaN, a leading zero or '+', a negative zero), which reads as
// usual. The record made from it again is the one the text itself makes.
bool NumericTenThousandths(std::string_view Text, TDeferredBcd& Value) noexcept {
  const char* p = Text.data();
  const char* const end = p + Text.size();
  const bool negative = p < end && *p == '-';
  p += negative;
  const char* const first = p;
  // One pass over the digits, the point skipped where it stands (a text too long wraps the
  // unsigned sum, and is refused below for its length).
  std::uint64_t digits = 0;
  const char* point = nullptr;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit < 10) {
      digits = digits * 10 + digit;
    } else if (*p == '.' && !point && p - first <= 11) {
      point = p;
    } else {
      return false;  // a second point, one after 11 whole digits, any other character
    }
  }
  const std::ptrdiff_t whole = (point ? point : end) - first;
  const std::ptrdiff_t places = point ? end - point - 1 : 0;
  if (whole == 0 || whole > 11 || (whole > 1 && *first == '0') || (point && places == 0) ||
      places > 4)
    return false;
  static constexpr std::uint64_t kScale[5] = {10000, 1000, 100, 10, 1};
  const std::uint64_t raw = digits * kScale[places];
  if (negative && raw == 0) return false;
  Value.Raw = negative ? -static_cast<std::int64_t>(raw) : static_cast<std::int64_t>(raw);
  Value.Make = TenThousandthsToFMTBCD;
  Value.Form = static_cast<std::uint8_t>(places);
  return true;
}

}  // namespace

TPgCursor::TPgCursor(std::shared_ptr<TPgConnection> Connection, std::string Sql)
    : FConnection(std::move(Connection)), FSql(std::move(Sql)) {
  const char* start = SkipBlanksAndComments(FSql.c_str(), kBetweenStatements);
  if (!*start) DatabaseError("The SQL statement is empty");
  FOnlyReads = StartsWithWord(start, "SELECT") || StartsWithWord(start, "VALUES") ||
               StartsWithWord(start, "TABLE") || StartsWithWord(start, "SHOW");
  FBatchable = FOnlyReads && !StartsWithWord(start, "SHOW");
  FServerSql = FConnection->ToServer(FSql, "The SQL statement");
  DescribeStatement();
}

TPgCursor::~TPgCursor() {
  Abandon();
  ClearRows();
}

void TPgCursor::DescribeStatement() {
  PGconn* conn = FConnection->Handle();
  TPgResult description = FConnection->DescribeStatement(FServerSql, FDeclaredTypes);
  const ExecStatusType status = PQresultStatus(description.get());
  if (status != PGRES_COMMAND_OK && HoldsSeveralStatements(FSql)) {
    const std::string reason =
        PgErrorText(conn, description.get(), FConnection->Secrets(), FConnection->Utf8());
    const std::string state = PgSqlState(description.get());
    PgError("Only one SQL statement can be run at a time (" +
                AnsiString(ShortenQuotedText(reason)) + ")",
            state);
  }
  description = FConnection->Check(std::move(description));
  const PGresult* d = description.get();
  FParamTypes.assign(static_cast<std::size_t>(PQnparams(d)), InvalidOid);
  for (int i = 0; i < PQnparams(d); ++i)
    FParamTypes[static_cast<std::size_t>(i)] = PQparamtype(d, i);
  FParams.assign(FParamTypes.size(), TParam());
  FColumns.clear();
  std::vector<Oid> tables;
  ReadColumns(d, tables);
  FConnection->LoadRequired(tables);
  for (TColumn& col : FColumns)
    col.Desc.Required = FConnection->IsRequired(col.Table, col.TableColumn);
}

bool TPgCursor::SameColumns(const PGresult* Result) const noexcept {
  if (PQnfields(Result) != static_cast<int>(FColumns.size())) return false;
  for (int c = 0; c < PQnfields(Result); ++c) {
    const TColumn& col = FColumns[static_cast<std::size_t>(c)];
    if (PQftype(Result, c) != col.Type || PQfmod(Result, c) != col.TypeMod) return false;
  }
  return true;
}

void TPgCursor::ReadColumns(const PGresult* d, std::vector<Oid>& tables) {
  for (int c = 0; c < PQnfields(d); ++c) {
    TColumn col;
    col.Type = PQftype(d, c);
    col.TypeMod = PQfmod(d, c);
    col.Table = PQftable(d, c);
    col.TableColumn = PQftablecol(d, c);
    col.Desc = MapPgType(col.Type, col.TypeMod);
    // A name with a character the code page lacks reads with '?'; a table with such a column
    // is not edited (DescribeTable refuses it), so the name never picks a column to write.
    col.Desc.Name = FConnection->Utf8() ? Utf8ToAnsi(PQfname(d, c)) : std::string(PQfname(d, c));
    // Types whose '=' is exact compare with it (text under a byte-wise collation); every other
    // type by its text, where '=' may take 1.0 for 1.00, -0 for 0, '24:00:00' for '1 day' or
    // 'A' for 'a' (citext, an enum's order, a nondeterministic collation, JSON, arrays).
    switch (col.Type) {
      case kBool:
      case kInt8:
      case kInt2:
      case kInt4:
      case kOid:
      case kDate:
      case kUuid:
      case kChar:  // "char", one byte without a collation
        col.Compare = cfEquals;
        break;
      case kText:
      case kName:
      case kBpchar:
      case kVarchar:
        col.Compare = cfCollated;
        break;
      default:
        col.Compare = cfText;
        break;
    }
    col.Kind = col.Type == kMoney              ? ckMoney
               : col.Type == kBytea            ? ckBytea
               : col.Desc.ZonedAs != ftUnknown ? ckZoned
                                               : ckPlain;
    if (col.Table != InvalidOid) tables.push_back(col.Table);
    FColumns.push_back(std::move(col));
  }
}

void TPgCursor::Retype(int Index, Oid Type) {
  FDeclaredTypes.resize(FParamTypes.size(), InvalidOid);
  FDeclaredTypes[static_cast<std::size_t>(Index)] = Type;
  std::vector<TParam> bound = std::move(FParams);
  Abandon();
  FConnection->Claim(this);
  DescribeStatement();
  FParams = std::move(bound);
}

void TPgCursor::Bind(int Index, const TBindValue& Value) {
  if (Index < 0 || Index >= ParamCount())
    DatabaseError("Parameter " + AnsiString(std::to_string(Index + 1)) + " is out of range");
  // The server takes a parameter for an integer from where it stands (":X + 1"); a decimal
  // that is no integer goes as the numeric it is.
  if ((Value.Kind == TBindValue::bkBcd || Value.Kind == TBindValue::bkCurrency) &&
      IsIntegerType(FParamTypes[static_cast<std::size_t>(Index)]) && !IntegralValue(Value))
    Retype(Index, kNumeric);
  TParam& p = FParams[static_cast<std::size_t>(Index)];
  p.Null = Value.Kind == TBindValue::bkNull;
  p.Binary = false;
  p.Value.clear();
  if (p.Null) return;
  p.Value = ParamText(Index, Value);
  const Oid type = FParamTypes[static_cast<std::size_t>(Index)];
  // Bytes go as they are; text formats of bytea would need escaping.
  p.Binary =
      Value.Kind == TBindValue::bkBlob || (Value.Kind == TBindValue::bkText && type == kBytea);
  if (!p.Binary && p.Value.find('\0') != std::string::npos)
    DatabaseError("Parameter " + AnsiString(std::to_string(Index + 1)) +
                  ": text with a NUL character cannot be sent to PostgreSQL");
  if (type == kMoney && !p.Binary && PlacesUsed(p.Value) > kMoneyPlaces)
    DatabaseError("The value " + AnsiString(p.Value) + " has more places than a money column " +
                  "holds (2); it was not written");
  if (!p.Binary && Value.Kind == TBindValue::bkText)
    p.Value = FConnection->ToServer(p.Value, ("Parameter " + std::to_string(Index + 1)).c_str());
}

std::string TPgCursor::ParamText(int Index, const TBindValue& Value) const {
  const Oid type = FParamTypes[static_cast<std::size_t>(Index)];
  switch (Value.Kind) {
    case TBindValue::bkBoolean:
      if (IsNumericType(type)) return Value.Int ? "1" : "0";
      return Value.Int ? "true" : "false";
    case TBindValue::bkFloat: {
      std::string text = FloatText(Value.Float);
      if (text.empty()) DatabaseError("The floating-point value cannot be written");
      return text;
    }
    case TBindValue::bkText:
    case TBindValue::bkBlob:
      return Value.Text;
    case TBindValue::bkBcd:
    case TBindValue::bkCurrency: {
      std::string text = BindValueText(Value);
      // A whole number for an integer parameter, which takes no places ("2.00").
      if (IsIntegerType(type) && IntegralValue(Value))
        text.erase(std::min(text.find('.'), text.size()));
      return text;
    }
    default:
      return BindValueText(Value);
  }
}

bool TPgCursor::Execute() {
  CheckNotCancelled();
  Abandon();
  ClearRows();
  FConnection->Claim(this);
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const TParam& p : FParams) {
    values.push_back(p.Null ? nullptr : p.Value.c_str());
    lengths.push_back(static_cast<int>(p.Value.size()));
    formats.push_back(p.Binary ? 1 : 0);
  }
  TPgConnection::TParams params;
  params.Count = static_cast<int>(FParams.size());
  params.Types = FParamTypes.data();
  params.Values = values.data();
  params.Lengths = lengths.data();
  params.Formats = formats.data();
  PGconn* conn = FConnection->Handle();
  FRowsAffected = 0;
  if (FColumns.empty()) {
    const TPgResult r = FConnection->Check(FConnection->Run(FServerSql, params, !FOnlyReads));
    FConnection->Completed(r.get());
    FRowsAffected = CommandRows(r.get());
    return false;
  }
  const PGTransactionStatusType status = PQtransactionStatus(conn);
  if (FReadOnce && FBatchable && (status == PQTRANS_IDLE || status == PQTRANS_INTRANS)) {
    const int batched = ExecuteBatched(params);
    if (batched >= 0) return batched > 0;
  }
  // Cancelling a statement nobody reads on is safe only for reads outside a transaction.
  FCancellable = FOnlyReads && PQtransactionStatus(conn) == PQTRANS_IDLE;
  FConnection->Send(FServerSql, params, !FOnlyReads);
  FStreaming = true;
  FColumnsChecked = false;
  FConnection->StreamingStarted(this);
  PQsetSingleRowMode(conn);  // when refused, the rows come in one result, read the same way
  return FetchRow();
}

std::vector<TPgResult> TPgCursor::RunPipelined(const std::vector<const std::string*>& Statements,
                                               int ParamsAt, const TPgConnection::TParams& Params) {
  auto take = [this] {
    TPgResult r = FConnection->NextResult();
    FConnection->DiscardResults();
    return r;
  };
  if (FConnection->SendPipelined(Statements, ParamsAt, Params, FOwnTransaction)) {
    TPgResult settings = take();
    if (PQresultStatus(settings.get()) != PGRES_TUPLES_OK) {
      FConnection->EndStatement();
      FConnection->Check(std::move(settings));
    }
  }
  std::vector<TPgResult> results;
  for (std::size_t i = 0; i < Statements.size(); ++i) results.push_back(take());
  FConnection->EndStatement();
  return results;
}

TPgResult TPgCursor::ReceivePending() noexcept {
  if (!FPending) return nullptr;
  FPending = false;
  TPgResult settings;
  if (FPendingSettings) {
    settings = FConnection->NextResult();
    FConnection->DiscardResults();
  }
  TPgResult r = FConnection->NextResult();
  FConnection->DiscardResults();
  FConnection->EndStatement();
  if (settings && PQresultStatus(settings.get()) != PGRES_TUPLES_OK) return settings;
  return r;
}

int TPgCursor::ExecuteBatched(const TPgConnection::TParams& Params) {
  static std::atomic<std::uint64_t> reads{0};
  const std::string number = std::to_string(++reads);
  FOwnTransaction = PQtransactionStatus(FConnection->Handle()) == PQTRANS_IDLE;
  FCursorName = "voskel_read_" + number;
  const std::string savepoint = "voskel_declare_" + number;
  const std::string declare = "DECLARE " + FCursorName + " NO SCROLL CURSOR FOR " + FServerSql;
  FFetchSql = "FETCH FORWARD " + std::to_string(kBatchRows) + " FROM " + FCursorName +
              ShownAsComment(FServerSql, PQclientEncoding(FConnection->Handle()));
  const std::string begin = FOwnTransaction ? "BEGIN" : "SAVEPOINT " + savepoint;
  const std::string release = "RELEASE SAVEPOINT " + savepoint;
  std::vector<const std::string*> statements{&begin, &declare};
  if (!FOwnTransaction) statements.push_back(&release);
  statements.push_back(&FFetchSql);
  std::vector<TPgResult> r = RunPipelined(statements, 1, Params);
  const bool declared = PQresultStatus(r[0].get()) == PGRES_COMMAND_OK &&
                        PQresultStatus(r[1].get()) == PGRES_COMMAND_OK;
  PGconn* conn = FConnection->Handle();
  if (!declared) {
    // The DECLARE ran nothing (a SELECT INTO, a statement no cursor serves): undone, the
    // statement runs as it is.
    if (PQstatus(conn) != CONNECTION_OK)
      FConnection->Check(std::move(PQresultStatus(r[0].get()) != PGRES_COMMAND_OK ? r[0] : r[1]));
    const std::string back = "ROLLBACK TO SAVEPOINT " + savepoint;
    if (FOwnTransaction) {
      const std::string rollback = "ROLLBACK";
      if (PQtransactionStatus(conn) != PQTRANS_IDLE) RunPipelined({&rollback});
    } else {
      RunPipelined({&back, &release});
    }
    CheckNotCancelled();
    return -1;
  }
  FBatched = true;
  FStreaming = true;
  FColumnsChecked = false;
  FConnection->StreamingStarted(this);
  return TakeBatch(std::move(r.back())) ? 1 : 0;
}

bool TPgCursor::TakeBatch(TPgResult Fetched) {
  if (PQresultStatus(Fetched.get()) != PGRES_TUPLES_OK) {
    // The statement's own error, as it is read without a cursor; its transaction is over.
    EndBatchedFailed();
    if (!Fetched) FConnection->Fail();
    FConnection->Check(std::move(Fetched));
  }
  if (!FColumnsChecked) {
    if (!SameColumns(Fetched.get())) {
      Abandon();
      DatabaseError("The statement's columns changed on the server; open it again");
    }
    FColumnsChecked = true;
  }
  const int rows = PQntuples(Fetched.get());
  if (rows < kBatchRows) {
    CloseBatched(true);
  } else {
    // The next batch is on its way while this one is read.
    try {
      FPendingSettings = FConnection->SendPipelined({&FFetchSql}, -1, {}, FOwnTransaction);
      FPending = true;
    } catch (...) {
      EndBatchedFailed();
      throw;
    }
  }
  if (rows == 0) return false;
  FRow = std::move(Fetched);
  FRowIndex = 0;
  FRowCount = rows;
  return true;
}

void TPgCursor::CloseBatched(bool Commit) {
  ReceivePending();
  FStreaming = false;
  FBatched = false;
  FConnection->StreamingEnded(this);
  const std::string close = "CLOSE " + FCursorName;
  const std::string end = Commit ? "COMMIT" : "ROLLBACK";
  // In the caller's transaction a statement left early still runs to its end, as it would
  // streaming: the rows of a FOR UPDATE are all locked, and all that it does is done.
  const std::string rest = "MOVE FORWARD ALL IN " + FCursorName;
  std::vector<const std::string*> statements{&close};
  if (FOwnTransaction)
    statements = {&end};  // which closes the cursor
  else if (!Commit)
    statements = {&rest, &close};
  std::vector<TPgResult> r = RunPipelined(statements);
  // A function the query called may have written: its COMMIT is the statement's end.
  for (TPgResult& result : r) FConnection->Check(std::move(result));
}

void TPgCursor::EndBatchedFailed() noexcept {
  ReceivePending();
  FStreaming = false;
  FBatched = false;
  FConnection->StreamingEnded(this);
  PGconn* conn = FConnection->Handle();
  if (!FOwnTransaction || PQstatus(conn) != CONNECTION_OK ||
      PQtransactionStatus(conn) == PQTRANS_IDLE)
    return;
  try {
    const std::string rollback = "ROLLBACK";
    RunPipelined({&rollback});
  } catch (...) {
    // A session lost meanwhile ended the transaction with it.
  }
}

bool TPgCursor::Next() {
  return FetchRow();
}

bool TPgCursor::FetchRow() {
  if (FRow) {
    if (++FRowIndex < FRowCount) return true;
    FRow.reset();
  }
  FRowIndex = 0;
  FRowStored = false;
  if (!FReceived.empty()) {
    FStored = std::move(FReceived.front());
    FReceived.pop_front();
    FRowStored = true;
    return true;
  }
  if (!FReceivedError.empty()) {
    const std::string error = std::move(FReceivedError);
    const std::string state = std::move(FReceivedState);
    FReceivedError.clear();
    FReceivedState.clear();
    PgError(AnsiString(error), state);
  }
  if (!FStreaming) return false;
  if (FBatched) {
    return TakeBatch(ReceivePending());
  }
  TPgResult r = FConnection->NextResult();
  const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  // Each run parses the statement again, maybe in another session: its rows must still be
  // the ones described.
  if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && !FColumnsChecked) {
    if (!SameColumns(r.get())) {
      Abandon();
      DatabaseError("The statement's columns changed on the server; open it again");
    }
    FColumnsChecked = true;
  }
  if (status == PGRES_SINGLE_TUPLE) {
    FRow = std::move(r);
    FRowCount = 1;
    return true;
  }
  Finish();
  if (status == PGRES_TUPLES_OK) {
    FConnection->Completed(r.get());
    FRowsAffected = CommandRows(r.get());
    const int rows = PQntuples(r.get());
    if (rows == 0) return false;
    FRow = std::move(r);
    FRowCount = rows;
    return true;
  }
  if (!r) FConnection->Fail();
  FConnection->Check(std::move(r));
  return false;
}

void TPgCursor::Finish() noexcept {
  if (!FStreaming) return;
  FConnection->DiscardResults();
  FConnection->EndStatement();
  FStreaming = false;
  FConnection->StreamingEnded(this);
}

void TPgCursor::Store(const PGresult* Result) {
  PGresult* r = const_cast<PGresult*>(Result);
  const int columns = PQnfields(r);
  for (int row = 0; row < PQntuples(r); ++row) {
    TStoredRow stored;
    stored.Ends.reserve(static_cast<std::size_t>(columns));
    stored.Null.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      const bool null = PQgetisnull(r, row, c);
      if (!null)
        stored.Text.append(PQgetvalue(r, row, c), static_cast<std::size_t>(PQgetlength(r, row, c)));
      if (stored.Text.size() > UINT32_MAX) throw std::length_error("row too long");
      stored.Ends.push_back(static_cast<std::uint32_t>(stored.Text.size()));
      stored.Null.push_back(null);
    }
    FReceived.push_back(std::move(stored));
  }
}

void TPgCursor::Drain() noexcept {
  PGconn* conn = FConnection->Handle();
  if (FBatched) {
    try {
      const std::string all = "FETCH ALL FROM " + FCursorName;
      TPgResult r = ReceivePending();
      if (!r || PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
        if (r) Store(r.get());
        r = std::move(RunPipelined({&all})[0]);
      }
      if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
        Store(r.get());
        CloseBatched(true);
      } else {
        FReceivedError = PgErrorText(conn, r.get(), FConnection->Secrets(), FConnection->Utf8());
        FReceivedState = PgSqlState(r.get());
        EndBatchedFailed();
      }
    } catch (const EDatabaseError& e) {
      FReceived.clear();
      FReceivedError = e.Message.str();
      FReceivedState = e.SqlState.str();
      EndBatchedFailed();
    } catch (...) {
      FReceived.clear();
      FReceivedError = "Out of memory keeping the rows of a PostgreSQL statement";
      FReceivedState.clear();
      EndBatchedFailed();
    }
    return;
  }
  while (FStreaming) {
    const TPgResult owned = FConnection->NextResult();
    const PGresult* r = owned.get();
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    try {
      if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && !FColumnsChecked) {
        if (!SameColumns(r)) {
          Abandon();
          FReceivedError = "The statement's columns changed on the server; open it again";
          FReceivedState.clear();
          break;
        }
        FColumnsChecked = true;
      }
      if (status == PGRES_SINGLE_TUPLE) {
        Store(r);
      } else {
        Finish();
        if (status == PGRES_TUPLES_OK) {
          FRowsAffected = CommandRows(r);
          Store(r);
        } else {
          FReceivedError = PgErrorText(conn, r, FConnection->Secrets(), FConnection->Utf8());
          FReceivedState = PgSqlState(r);
        }
      }
    } catch (...) {
      // Out of memory (or a row beyond 4 GiB): the rows cannot be kept, which their reader
      // learns.
      Abandon();
      FReceived.clear();
      FReceivedError = "Out of memory keeping the rows of a PostgreSQL statement";
      FReceivedState.clear();
    }
  }
}

void TPgCursor::Abandon() noexcept {
  if (!FStreaming) return;
  if (FBatched) {
    // The rest is not read: a read left before its end changes nothing.
    try {
      CloseBatched(false);
    } catch (...) {
      EndBatchedFailed();
    }
    return;
  }
  PGconn* conn = FConnection->Handle();
  // What has arrived is read first: a statement whose last row is in (a short result) is done,
  // and a cancel would cost a connection of its own.
  bool done = false;
  if (FCancellable && PQconsumeInput(conn))
    while (!done && !PQisBusy(conn)) done = TPgResult{PQgetResult(conn)} == nullptr;
  if (FCancellable && !done) {
    if (PGcancel* cancel = PQgetCancel(conn)) {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }
  }
  FConnection->DiscardResults();
  FConnection->EndStatement();
  FStreaming = false;
  FConnection->StreamingEnded(this);
}

void TPgCursor::ClearRows() noexcept {
  FRow.reset();
  FRowIndex = 0;
  FRowStored = false;
  FReceived.clear();
  FReceivedError.clear();
  FReceivedState.clear();
}

TColumnDesc TPgCursor::Describe(int Column) const {
  if (Column < 0 || Column >= ColumnCount())
    DatabaseError("Column " + AnsiString(std::to_string(Column)) + " is out of range");
  return FColumns[static_cast<std::size_t>(Column)].Desc;
}

bool TPgCursor::CurrentText(int Column, std::string_view& Text) const {
  if (FRow) {
    // A null value has length 0, so only an empty value needs asking whether it is null.
    const PGresult* row = FRow.get();
    const int length = PQgetlength(row, FRowIndex, Column);
    if (length <= 0 && PQgetisnull(row, FRowIndex, Column)) return false;
    Text = std::string_view(PQgetvalue(row, FRowIndex, Column),
                            static_cast<std::size_t>(length > 0 ? length : 0));
    return true;
  }
  const std::size_t c = static_cast<std::size_t>(Column);
  if (FStored.Null[c]) return false;
  const std::uint32_t start = c == 0 ? 0 : FStored.Ends[c - 1];
  Text = std::string_view(FStored.Text).substr(start, FStored.Ends[c] - start);
  return true;
}

void TPgCursor::Read(int Column, const TSlot& Slot, TRecordBuffer& Record) const {
  if ((!FRow && !FRowStored) || Column < 0 || Column >= ColumnCount())
    ColumnError(Slot, "there is no current row to read");
  std::string_view text;
  if (!CurrentText(Column, text)) return SetSlotNull(Slot, Record);
  // The common case first: NUMERIC text into a BCD slot, written in place (a failure leaves it
  // untouched and is worded below). A copy through a local would read back stores of other
  // widths, which the processor cannot forward.
  const TKind kind = FColumns[static_cast<std::size_t>(Column)].Kind;
  if (kind == ckPlain && Slot.DataType == ftBCD &&
      Bde::TextToFMTBCD(text, *reinterpret_cast<Bde::FMTBcd*>(SlotBytes(Slot, Record)))) {
    Record.Data[Slot.Offset] = 1;
    return;
  }
  ReadText(kind, text, Slot, Record);
}

void TPgCursor::ReadForward(int Column, const TSlot& Slot, TRecordBuffer& Record) const {
  // A numeric of up to four places is kept as its ten-thousandths: a field reading it as
  // Currency needs neither its record nor the record's conversion.
  std::string_view text;
  TDeferredBcd value;
  if (Slot.DataType == ftBCD && (FRow || FRowStored) && Column >= 0 && Column < ColumnCount() &&
      FColumns[static_cast<std::size_t>(Column)].Kind == ckPlain && CurrentText(Column, text) &&
      NumericTenThousandths(text, value))
    return PutDeferredBcd(Slot, Record, value);
  Read(Column, Slot, Record);
}

void TPgCursor::ReadText(TKind Kind, std::string_view Text, const TSlot& Slot,
                         TRecordBuffer& Record) const {
  switch (Kind) {
    case ckMoney: {
      std::string plain;
      int significant = 0;
      if (!MoneyText(Text, plain, significant))
        ColumnError(Slot, "'" + std::string(Text) + "' is not a money value in the 'C' locale");
      if (Slot.DataType == ftFloat && significant > kDoubleDigits)
        ColumnError(Slot, "the value " + plain + " has more digits than a " +
                              FieldTypeName(Slot.DataType).str() + " field holds exactly");
      return StoreText(Slot, Record, plain);
    }
    case ckBytea: {
      if (Slot.StringIndex < 0) ColumnError(Slot, "holds binary data");
      std::string& bytes = SlotString(Slot, Record);
      if (!ByteaText(Text, bytes)) ColumnError(Slot, "holds malformed binary data");
      Record.Data[Slot.Offset] = 1;
      return;
    }
    case ckZoned:
      // A date-time or time field takes the time as the server wrote it, without the offset.
      if (Slot.DataType == ftDateTime || Slot.DataType == ftTime)
        return StoreText(Slot, Record, WithoutOffset(Text));
      break;
    case ckPlain:
      // Text arrives in UTF-8 when the session speaks it; what is not ASCII is put in the
      // framework's code page before it is stored or quoted in a message, '?' standing for a
      // character the code page lacks.
      if (!IsAsciiText(Text) && FConnection->Utf8()) return StoreUtf8Text(Slot, Record, Text);
      break;
  }
  StoreText(Slot, Record, Text);
}

void TPgCursor::ReadOriginals(std::string& Row) const {
  if (!FRow && !FRowStored) DatabaseError("There is no current row to read");
  for (int c = 0; c < ColumnCount(); ++c) {
    std::string_view text;
    if (!CurrentText(c, text))
      AppendOriginalNull(Row);
    else  // in the session's encoding, as it is sent back
      AppendOriginalText(Row, text, FColumns[static_cast<std::size_t>(c)].Compare);
  }
}

std::int64_t TPgCursor::RowsAffected() const {
  // The count arrives after the last row.
  if (FStreaming) const_cast<TPgCursor*>(this)->Drain();
  return FRowsAffected;
}

}  // namespace Db::Engine
