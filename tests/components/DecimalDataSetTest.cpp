// TDecimalQuery and TDecimalTable on real databases: the field class of every column type, and a
// table edited end to end through TDecimalField.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTesting.h"
#include "platform/db/TestDatabase.h"
#include "voskel/DecimalField.h"
#include "voskel/DecimalQuery.h"
#include "voskel/DecimalTable.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawOf;
using voskel::test::RawRows;

// Both datasets, each beside the platform class it derives from, over the same table.
struct DataSetKind {
  const char* name;
  // Both factories pass a null owner, so the returned unique_ptr alone frees the dataset, and each
  // call gives a fresh, closed one.
  std::function<std::unique_ptr<TDBDataSet>()> decimal;
  std::function<std::unique_ptr<TDBDataSet>()> plain;
};

// Picks the property to set by the dataset's real class: a TQuery or a descendant gets a SELECT,
// anything else is cast to TTable unchecked, so a third kind of dataset needs its own branch here.
// The dataset is not opened.
void Aim(TDBDataSet& DataSet, const AnsiString& DatabaseName, const char* Table) {
  DataSet.SetDatabaseName(DatabaseName);
  if (auto* q = dynamic_cast<TQuery*>(&DataSet))
    q->GetSQL()->SetText(AnsiString("SELECT * FROM ") + Table);
  else
    static_cast<TTable&>(DataSet).SetTableName(Table);
}

const DataSetKind Kinds[] = {
    {"TDecimalQuery", [] { return std::make_unique<TDecimalQuery>(nullptr); },
     [] { return std::make_unique<TQuery>(nullptr); }},
    {"TDecimalTable", [] { return std::make_unique<TDecimalTable>(nullptr); },
     [] { return std::make_unique<TTable>(nullptr); }},
};

// Each test starts with ITEMS holding one row. PRICE is 1.2345 so that precision 2 (1.23) and
// precision 4 give different readings.
class DecimalDataSetTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec(
        "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY SMALLINT, "
        "BIG BIGINT, PRICE DECIMAL(12,4), TOTAL NUMERIC(18,2), WHOLE DECIMAL(10), PAY MONEY, "
        "RATE DOUBLE PRECISION, PAID BOOLEAN, DUE DATE)");
    db->Exec(
        "INSERT INTO ITEMS VALUES (1, 'Tea', 3, 5000000000, 1.2345, 10.5, 7, 2.5, 0.25, TRUE, "
        "'2024-02-29')");
  }
};

TEST_P(DecimalDataSetTest, FieldClassIsTDecimalFieldForBcdAndThePlatformsOtherwiseOpenOrClosed) {
  // The class is asked for by type, not by column, so the list can hold types that no column of
  // ITEMS has.
  const TFieldType types[] = {ftUnknown, ftString,   ftSmallint, ftInteger, ftWord,
                              ftBoolean, ftFloat,    ftCurrency, ftBCD,     ftDate,
                              ftTime,    ftDateTime, ftBlob,     ftMemo,    ftLargeint};
  for (const DataSetKind& kind : Kinds) {
    auto decimal = kind.decimal();
    auto plain = kind.plain();
    // Only the decimal dataset is aimed and later opened; the plain one stays closed and serves as
    // the reference for the platform's classes.
    Aim(*decimal, db->DatabaseName(), "ITEMS");
    // Closed must come first: nothing closes the dataset again, so in the reverse order both
    // passes would run on an open one.
    for (bool open : {false, true}) {
      if (open) decimal->Open();
      for (TFieldType t : types) {
        const TFieldClass expected =
            t == ftBCD ? TDecimalField::StaticClass() : plain->GetFieldClass(t);
        EXPECT_EQ(decimal->GetFieldClass(t), expected)
            << kind.name << (open ? " open, " : " closed, ") << FieldTypeName(t);
      }
    }
  }
}

TEST_P(DecimalDataSetTest, EveryBcdColumnGetsATDecimalFieldAtPrecisionTwoTheRestKeepTheirClasses) {
  for (const DataSetKind& kind : Kinds) {
    SCOPED_TRACE(kind.name);
    auto decimal = kind.decimal();
    auto plain = kind.plain();
    Aim(*decimal, db->DatabaseName(), "ITEMS");
    Aim(*plain, db->DatabaseName(), "ITEMS");
    decimal->Open();
    plain->Open();
    // Fatal on a mismatch, because the loop indexes the plain dataset's fields with the decimal
    // dataset's count.
    ASSERT_EQ(decimal->GetFieldCount(), plain->GetFieldCount());
    for (int i = 0; i < decimal->GetFieldCount(); ++i) {
      TField* d = decimal->GetFields()->GetField(i);
      TField* p = plain->GetFields()->GetField(i);
      SCOPED_TRACE(d->GetFieldName().str());
      EXPECT_EQ(d->GetFieldName(), p->GetFieldName());
      EXPECT_EQ(d->GetDataType(), p->GetDataType());
      EXPECT_EQ(d->GetSize(), p->GetSize());
      EXPECT_EQ(d->GetOwner(), decimal.get());
      // Other columns must match the plain dataset in class and text; they leave the loop here,
      // before the cast that only a BCD column's field has to pass.
      if (p->GetDataType() != ftBCD) {
        EXPECT_EQ(d->ClassType(), p->ClassType());
        EXPECT_EQ(d->GetAsString(), p->GetAsString());
        continue;
      }
      auto* field = dynamic_cast<TDecimalField*>(d);
      ASSERT_NE(field, nullptr);
      // The cast would also accept a subclass; this pins the exact class.
      EXPECT_EQ(field->ClassType(), TDecimalField::StaticClass());
      EXPECT_EQ(field->GetPrecision(), 2u);  // whatever scale the column declares
      // The qualified call reaches the column's total digits, which TDecimalField's own
      // GetPrecision hides.
      EXPECT_EQ(field->TBCDField::GetPrecision(), static_cast<TBCDField*>(p)->GetPrecision());
    }
    EXPECT_EQ(decimal->FieldByName("PAY")->GetDataType(), ftCurrency);
    EXPECT_EQ(decimal->FieldByName("RATE")->ClassType(), TFloatField::StaticClass());
    // A four-place column still reads at precision 2 until the application asks for more.
    auto* price = static_cast<TDecimalField*>(decimal->FieldByName("PRICE"));
    EXPECT_EQ(price->GetAsCurrency().Val, 12300);
    price->SetPrecision(4);
    // No reopening was needed: the precision applies at each read, and the record still holds all
    // four places.
    EXPECT_EQ(price->GetAsCurrency().Val, 12345);
    // Default fields go with Close, as the platform's do.
    decimal->Close();
    // The fields were the dataset's components, so price and the other field pointers are dangling
    // from here on.
    EXPECT_EQ(decimal->GetComponentCount(), 0);
  }
}

// A computed total of a BCD column is BCD on both engines (SQLite types the column by its
// numbers, PostgreSQL's sum(numeric) is numeric), so the field's precision applies to it.
TEST_P(DecimalDataSetTest, ATotalOfABcdColumnGetsATDecimalField) {
  // With row 1 there are three IDs, and grouping by ID makes every sum a single price: 1.2345
  // shows as 1.23, 3 as 3, and 0.005 rounds away from zero to 0.01.
  db->Exec("INSERT INTO ITEMS (ID, PRICE) VALUES (2, 3), (3, 0.005)");
  TDecimalQuery q(nullptr);
  q.SetDatabaseName(db->DatabaseName());
  q.GetSQL()->SetText(
      "SELECT ID, sum(PRICE) AS S, avg(PRICE) AS A FROM ITEMS GROUP BY ID ORDER BY ID");
  q.Open();
  for (const char* name : {"S", "A"})
    EXPECT_EQ(q.FieldByName(name)->ClassType(), TDecimalField::StaticClass()) << name;
  std::vector<std::string> shown;
  for (; !q.GetEof(); q.Next()) shown.push_back(q.FieldByName("S")->GetDisplayText().str());
  EXPECT_EQ(shown, (std::vector<std::string>{"1.23", "3", "0.01"}));
}

// A table with a DECIMAL(12,4) column written through SetAsDecimal and AsCurrency, posted, closed
// and opened again: the rounded values are stored, and nothing else changed.
TEST_P(DecimalDataSetTest, TableWritesTheRoundedValuesAndNothingElse) {
  // Both amount columns hold four places, so a stored value with fewer digits shows the field's
  // rounding, not the column's.
  db->Exec(
      "CREATE TABLE LEDGER (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(20), QTY INTEGER, "
      "RATE DOUBLE PRECISION, PRICE DECIMAL(12,4), FEE DECIMAL(12,4))");
  db->Exec(
      "INSERT INTO LEDGER VALUES (1, 'first', 2, 0.5, 1.1111, 0.0001), (2, 'second', 5, 0.25, "
      "-7.7777, NULL), (3, 'third', 9, 1.5, 3.3333, 4.4444)");
  auto rows = [&] {
    return db->Query("SELECT ID, NOTE, QTY, RATE, PRICE, FEE FROM LEDGER ORDER BY ID");
  };
  const RawRows before = rows();

  TDecimalTable t(nullptr);
  t.SetDatabaseName(db->DatabaseName());
  t.SetTableName("LEDGER");
  t.Open();
  auto* price = static_cast<TDecimalField*>(t.FieldByName("PRICE"));
  auto* fee = static_cast<TDecimalField*>(t.FieldByName("FEE"));
  // PRICE stays at the default 2, so the two fields round differently within one record.
  fee->SetPrecision(3);
  t.Edit();  // record 1
  // 12.3456 is raw 123456 and rounds at the field's precision 2 to 123500, although the Decimal
  // itself carries four places.
  price->SetAsDecimal(Decimal(AnsiString("12.3456"), 4));
  fee->SetAsCurrency(Currency::FromRaw(-5));  // -0.0005 -> -0.001
  t.Post();
  t.Next();  // record 2: untouched
  // QTY and RATE are never set on this record and must come back as NULL.
  t.Append();
  t.FieldByName("ID")->SetAsInteger(4);
  t.FieldByName("NOTE")->SetAsString("fourth");
  price->SetAsCurrency(Currency::FromRaw(-25050));  // -2.5050 -> -2.51
  // 9.99 already fits three places, so raw 99900 is stored unchanged.
  fee->SetAsDecimal(Decimal(AnsiString("9.99"), 2));
  t.Post();
  t.Close();

  t.Open();
  // Close freed the earlier fields, so the pointer is fetched again. The new field is back at
  // precision 2, where the untouched -7.7777 would read as -7.78; 4 shows what is stored.
  price = static_cast<TDecimalField*>(t.FieldByName("PRICE"));
  price->SetPrecision(4);
  const std::int64_t prices[] = {123500, -77777, 33333, -25100};
  for (int i = 0; i < 4; ++i, t.Next()) {
    EXPECT_EQ(t.FieldByName("ID")->GetAsInteger(), i + 1);
    EXPECT_EQ(price->GetAsCurrency().Val, prices[i]) << i;
  }
  t.Close();

  const RawRows after = rows();
  // Fatal, since the checks below index four rows directly.
  ASSERT_EQ(after.size(), 4u);
  // Compares ID, NOTE, QTY and RATE of the three original rows with the snapshot taken before the
  // edit.
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_EQ(after[r][c], before[r][c]) << "row " << r << " column " << c;
  EXPECT_EQ(after[3][1], "fourth");
  EXPECT_EQ(after[3][2], std::nullopt);
  EXPECT_EQ(after[3][3], std::nullopt);
  // PRICE and FEE by row, read without the fields under test. Rows 2 and 3 keep their inserted
  // values, including the NULL fee.
  const std::optional<std::int64_t> amounts[][2] = {
      {123500, -10}, {-77777, std::nullopt}, {33333, 44444}, {-25100, 99900}};
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(RawOf(after[r][4]), amounts[r][0]) << "row " << r;
    EXPECT_EQ(RawOf(after[r][5]), amounts[r][1]) << "row " << r;
  }
}

// TEST_P only defines the tests; they run for the parameters supplied by an instantiation.
VOSKEL_INSTANTIATE_DATABASE_TESTS(DecimalDataSetTest);

}  // namespace
