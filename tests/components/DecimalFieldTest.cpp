// TDecimalField on real databases: rounding on the way in (checked with the engine's own client)
// and on the way out, Decimal exchange, nulls, values beyond or at the edge of the Currency range,
// the display and edit texts, and overrides in a further subclass.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "components/ComponentTesting.h"
#include "platform/db/TestDatabase.h"
#include "voskel/DecimalField.h"
#include "voskel/DecimalQuery.h"
#include "voskel/DecimalTable.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::PrecisionMessage;
using voskel::test::RawOf;

constexpr std::int64_t MaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinRaw = std::numeric_limits<std::int64_t>::min();

Currency Raw(std::int64_t Value) {
  return Currency::FromRaw(Value);
}

void ExpectPrecisionError(const std::function<void()>& Action) {
  try {
    Action();
    ADD_FAILURE() << "no precision error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, PrecisionMessage);
  }
}

TEST(DecimalFieldPrecision, DefaultsToTwoAndRefusesMoreThanFourKeepingThePrevious) {
  TDecimalField f(nullptr);
  EXPECT_EQ(f.GetPrecision(), 2u);
  EXPECT_EQ(f.GetDataType(), ftBCD);
  for (unsigned int bad : {5u, 7u, 100u, UINT_MAX}) {
    ExpectPrecisionError([&] { f.SetPrecision(bad); });
    EXPECT_EQ(f.GetPrecision(), 2u) << bad;
  }
  f.SetPrecision(0);
  EXPECT_EQ(f.GetPrecision(), 0u);
  f.SetPrecision(4);
  ExpectPrecisionError([&] { f.SetPrecision(5); });
  EXPECT_EQ(f.GetPrecision(), 4u);
}

TEST(DecimalFieldPrecision, PublishedAsCardinalWithDefaultTwoHidingTheColumnDigits) {
  const TPropInfo* info = GetPropInfo(TDecimalField::StaticClass(), "Precision");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Kind, tkInteger);
  EXPECT_EQ(info->TypeName, "Cardinal");
  EXPECT_EQ(info->MinValue, 0);
  EXPECT_EQ(info->MaxValue, 4294967295);
  EXPECT_TRUE(info->HasDefault);
  EXPECT_EQ(info->Default, 2);
  int named = 0;
  for (const TPropInfo* p : TDecimalField::StaticClass()->Properties())
    named += SameText(p->Name, "Precision");
  EXPECT_EQ(named, 1);

  TDecimalField f(nullptr);
  SetOrdProp(&f, info, 4);
  EXPECT_EQ(f.GetPrecision(), 4u);
  EXPECT_EQ(GetOrdProp(&f, info), 4);
  ExpectPrecisionError([&] { SetOrdProp(&f, info, 7); });
  EXPECT_EQ(f.GetPrecision(), 4u);
  // The column's total digits stay TBCDField's own.
  f.TBCDField::SetPrecision(12);
  EXPECT_EQ(f.TBCDField::GetPrecision(), 12);
  EXPECT_EQ(f.GetPrecision(), 4u);
}

// A table of amounts: AMOUNT as DECIMAL(12,4), BIG as NUMERIC(30,4) for values beyond the
// Currency range, FINE as NUMERIC(12,6) for values with more places than a Currency holds.
class DecimalFieldTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec(
        "CREATE TABLE AMOUNTS (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT DECIMAL(12,4), BIG "
        "NUMERIC(30,4), FINE NUMERIC(12,6))");
  }

  std::unique_ptr<TDecimalTable> OpenTable() {
    auto t = std::make_unique<TDecimalTable>(nullptr);
    t->SetDatabaseName(db->DatabaseName());
    t->SetTableName("AMOUNTS");
    t->Open();
    return t;
  }
  std::unique_ptr<TDecimalQuery> OpenQuery(const char* Sql) {
    auto q = std::make_unique<TDecimalQuery>(nullptr);
    q->SetDatabaseName(db->DatabaseName());
    q->GetSQL()->SetText(Sql);
    q->Open();
    return q;
  }
  static TDecimalField& Field(TDataSet& DataSet, const char* Name) {
    auto* f = dynamic_cast<TDecimalField*>(DataSet.FieldByName(Name));
    if (!f) throw std::runtime_error(std::string(Name) + " is not a TDecimalField");
    return *f;
  }
  std::map<int, std::optional<std::int64_t>> StoredAmounts() {
    std::map<int, std::optional<std::int64_t>> stored;
    for (const auto& row : db->Query("SELECT ID, AMOUNT FROM AMOUNTS"))
      stored[std::stoi(*row[0])] = RawOf(row[1]);
    return stored;
  }

  voskel::test::UsLocale locale;
};

TEST_P(DecimalFieldTest, WritesAreRoundedHalfAwayFromZeroToThePrecisionBeforeTheyAreStored) {
  using Write = std::function<void(TDecimalField&)>;
  auto currency = [](std::int64_t raw) -> Write {
    return [raw](TDecimalField& f) { f.SetAsCurrency(Raw(raw)); };
  };
  auto decimal = [](const char* text, unsigned int precision) -> Write {
    return [=](TDecimalField& f) { f.SetAsDecimal(Decimal(AnsiString(text), precision)); };
  };
  struct Case {
    unsigned int precision;
    Write write;
    std::int64_t stored;
  };
  const Case cases[] = {
      {2, currency(12350), 12400},  // 1.2350 -> 1.24
      {2, currency(-12350), -12400},
      {2, currency(12349), 12300},
      {2, currency(50), 100},  // 0.005 -> 0.01
      {2, currency(49), 0},
      {2, currency(-50), -100},
      {0, currency(25000), 30000},  // 2.5 -> 3
      {0, currency(-25000), -30000},
      {0, currency(24999), 20000},
      {4, currency(12345), 12345},  // every Currency unchanged
      {4, currency(-1), -1},
      {4, currency(99999999), 99999999},
      {1, currency(-14499), -14000},
      {1, currency(-14500), -15000},
      {3, currency(5), 10},
      // A Decimal's raw value goes through the field's rounding, whatever the Decimal's precision.
      {2, decimal("1.2345", 4), 12300},
      {4, decimal("3", 0), 30000},
      {0, decimal("2.5", 1), 30000},
      {3, decimal("-0.0005", 4), -10},
      {1, decimal("0.05", 2), 1000},
      // The platform's other setters reach the rounding through the virtual SetAsCurrency.
      {2, [](TDecimalField& f) { f.SetAsString("1.235"); }, 12400},
      {0, [](TDecimalField& f) { f.SetAsFloat(2.5); }, 30000},
      {1, [](TDecimalField& f) { f.SetAsInteger(7); }, 70000},
      {2, [](TDecimalField& f) { f.SetAsVariant(Variant(Raw(11150))); }, 11200},
      // Text and doubles with more places are rounded once, at the precision, not first to four
      // places (1.234951 -> 1.2350 -> 1.24).
      {2, [](TDecimalField& f) { f.SetAsString("1.234951"); }, 12300},
      {2, [](TDecimalField& f) { f.SetAsString(" -0.00495 "); }, 0},
      {4, [](TDecimalField& f) { f.SetAsString("1.23455"); }, 12346},
      {0, [](TDecimalField& f) { f.SetAsFloat(2.49995); }, 20000},
      {2, [](TDecimalField& f) { f.SetAsFloat(-1.234951); }, -12300},
  };
  auto t = OpenTable();
  TDecimalField& amount = Field(*t, "AMOUNT");
  int id = 0;
  for (const Case& c : cases) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(++id);
    amount.SetPrecision(c.precision);
    c.write(amount);
    t->Post();
  }
  const auto stored = StoredAmounts();
  id = 0;
  for (const Case& c : cases) {
    ++id;
    EXPECT_EQ(stored.at(id), c.stored) << "case " << id;
  }
}

TEST_P(DecimalFieldTest, ReadsRoundTheStoredValueWithoutChangingIt) {
  struct Row {
    const char* stored;
    std::int64_t at[5];  // precision 0 to 4
  };
  const Row rows[] = {
      {"1.2345", {10000, 12000, 12300, 12350, 12345}},
      {"-1.2345", {-10000, -12000, -12300, -12350, -12345}},
      {"0.005", {0, 0, 100, 50, 50}},
      {"0.0049", {0, 0, 0, 50, 49}},
      {"2.5", {30000, 25000, 25000, 25000, 25000}},
      {"-2.5", {-30000, -25000, -25000, -25000, -25000}},
      {"-0.5", {-10000, -5000, -5000, -5000, -5000}},
      {"12345678.9999", {123456790000, 123456790000, 123456790000, 123456790000, 123456789999}},
  };
  int id = 0;
  for (const Row& r : rows)
    db->Exec("INSERT INTO AMOUNTS (ID, AMOUNT) VALUES (" + std::to_string(++id) + ", " + r.stored +
             ")");
  const auto before = StoredAmounts();

  auto q = OpenQuery("SELECT AMOUNT FROM AMOUNTS ORDER BY ID");
  TDecimalField& amount = Field(*q, "AMOUNT");
  for (const Row& r : rows) {
    // Precision 2 first, as a new field has it; 4 then gives every digit back.
    for (unsigned int p : {2u, 4u, 0u, 1u, 3u}) {
      amount.SetPrecision(p);
      const std::int64_t expected = r.at[p];
      SCOPED_TRACE(std::string(r.stored) + " at precision " + std::to_string(p));
      EXPECT_EQ(amount.GetAsCurrency().Val, expected);
      const Decimal d = amount.GetAsDecimal();
      EXPECT_EQ(d.GetPrecision(), p);
      EXPECT_EQ(d.GetRaw(), expected);
      EXPECT_EQ(amount.GetAsString(), CurrToStr(Raw(expected)));
      EXPECT_EQ(amount.GetDisplayText(), CurrToStrF(Raw(expected), ffGeneral, 0));
      EXPECT_EQ(amount.GetAsFloat(), static_cast<double>(Raw(expected)));
    }
    q->Next();
  }
  EXPECT_EQ(q->GetState(), dsBrowse);
  EXPECT_EQ(StoredAmounts(), before);
}

// A column with more places than a Currency holds is rounded once, at the precision: through
// four places first, 1.234951 would read 1.2350 and then 1.24.
TEST_P(DecimalFieldTest, ValuesWithMorePlacesAreRoundedOnceAtThePrecision) {
  struct Row {
    const char* stored;
    std::int64_t at[5];  // precision 0 to 4
  };
  const Row rows[] = {
      {"1.234951", {10000, 12000, 12300, 12350, 12350}},
      {"-1.234951", {-10000, -12000, -12300, -12350, -12350}},
      {"0.00495", {0, 0, 0, 50, 50}},
      {"0.000495", {0, 0, 0, 0, 5}},
      {"2.49995", {20000, 25000, 25000, 25000, 25000}},
      {"-2.49995", {-20000, -25000, -25000, -25000, -25000}},
  };
  int id = 0;
  for (const Row& r : rows)
    db->Exec("INSERT INTO AMOUNTS (ID, FINE) VALUES (" + std::to_string(++id) + ", " + r.stored +
             ")");
  auto q = OpenQuery("SELECT FINE FROM AMOUNTS ORDER BY ID");
  TDecimalField& fine = Field(*q, "FINE");
  for (const Row& r : rows) {
    for (unsigned int p = 0; p <= 4; ++p) {
      fine.SetPrecision(p);
      SCOPED_TRACE(std::string(r.stored) + " at precision " + std::to_string(p));
      EXPECT_EQ(fine.GetAsCurrency().Val, r.at[p]);
      EXPECT_EQ(fine.GetAsDecimal().GetRaw(), r.at[p]);
      EXPECT_EQ(fine.GetDisplayText(), CurrToStrF(Raw(r.at[p]), ffGeneral, 0));
    }
    q->Next();
  }
}

TEST_P(DecimalFieldTest, NullReadsAsZeroButShowsAsEmptyText) {
  db->Exec("INSERT INTO AMOUNTS (ID) VALUES (1)");
  auto q = OpenQuery("SELECT AMOUNT FROM AMOUNTS");
  TDecimalField& amount = Field(*q, "AMOUNT");
  amount.SetPrecision(3);
  EXPECT_EQ(amount.GetAsCurrency().Val, 0);
  const Decimal d = amount.GetAsDecimal();
  EXPECT_EQ(d.GetPrecision(), 3u);
  EXPECT_EQ(d.GetRaw(), 0);
  EXPECT_EQ(amount.GetAsString(), "0");  // the text of zero, not an empty text
  for (bool currency : {false, true})
    for (const char* format : {"", "0.00"}) {
      amount.SetCurrency(currency);
      amount.SetDisplayFormat(format);
      EXPECT_EQ(amount.GetDisplayText(), "") << currency << format;
      EXPECT_EQ(amount.GetEditText(), "") << currency << format;
    }
  EXPECT_TRUE(amount.IsNull());
}

TEST_P(DecimalFieldTest, BeyondTheCurrencyRangeTheTextsSayBcdOverflowAndNothingIsRaised) {
  db->Exec("INSERT INTO AMOUNTS (ID, BIG) VALUES (1, 1000000000000000), (2, -1000000000000000)");
  auto q = OpenQuery("SELECT BIG FROM AMOUNTS ORDER BY ID");
  TDecimalField& big = Field(*q, "BIG");
  for (int row = 0; row < 2; ++row, q->Next())
    for (unsigned int p : {0u, 2u, 4u})
      for (bool currency : {false, true})
        for (const char* format : {"", "#,##0.00"}) {
          big.SetPrecision(p);
          big.SetCurrency(currency);
          big.SetDisplayFormat(format);
          EXPECT_EQ(big.GetDisplayText(), "BCD Overflow") << row << p << currency << format;
          EXPECT_EQ(big.GetEditText(), "BCD Overflow") << row << p << currency << format;
        }
  // The values themselves cannot be handed out: the platform's read raises, and no accessor
  // invents a number.
  EXPECT_THROW(big.GetAsCurrency(), EDatabaseError);
  EXPECT_THROW(big.GetAsDecimal(), EDatabaseError);
  EXPECT_THROW(big.GetAsString(), EDatabaseError);
}

// Currency's own limits in the record buffer: where rounding to the precision would leave the
// range, the accessors raise EIntOverflow instead of wrapping around and the default texts say
// "BCD Overflow"; nothing is stored by a write that cannot be rounded.
TEST_P(DecimalFieldTest, RoundingPastTheCurrencyLimitRaisesOrShowsBcdOverflow) {
  auto t = OpenTable();
  TDecimalField& big = Field(*t, "BIG");
  struct Case {
    std::int64_t stored;
    unsigned int precision;
    std::optional<std::int64_t> read;  // nullopt: the rounding overflows
  };
  const Case cases[] = {
      {MaxRaw, 4, MaxRaw},
      {MaxRaw, 3, std::nullopt},  // ...477.5807 -> ...477.581
      {MaxRaw, 2, MaxRaw - 7},    // -> ...477.58
      {MaxRaw, 1, std::nullopt},
      {MaxRaw, 0, std::nullopt},
      {MaxRaw - 7, 1, std::nullopt},  // ...477.58 -> ...477.6
      {MinRaw, 4, MinRaw},
      {MinRaw, 3, std::nullopt},
      {MinRaw, 2, MinRaw + 8},
      {MinRaw, 0, std::nullopt},
      {MaxRaw - 5807, 0, MaxRaw - 5807},  // 922337203685477 itself
  };
  t->Append();
  t->FieldByName("ID")->SetAsInteger(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " at precision " + std::to_string(c.precision));
    big.SetPrecision(4);
    big.SetAsCurrency(Raw(c.stored));
    big.SetPrecision(c.precision);
    big.SetDisplayFormat("");
    big.SetCurrency(false);
    if (c.read) {
      EXPECT_EQ(big.GetAsCurrency().Val, *c.read);
      EXPECT_EQ(big.GetAsDecimal().GetRaw(), *c.read);
      EXPECT_EQ(big.GetDisplayText(), CurrToStr(Raw(*c.read)));
      continue;
    }
    EXPECT_THROW(big.GetAsCurrency(), EIntOverflow);
    EXPECT_THROW(big.GetAsDecimal(), EIntOverflow);
    EXPECT_THROW(big.GetAsString(), EIntOverflow);
    EXPECT_EQ(big.GetDisplayText(), "BCD Overflow");
    EXPECT_EQ(big.GetEditText(), "BCD Overflow");
    big.SetCurrency(true);
    EXPECT_EQ(big.GetDisplayText(), "BCD Overflow");
    // A format shows the stored value, which fits.
    big.SetDisplayFormat("0.0000");
    EXPECT_EQ(big.GetDisplayText(), FormatCurr("0.0000", Raw(c.stored)));
    // Writes that cannot be rounded store nothing.
    EXPECT_THROW(big.SetAsCurrency(Raw(c.stored)), EIntOverflow);
    EXPECT_THROW(big.SetAsDecimal(Decimal(c.stored, 4)), EIntOverflow);
    Currency kept;
    ASSERT_TRUE(big.GetValue(kept));
    EXPECT_EQ(kept.Val, c.stored);
  }
  t->Cancel();
}

// Records with more than four places at the Currency limits, as an engine may hand them over:
// read cut to four places and rounded once at the precision; the default texts say "BCD
// Overflow" where the record rounded to four places does not fit (as the platform converts it)
// or where the rounding to the precision leaves the range.
TEST_P(DecimalFieldTest, MorePlacesAtTheCurrencyLimitsAreReadOnceRoundedOrShowBcdOverflow) {
  auto t = OpenTable();
  TDecimalField& big = Field(*t, "BIG");
  enum Read { Value, RoundingOverflows, BeyondTheRange };
  struct Case {
    const char* record;
    unsigned int precision;
    Read read;
    std::int64_t value;
    bool shown;  // false: the default texts say "BCD Overflow"
  };
  const Case cases[] = {
      {"922337203685477.58065", 4, Value, MaxRaw, true},
      {"922337203685477.58065", 2, Value, MaxRaw - 7, true},
      {"922337203685477.58075", 4, BeyondTheRange, 0, false},
      {"922337203685477.58075", 2, Value, MaxRaw - 7, false},  // four places first do not fit
      {"922337203685477.5808", 2, BeyondTheRange, 0, false},   // though it rounds to ...477.58
      {"-922337203685477.5809", 2, BeyondTheRange, 0, false},
      {"922337203685477.58074", 3, RoundingOverflows, 0, false},
      {"922337203685477.55", 1, RoundingOverflows, 0, false},
      {"-922337203685477.58085", 2, Value, MinRaw + 8, false},
      {"-922337203685477.58084", 2, Value, MinRaw + 8, true},
      {"922337203685477.49995", 0, Value, MaxRaw - 5807, true},  // cut, never .5000 and then 478
      {"-922337203685477.499951", 0, Value, -(MaxRaw - 5807), true},
      {"922337203685476.9999", 0, Value, MaxRaw - 5807, true},
      {"-922337203685477.4", 0, Value, -(MaxRaw - 5807), true},
  };
  t->Append();
  t->FieldByName("ID")->SetAsInteger(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " at precision " + std::to_string(c.precision));
    FMTBcd record;
    ASSERT_TRUE(TextToFMTBCD(c.record, record));
    big.SetData(&record);
    big.SetPrecision(c.precision);
    switch (c.read) {
      case Value:
        EXPECT_EQ(big.GetAsCurrency().Val, c.value);
        EXPECT_EQ(big.GetAsDecimal().GetRaw(), c.value);
        EXPECT_EQ(big.GetAsFloat(), static_cast<double>(Raw(c.value)));
        break;
      case RoundingOverflows:
        EXPECT_THROW(big.GetAsCurrency(), EIntOverflow);
        EXPECT_THROW(big.GetAsFloat(), EIntOverflow);
        break;
      case BeyondTheRange:
        EXPECT_THROW(big.GetAsCurrency(), EDatabaseError);
        EXPECT_THROW(big.GetAsFloat(), EDatabaseError);
        break;
    }
    for (bool currency : {false, true}) {
      big.SetCurrency(currency);
      const AnsiString expected = !c.shown ? AnsiString("BCD Overflow")
                                  : currency
                                      ? CurrToStrF(Raw(c.value), ffCurrency, CurrencyDecimals)
                                      : CurrToStr(Raw(c.value));
      EXPECT_EQ(big.GetDisplayText(), expected) << currency;
    }
    big.SetCurrency(false);
  }
  t->Cancel();
}

// Text is read as StrToCurr reads it, with its errors, and rounded once at the precision; a text
// that is refused or cannot be rounded stores nothing.
TEST_P(DecimalFieldTest, TextIsReadAsStrToCurrReadsItAndRoundedOnce) {
  auto t = OpenTable();
  TDecimalField& big = Field(*t, "BIG");
  struct Case {
    unsigned int precision;
    char separator;
    const char* text;
    std::optional<std::int64_t> stored;  // nullopt: refused, or the rounding overflows
  };
  const Case cases[] = {
      {2, '.', "1.234951", 12300},
      {2, ',', "1,234951", 12300},
      {2, ',', "1.5", std::nullopt},
      {3, '.', " +0.00049\t", 0},  // not 0.0005 and then 0.001
      {3, '.', "-0.00050", -10},
      {2, '.', ".5", 5000},
      {2, '.', "0000000000000000000001.234951", 12300},
      {2, '.', "1e5", std::nullopt},
      {2, '.', "1.2.3", std::nullopt},
      {2, '.', "-", std::nullopt},
      {2, '.', "12 3", std::nullopt},
      {2, '.', "922337203685477.58065", MaxRaw - 7},
      {2, '.', "922337203685477.58075", std::nullopt},  // refused as StrToCurr refuses it
      {0, '.', "922337203685477.49995", MaxRaw - 5807},
      {2, '.', "-922337203685477.5808", MinRaw + 8},
      {1, '.', "922337203685477.55", std::nullopt},  // rounds past the limit
  };
  t->Append();
  t->FieldByName("ID")->SetAsInteger(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' at precision " + std::to_string(c.precision) +
                 " with '" + c.separator + "'");
    DecimalSeparator = c.separator;
    big.SetPrecision(4);
    big.SetAsCurrency(Raw(42));
    big.SetPrecision(c.precision);
    Currency kept;
    if (c.stored) {
      big.SetAsString(c.text);
      ASSERT_TRUE(big.GetValue(kept));
      EXPECT_EQ(kept.Val, *c.stored);
      continue;
    }
    Currency parsed;
    if (TryStrToCurr(c.text, parsed)) {
      EXPECT_THROW(big.SetAsString(c.text), EIntOverflow);
    } else {
      try {
        big.SetAsString(c.text);
        ADD_FAILURE() << "no error";
      } catch (const EConvertError& e) {
        try {
          StrToCurr(c.text);
        } catch (const EConvertError& expected) {
          EXPECT_EQ(e.Message, expected.Message);
        }
      }
    }
    ASSERT_TRUE(big.GetValue(kept));
    EXPECT_EQ(kept.Val, 42);
  }
  DecimalSeparator = '.';
  big.SetAsString("");
  EXPECT_TRUE(big.IsNull());
  t->Cancel();
}

TEST_P(DecimalFieldTest, TextsFollowTheFormatsAndTheCurrencyFlag) {
  struct Case {
    const char* stored;
    const char* displayFormat;
    const char* editFormat;
    bool currency;
    unsigned char displayDecimals, editDecimals;  // CurrencyDecimals at each call
    const char* display;
    const char* edit;
  };
  // Precision 2: default texts show the rounded value, formats the stored one.
  const Case cases[] = {
      {"1234.5678", "", "", false, 3, 1, "1234.57", "1234.57"},
      {"1234.5678", "", "", true, 4, 1, "$1,234.5700", "1234.6"},
      {"-1234.5678", "", "", true, 2, 0, "($1,234.57)", "-1235"},
      {"1234.5678", "", "#,##0.0", false, 2, 2, "1234.57", "1,234.6"},
      {"1234.5678", "", "#,##0.0", true, 0, 3, "$1,235", "1,234.6"},
      {"1234.5678", "0.0000", "", false, 2, 2, "1234.5678", "1234.5678"},
      {"1234.5678", "0.0000", "", true, 1, 3, "1234.5678", "1234.5678"},
      {"1234.5678", "0.0000", "#,##0.0", false, 2, 2, "1234.5678", "1,234.6"},
      {"1234.5678", "0.0000", "#,##0.0", true, 4, 0, "1234.5678", "1,234.6"},
      {"0.005", "", "", false, 2, 2, "0.01", "0.01"},
      {"0.0049", "", "", true, 4, 4, "$0.0000", "0.0000"},
  };
  int id = 0;
  for (const Case& c : cases)
    db->Exec("INSERT INTO AMOUNTS (ID, AMOUNT) VALUES (" + std::to_string(++id) + ", " + c.stored +
             ")");
  auto q = OpenQuery("SELECT AMOUNT FROM AMOUNTS ORDER BY ID");
  TDecimalField& amount = Field(*q, "AMOUNT");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " '" + c.displayFormat + "' '" + c.editFormat + "' " +
                 (c.currency ? "currency" : "plain"));
    amount.SetDisplayFormat(c.displayFormat);
    amount.SetEditFormat(c.editFormat);
    amount.SetCurrency(c.currency);
    CurrencyDecimals = c.displayDecimals;
    EXPECT_EQ(amount.GetDisplayText(), c.display);
    CurrencyDecimals = c.editDecimals;
    EXPECT_EQ(amount.GetEditText(), c.edit);
    q->Next();
  }
}

// A forward-only read may keep a number as the engine handed it out until its record is asked
// for: every accessor, text and record of both fields reads as in a dataset that keeps its rows.
TEST_P(DecimalFieldTest, AForwardOnlyReadShowsWhatADatasetKeepingItsRowsShows) {
  std::vector<std::string> amounts = {"NULL",
                                      "0",
                                      "-0.0",
                                      "1",
                                      "-7",
                                      "99999999",
                                      "1.23455",
                                      "-1.23455",
                                      "0.00005",
                                      "-0.00005",
                                      "0.00015",
                                      "2.675",
                                      "0.1",
                                      "5.0",
                                      "1e-5",
                                      "-0.0001",
                                      "0.30000000000000004",
                                      "12345678.9999",
                                      "-12345678.99995",
                                      "1.5e-4",
                                      "0.000049999"};
  std::mt19937_64 rng(20270104);
  for (int i = 0; i < 300; ++i) {
    // 1 to 12 significant digits with 0 to 6 places, either sign.
    const int digits = 1 + static_cast<int>(rng() % 12);
    std::string n = std::to_string(rng() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
    amounts.push_back((i % 2 ? "-" : "") + n + "e-" + std::to_string(rng() % 7));
  }
  const bool sqlite = db->Engine() == "SQLite";
  if (sqlite)  // SQLite keeps what no number is as text or bytes, in any column
    for (const char* cell : {"'abc'", "'1.5'", "' 2'", "x'00'"}) amounts.push_back(cell);
  const char* bigs[] = {
      "123456789012.3456", "1e20",         "-922337203685477.5808", "922337203685477.5807", "1e-20",
      "99999999999.9999",  "100000000000", "-123456789012345"};
  // Columns wide enough for every value on either engine, one of them declaring no places.
  db->Exec(
      "CREATE TABLE POOL (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT DECIMAL(18,4), BIG "
      "NUMERIC(30,4), FINE NUMERIC(24,8), FREE NUMERIC)");
  std::string insert = "INSERT INTO POOL (ID, AMOUNT, BIG, FINE, FREE) VALUES ";
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    const std::string& a = amounts[i];
    const bool number = a != "NULL" && a[0] != '\'' && a[0] != 'x';
    insert += (i ? ", (" : "(") + std::to_string(i + 1) + ", " + a + ", " +
              bigs[i % std::size(bigs)] + ", " + (number ? a : "NULL") + ", " +
              (number ? a : "NULL") + ")";
  }
  db->Exec(insert);
  // Each accessor's answer or error, in one line.
  auto observe = [](TField& f) {
    std::string seen;
    auto add = [&](const std::function<std::string()>& read) {
      try {
        seen += read();
      } catch (const Exception& e) {
        seen += "error " + e.Message.str();
      }
      seen += " | ";
    };
    add([&] { return std::to_string(f.GetAsCurrency().Val); });
    add([&] { return f.GetAsString().str(); });
    add([&] { return f.GetDisplayText().str(); });
    add([&] { return f.GetEditText().str(); });
    add([&] { return std::to_string(f.GetAsFloat()); });
    add([&] { return std::to_string(f.GetAsInteger()); });
    add([&] { return f.IsNull() ? "null" : "value"; });
    if (auto* d = dynamic_cast<TDecimalField*>(&f))
      add([&] { return std::to_string(d->GetAsDecimal().GetRaw()); });
    return seen;
  };
  auto record = [](TField& f) {
    FMTBcd bcd;
    try {
      if (!f.GetData(&bcd)) return std::string("null");
    } catch (const Exception& e) {
      return "error " + e.Message.str();
    }
    return std::string(reinterpret_cast<const char*>(&bcd), sizeof bcd);
  };
  const char* sql = "SELECT AMOUNT, BIG, FINE, FREE FROM POOL ORDER BY ID";
  for (bool decimal : {true, false}) {
    SCOPED_TRACE(decimal ? "TDecimalQuery" : "TQuery");
    std::unique_ptr<TQuery> kept, forward;
    for (std::unique_ptr<TQuery>* q : {&kept, &forward}) {
      *q = decimal ? std::make_unique<TDecimalQuery>(nullptr) : std::make_unique<TQuery>(nullptr);
      (*q)->SetDatabaseName(db->DatabaseName());
      (*q)->GetSQL()->SetText(sql);
      (*q)->SetUniDirectional(q == &forward);
      (*q)->Open();
    }
    for (int row = 1; !kept->GetEof(); ++row, kept->Next(), forward->Next()) {
      ASSERT_FALSE(forward->GetEof());
      for (const char* name : {"AMOUNT", "BIG", "FINE", "FREE"}) {
        SCOPED_TRACE(std::string(name) + " of row " + std::to_string(row) + ", " +
                     amounts[static_cast<std::size_t>(row - 1)]);
        TField& a = *kept->FieldByName(name);
        TField& b = *forward->FieldByName(name);
        auto* decimalA = dynamic_cast<TDecimalField*>(&a);
        auto* decimalB = dynamic_cast<TDecimalField*>(&b);
        for (unsigned int p : {2u, 4u, 0u, 1u, 3u}) {
          if (!decimalA) break;
          decimalA->SetPrecision(p);
          decimalB->SetPrecision(p);
          EXPECT_EQ(observe(b), observe(a)) << "at precision " << p;
        }
        for (const char* format : {"", "#,##0.00##"}) {
          static_cast<TBCDField&>(a).SetDisplayFormat(format);
          static_cast<TBCDField&>(b).SetDisplayFormat(format);
          static_cast<TBCDField&>(a).SetCurrency(*format != 0);
          static_cast<TBCDField&>(b).SetCurrency(*format != 0);
          EXPECT_EQ(observe(b), observe(a)) << "format '" << format << "'";
        }
        EXPECT_EQ(record(b), record(a));
        EXPECT_EQ(observe(b), observe(a)) << "after the record was read";
      }
    }
    EXPECT_TRUE(forward->GetEof());
  }
}

// A further subclass: it adds one unit to what it reads and takes in, unrounded.
class TPlusOneField : public TDecimalField {
  VCL_DECLARE_CLASS(TPlusOneField)
 public:
  explicit TPlusOneField(TComponent* AOwner) : TDecimalField(AOwner) {}
  Currency GetAsCurrency() const override { return Raw(TBCDField::GetAsCurrency().Val + 10000); }
  void SetAsCurrency(Currency Value) override {
    TDecimalField::SetAsCurrency(Raw(Value.Val + 10000));
  }
};

VCL_IMPLEMENT_CLASS(TPlusOneField, TDecimalField) {}

TEST_P(DecimalFieldTest, AFurtherSubclassOverridesTakeEffectThroughTheVirtualAccessors) {
  db->Exec("INSERT INTO AMOUNTS (ID, AMOUNT) VALUES (1, 1.2345)");
  TDecimalTable t(nullptr);
  t.SetDatabaseName(db->DatabaseName());
  t.SetTableName("AMOUNTS");
  auto* amount = new TPlusOneField(&t);  // a persistent field, owned and freed by the table
  amount->SetFieldName("AMOUNT");
  amount->SetDataSet(&t);
  t.Open();
  ASSERT_EQ(t.FieldByName("AMOUNT"), amount);

  EXPECT_EQ(amount->GetAsCurrency().Val, 22345);
  EXPECT_EQ(amount->GetAsString(), "2.2345");         // CurrToStr of the override, as it is
  EXPECT_EQ(amount->GetDisplayText(), "2.23");        // the override, rounded once more
  EXPECT_EQ(amount->GetAsDecimal().GetRaw(), 12300);  // the stored value, not the override
  amount->SetCurrency(true);
  EXPECT_EQ(amount->GetDisplayText(), "$2.23");
  EXPECT_EQ(amount->GetEditText(), "2.23");
  amount->SetDisplayFormat("0.0000");
  EXPECT_EQ(amount->GetDisplayText(), "1.2345");  // a format shows the stored value

  t.Edit();
  amount->SetAsDecimal(Decimal(AnsiString("1.005"), 3));  // 2.005 reaches TDecimalField
  t.Post();
  EXPECT_EQ(StoredAmounts().at(1), 20100);
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(DecimalFieldTest);

}  // namespace
