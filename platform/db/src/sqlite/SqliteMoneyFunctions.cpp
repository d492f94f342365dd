// money_add(a, b [, places]) and its kin. An argument is read as sum() reads it and must then be
// a money value: at most four places and within the Currency range (money_round() takes any
// exact number as its first). The result has the places given, or the most of the two values'
// places; a product or quotient is first cut toward zero at ten-thousandths, and the result is
// rounded half away from zero at its places, as money arithmetic on Currency values rounds.
#include "SqliteMoneyFunctions.h"

#include <sqlite3.h>

#include <cstdint>

#include "SqliteExact.h"
#include "vcl/Money.h"

namespace Db::Engine {

using System::Int128;

namespace {

constexpr int kMoneyPlaces = 4;
constexpr std::int64_t kUnit = 10000;

struct TMoney {
  std::int64_t Raw = 0;  // ten-thousandths
  int Places = 0;
  bool Integer = false;
};

bool InRawRange(Int128 V) noexcept {
  return V >= INT64_MIN && V <= INT64_MAX;
}

TExactRead ReadMoney(sqlite3_context* Context, const char* Function, sqlite3_value* Value,
                     TMoney& Money) {
  TExactNumber n;
  const TExactRead read = ReadExact(Context, Value, Function, n);
  if (read != TExactRead::Number) return read;
  const std::string text = ExactText(n.Coefficient, n.Places);
  if (n.Places > kMoneyPlaces) {
    ExactError(Context, Function,
               text + " has more than 4 places, more than money holds (money_round() it first)");
    return TExactRead::Failed;
  }
  Int128 raw = n.Coefficient;
  if (!ScaleWide(raw, kMoneyPlaces - n.Places) || !InRawRange(raw)) {
    ExactError(Context, Function, text + " is beyond the Currency range");
    return TExactRead::Failed;
  }
  Money.Raw = static_cast<std::int64_t>(raw);
  Money.Places = n.Places;
  Money.Integer = n.Integer;
  return TExactRead::Number;
}

TExactRead ReadPlaces(sqlite3_context* Context, const char* Function, sqlite3_value* Value,
                      int& Places) {
  const int type = sqlite3_value_numeric_type(Value);
  if (type == SQLITE_NULL) return TExactRead::Null;
  const std::int64_t p = sqlite3_value_int64(Value);
  if (type != SQLITE_INTEGER || p < 0 || p > kMoneyPlaces) {
    ExactError(Context, Function, "the places must be an integer from 0 to 4");
    return TExactRead::Failed;
  }
  Places = static_cast<int>(p);
  return TExactRead::Number;
}

// Raw (ten-thousandths, perhaps beyond 64 bits) rounded at Places as the result: an INTEGER
// when every value was one and no places are kept.
void Result(sqlite3_context* Context, const char* Function, Int128 Raw, int Places, bool Integer) {
  std::int64_t rounded;
  if (!System::Money::TryRoundWide(static_cast<unsigned>(kMoneyPlaces - Places), Raw, rounded))
    return ExactError(Context, Function, "the result is beyond the Currency range");
  TExactNumber n;
  n.Coefficient = rounded;
  n.Places = kMoneyPlaces;
  if (Integer && Places == 0) {
    n.Coefficient = rounded / kUnit;
    n.Places = 0;
    n.Integer = true;
  }
  ResultExact(Context, Function, n);
}

enum class TOperation { Add, Subtract, Multiply, Divide };

constexpr const char* Name(TOperation Operation) noexcept {
  switch (Operation) {
    case TOperation::Add:
      return "money_add";
    case TOperation::Subtract:
      return "money_sub";
    case TOperation::Multiply:
      return "money_mul";
    default:
      return "money_div";
  }
}

// Every argument is read before a NULL one makes the result NULL, so a text that is no number
// is an error wherever it stands.
template <TOperation Operation>
void Arithmetic(sqlite3_context* Context, int Count, sqlite3_value** Arguments) {
  const char* function = Name(Operation);
  TMoney a, b;
  int places = 0;
  const TExactRead ra = ReadMoney(Context, function, Arguments[0], a);
  if (ra == TExactRead::Failed) return;
  const TExactRead rb = ReadMoney(Context, function, Arguments[1], b);
  if (rb == TExactRead::Failed) return;
  TExactRead rp = TExactRead::Number;
  if (Count == 3 &&
      (rp = ReadPlaces(Context, function, Arguments[2], places)) == TExactRead::Failed)
    return;
  if (ra == TExactRead::Null || rb == TExactRead::Null || rp == TExactRead::Null)
    return sqlite3_result_null(Context);
  if (Count < 3) places = a.Places > b.Places ? a.Places : b.Places;
  Int128 raw;
  switch (Operation) {
    case TOperation::Add:
      raw = Int128(a.Raw) + b.Raw;
      break;
    case TOperation::Subtract:
      raw = Int128(a.Raw) - b.Raw;
      break;
    case TOperation::Multiply:
      raw = Int128(a.Raw) * b.Raw / kUnit;
      break;
    case TOperation::Divide:
      if (b.Raw == 0) return ExactError(Context, function, "division by zero");
      raw = Int128(a.Raw) * kUnit / b.Raw;
      break;
  }
  Result(Context, function, raw, places, a.Integer && b.Integer);
}

void Round(sqlite3_context* Context, int, sqlite3_value** Arguments) {
  const char* function = "money_round";
  TExactNumber x;
  int places = 0;
  const TExactRead rx = ReadExact(Context, Arguments[0], function, x);
  if (rx == TExactRead::Failed) return;
  const TExactRead rp = ReadPlaces(Context, function, Arguments[1], places);
  if (rp == TExactRead::Failed) return;
  if (rx == TExactRead::Null || rp == TExactRead::Null) return sqlite3_result_null(Context);
  // Rounded once, from the exact value; Result's rounding at the same places keeps it.
  Int128 raw = x.Coefficient;
  if (x.Places > places) {
    raw = DivideRounded(raw, Pow10Wide(x.Places - places));
    x.Places = places;
  }
  if (!ScaleWide(raw, kMoneyPlaces - x.Places))
    return ExactError(Context, function, "the result is beyond the Currency range");
  Result(Context, function, raw, places, x.Integer);
}

void Compare(sqlite3_context* Context, int, sqlite3_value** Arguments) {
  const char* function = "money_cmp";
  TMoney a, b;
  const TExactRead ra = ReadMoney(Context, function, Arguments[0], a);
  if (ra == TExactRead::Failed) return;
  const TExactRead rb = ReadMoney(Context, function, Arguments[1], b);
  if (rb == TExactRead::Failed) return;
  if (ra == TExactRead::Null || rb == TExactRead::Null) return sqlite3_result_null(Context);
  sqlite3_result_int(Context, (a.Raw > b.Raw) - (a.Raw < b.Raw));
}

constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

using TFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

int Define(sqlite3* Db, const char* Name, int Arguments, TFunction Function) noexcept {
  return sqlite3_create_function_v2(Db, Name, Arguments, kFlags, nullptr, Function, nullptr,
                                    nullptr, nullptr);
}

template <TOperation Operation>
int DefineArithmetic(sqlite3* Db) noexcept {
  const int rc = Define(Db, Name(Operation), 2, &Arithmetic<Operation>);
  return rc == SQLITE_OK ? Define(Db, Name(Operation), 3, &Arithmetic<Operation>) : rc;
}

}  // namespace

int RegisterSqliteMoneyFunctions(sqlite3* Db) noexcept {
  int rc = DefineArithmetic<TOperation::Add>(Db);
  if (rc == SQLITE_OK) rc = DefineArithmetic<TOperation::Subtract>(Db);
  if (rc == SQLITE_OK) rc = DefineArithmetic<TOperation::Multiply>(Db);
  if (rc == SQLITE_OK) rc = DefineArithmetic<TOperation::Divide>(Db);
  if (rc == SQLITE_OK) rc = Define(Db, "money_round", 2, &Round);
  if (rc == SQLITE_OK) rc = Define(Db, "money_cmp", 2, &Compare);
  return rc;
}

}  // namespace Db::Engine
