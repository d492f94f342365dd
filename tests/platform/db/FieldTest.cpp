// Fields on real databases: the class each declared type gets, values through every accessor
// and text, null handling, and accessor overrides in a subclass.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/UsLocale.h"
#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::UsLocale;

// A BCD field class of another library: it rounds what it hands out and takes in to 2 places,
// calling TBCDField's own implementations directly.
class TCentsField : public TBCDField {
  VCL_DECLARE_CLASS(TCentsField)
 public:
  explicit TCentsField(TComponent* AOwner) : TBCDField(AOwner) {}
  // The qualified call goes straight to the base implementation, past any override. GetAsString
  // reads through GetValue and not through this method, so the text of a field keeps all its
  // places while its currency value is rounded.
  Currency GetAsCurrency() const override {
    Currency c;
    TBCDField::GetValue(c);
    return Round(c);
  }
  void SetAsCurrency(Currency Value) override { TBCDField::SetAsCurrency(Round(Value)); }

 private:
  // Rounds half away from zero to two of Currency's four places, that is to a multiple of 100 in
  // Val. Division truncates toward zero and the remainder takes the sign of c, so each sign needs
  // its own test: 12345 gives q 123 and r 45, hence 12300; 56789 gives 567 and 89, hence 56800;
  // -12350 gives -123 and -50, hence -12400.
  static Currency Round(Currency c) {
    const std::int64_t q = c.Val / 100, r = c.Val % 100;
    return Currency::FromRaw((r >= 50 ? q + 1 : (r <= -50 ? q - 1 : q)) * 100);
  }
};

VCL_IMPLEMENT_CLASS(TCentsField, TBCDField) {}

// A query that hands out TCentsField for BCD columns, as the package's datasets do, and notes
// every type it was asked about.
class TCentsQuery : public TQuery {
 public:
  explicit TCentsQuery(TComponent* AOwner) : TQuery(AOwner) {}
  TFieldClass GetFieldClass(TFieldType FieldType) const override {
    Asked.push_back(FieldType);
    return FieldType == ftBCD ? TCentsField::StaticClass() : TQuery::GetFieldClass(FieldType);
  }
  // Mutable because GetFieldClass is const and still has to record its calls.
  mutable std::vector<TFieldType> Asked;
};

class FieldTest : public DatabaseTest {
 protected:
  // Row 1 has a value in every column and row 2 only in ID, PRICE and TOTAL, so one table serves
  // both the value tests and the null tests.
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec(
        "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), NOTE TEXT, "
        "QTY SMALLINT, BIG BIGINT, PRICE DECIMAL(12,4), TOTAL NUMERIC(18,2), RATE DOUBLE "
        "PRECISION, PAID BOOLEAN, DUE DATE, AT TIME, STAMP TIMESTAMP)");
    db->Exec(
        "INSERT INTO ITEMS VALUES (1, 'Tea', 'green', 3, 5000000000, 1234.5678, 10.5, 0.25, "
        "TRUE, '2024-02-29', '13:45:30', '2024-02-29 13:45:30')");
    db->Exec("INSERT INTO ITEMS (ID, PRICE, TOTAL) VALUES (2, -0.5, 0.125)");  // the rest null
  }

  // The caller owns the query, which is already open and stands on its first row. Fields taken
  // from it must not outlive it or its next Close.
  std::unique_ptr<TQuery> Open(const char* sql) {
    auto q = std::make_unique<TQuery>(nullptr);
    q->SetDatabaseName(db->DatabaseName());
    q->GetSQL()->SetText(sql);
    q->Open();
    return q;
  }
  // Expected texts such as "$1,234.57" depend on the currency sign and separators; as a fixture
  // member this lasts for the whole test.
  UsLocale locale;
};

TEST_P(FieldTest, EachDeclaredTypeGetsItsFieldClassThroughGetFieldClass) {
  TCentsQuery q(nullptr);
  q.SetDatabaseName(db->DatabaseName());
  q.GetSQL()->SetText("SELECT * FROM ITEMS ORDER BY ID");
  EXPECT_EQ(q.GetFieldClass(ftBCD), TCentsField::StaticClass());  // closed works too
  // The direct call above recorded ftBCD as well; if it stayed in the list, the count checked
  // below would be 3 instead of 2.
  q.Asked.clear();
  q.Open();
  struct Expect {
    const char* name;
    TMetaClass* cls;
    TFieldType type;
    int size, precision;
  };
  // SQLite keeps 64 bits in any integer column, whatever its declaration.
  const bool lite = db->Engine() == "SQLite";
  TMetaClass* const large = TLargeintField::StaticClass();
  const Expect expected[] = {
      {"ID", lite ? large : TIntegerField::StaticClass(), lite ? ftLargeint : ftInteger, 0, 0},
      {"NAME", TStringField::StaticClass(), ftString, 20, 0},
      {"QTY", lite ? large : TSmallintField::StaticClass(), lite ? ftLargeint : ftSmallint, 0, 0},
      {"BIG", TLargeintField::StaticClass(), ftLargeint, 0, 0},
      {"PRICE", TCentsField::StaticClass(), ftBCD, 4, 12},
      {"TOTAL", TCentsField::StaticClass(), ftBCD, 2, 18},
      {"RATE", TFloatField::StaticClass(), ftFloat, 0, 0},
      {"PAID", TBooleanField::StaticClass(), ftBoolean, 0, 0},
      {"DUE", TDateField::StaticClass(), ftDate, 0, 0},
      {"AT", TTimeField::StaticClass(), ftTime, 0, 0},
      {"STAMP", TDateTimeField::StaticClass(), ftDateTime, 0, 0},
  };
  for (const Expect& e : expected) {
    TField* f = q.FieldByName(e.name);
    EXPECT_EQ(f->ClassType(), e.cls) << e.name;
    EXPECT_EQ(f->GetDataType(), e.type) << e.name;
    EXPECT_EQ(f->GetSize(), e.size) << e.name;
    EXPECT_EQ(f->GetOwner(), &q) << e.name;
    EXPECT_EQ(f->GetDataSet(), &q) << e.name;
    // Precision is compared for BCD fields alone; the zeros in the other rows of the table only
    // fill the struct.
    if (auto* bcd = dynamic_cast<TBCDField*>(f)) {
      EXPECT_EQ(bcd->GetPrecision(), e.precision) << e.name;
    }
  }
  EXPECT_TRUE(q.FieldByName("ID")->GetRequired());
  EXPECT_FALSE(q.FieldByName("NAME")->GetRequired());
  // PRICE and TOTAL are the BCD columns, so opening the query asks for a class once per column,
  // not once per type.
  EXPECT_EQ(std::count(q.Asked.begin(), q.Asked.end(), ftBCD), 2);
  // Includes NOTE, which the table of expectations above leaves out.
  EXPECT_EQ(q.GetFieldDefs()->GetCount(), 12);
  // Default fields go with Close.
  q.Close();
  EXPECT_EQ(q.GetFieldCount(), 0);
  // The query owns its default fields as components, so none may be left behind once they are
  // gone.
  EXPECT_EQ(q.GetComponentCount(), 0);
}

TEST_P(FieldTest, BcdValuesThroughEveryAccessorAndText) {
  auto q = Open("SELECT PRICE FROM ITEMS ORDER BY ID");
  auto* price = dynamic_cast<TBCDField*>(q->FieldByName("PRICE"));
  ASSERT_NE(price, nullptr);
  Currency c;
  ASSERT_TRUE(price->GetValue(c));
  // Val counts ten-thousandths, so 1234.5678 is exactly 12345678.
  EXPECT_EQ(c.Val, 12345678);
  EXPECT_EQ(price->GetAsCurrency().Val, 12345678);
  EXPECT_DOUBLE_EQ(price->GetAsFloat(), 1234.5678);
  EXPECT_EQ(price->GetAsInteger(), 1235);
  EXPECT_EQ(price->GetAsString(), "1234.5678");
  EXPECT_EQ(price->GetAsVariant(), Variant(Currency::FromRaw(12345678)));
  FMTBcd bcd;
  ASSERT_TRUE(price->GetData(&bcd));
  EXPECT_EQ(FMTBCDToText(bcd), "1234.5678");
  EXPECT_EQ(price->GetDataSize(), 34);

  EXPECT_EQ(price->GetDisplayText(), "1234.5678");
  EXPECT_EQ(price->GetEditText(), "1234.5678");
  // Currency mode changes both texts but not the value: the display text gets the sign and the
  // thousands separator, the edit text only the rounding to CurrencyDecimals places.
  price->SetCurrency(true);
  EXPECT_EQ(price->GetDisplayText(), "$1,234.57");
  EXPECT_EQ(price->GetEditText(), "1234.57");
  CurrencyDecimals = 3;  // read anew at each call
  EXPECT_EQ(price->GetEditText(), "1234.568");
  // An explicit format takes precedence over currency mode, which is still on here.
  price->SetDisplayFormat("#,##0.0");
  EXPECT_EQ(price->GetDisplayText(), "1,234.6");
  EXPECT_EQ(price->GetEditText(), "1,234.6");  // an empty edit format falls back
  price->SetEditFormat("0.00000");
  EXPECT_EQ(price->GetEditText(), "1234.56780");
  // The handler replaces both texts, and Display tells it which one is wanted. It can call
  // GetAsString because that returns the plain value without coming back through OnGetText.
  price->OnGetText = [](TField* Sender, AnsiString& Text, bool Display) {
    Text = (Display ? "D:" : "E:") + Sender->GetAsString();
  };
  EXPECT_EQ(price->GetDisplayText(), "D:1234.5678");
  EXPECT_EQ(price->GetEditText(), "E:1234.5678");
  price->OnGetText = nullptr;

  // The same field object serves every row; after Next it reads the new current record.
  q->Next();
  EXPECT_EQ(price->GetAsInteger(), -1);  // -0.5 rounds away from zero
  EXPECT_EQ(price->GetAsString(), "-0.5");
}

TEST_P(FieldTest, NullValuesReadAsNullOrEmptyNeverAsMadeUpValues) {
  auto q = Open("SELECT * FROM ITEMS WHERE ID = 2");
  for (const char* name : {"NAME", "QTY", "BIG", "RATE", "PAID", "DUE", "STAMP", "NOTE"}) {
    TField* f = q->FieldByName(name);
    EXPECT_TRUE(f->IsNull()) << name;
    EXPECT_EQ(f->GetAsString(), "") << name;
    EXPECT_EQ(f->GetDisplayText(), "") << name;
    EXPECT_TRUE(f->GetAsVariant().IsNull()) << name;
  }
  // 0.125 is 1250 in Val; rounded to two places it is 0.13, or 1300.
  auto* total = dynamic_cast<TBCDField*>(q->FieldByName("TOTAL"));
  // PostgreSQL rounds 0.125 to the column's 2 places when it stores it; SQLite keeps it.
  EXPECT_EQ(total->GetAsCurrency().Val, db->Engine() == "PostgreSQL" ? 1300 : 1250);
  // Null BCD: GetValue leaves its target alone, the texts are empty, AsCurrency is zero.
  q->Close();
  db->Exec("UPDATE ITEMS SET PRICE = NULL WHERE ID = 2");
  q->GetSQL()->SetText("SELECT PRICE FROM ITEMS WHERE ID = 2");
  q->Open();
  // Open creates the fields anew, so the pointer has to be fetched again, and total from before
  // the Close is no longer valid.
  auto* price = dynamic_cast<TBCDField*>(q->FieldByName("PRICE"));
  // A nonzero start value tells a target left alone from one set to zero.
  Currency c = Currency::FromRaw(77);
  EXPECT_FALSE(price->GetValue(c));
  EXPECT_EQ(c.Val, 77);
  EXPECT_EQ(price->GetAsCurrency().Val, 0);
  EXPECT_EQ(price->GetAsString(), "");
  EXPECT_EQ(price->GetDisplayText(), "");
  EXPECT_EQ(price->GetEditText(), "");
  FMTBcd bcd;
  EXPECT_FALSE(price->GetData(&bcd));
}

TEST_P(FieldTest, OtherTypesThroughTheirAccessors) {
  auto q = Open("SELECT * FROM ITEMS WHERE ID = 1");
  EXPECT_EQ(q->FieldByName("NAME")->GetAsString(), "Tea");
  EXPECT_EQ(q->FieldByName("NOTE")->GetAsString(), "green");
  EXPECT_EQ(q->FieldByName("QTY")->GetAsInteger(), 3);
  EXPECT_EQ(q->FieldByName("QTY")->GetAsCurrency().Val, 30000);
  auto* big = dynamic_cast<TLargeintField*>(q->FieldByName("BIG"));
  EXPECT_EQ(big->GetAsLargeInt(), 5000000000);
  // 5000000000 is beyond the 32-bit maximum of 2147483647, so the narrower accessor has to raise
  // instead of cutting the value.
  EXPECT_THROW(big->GetAsInteger(), EDatabaseError);
  EXPECT_DOUBLE_EQ(q->FieldByName("RATE")->GetAsFloat(), 0.25);
  EXPECT_EQ(q->FieldByName("RATE")->GetAsCurrency().Val, 2500);
  EXPECT_TRUE(q->FieldByName("PAID")->GetAsBoolean());
  EXPECT_EQ(q->FieldByName("PAID")->GetAsString(), "True");
  EXPECT_EQ(q->FieldByName("DUE")->GetAsString(), "2024-02-29");
  EXPECT_EQ(q->FieldByName("AT")->GetAsString(), "13:45:30");
  EXPECT_EQ(q->FieldByName("STAMP")->GetAsString(), "2024-02-29 13:45:30");
  // A date-time counts days from 1899-12-30, and a pure date has no fraction.
  EXPECT_DOUBLE_EQ(q->FieldByName("DUE")->GetAsDateTime(), 45351.0);
  // GetData is told no buffer size, so the buffer must have room for the column's 20 characters
  // and the terminating null.
  char name[32];
  ASSERT_TRUE(q->FieldByName("NAME")->GetData(name));
  EXPECT_STREQ(name, "Tea");
  // Wrong-type access is an error naming the field, not a guess.
  try {
    q->FieldByName("DUE")->GetAsBoolean();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    // PostgreSQL folds unquoted names to lower case.
    EXPECT_TRUE(SameText(e.Message, "Cannot access field 'DUE' as type Boolean")) << e.Message;
  }
}

TEST_P(FieldTest, SubclassOverridesTakeEffectWhereTheAccessorsCallThem) {
  db->Exec("CREATE TABLE PRICES (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT DECIMAL(12,4))");
  db->Exec("INSERT INTO PRICES VALUES (1, 1.2345)");
  // The class is swapped in by overriding GetFieldClass, which must be in place before Open
  // because that is when the fields are created.
  class TCentsTable : public TTable {
   public:
    using TTable::TTable;
    TFieldClass GetFieldClass(TFieldType t) const override {
      return t == ftBCD ? TCentsField::StaticClass() : TTable::GetFieldClass(t);
    }
  } t(nullptr);
  t.SetDatabaseName(db->DatabaseName());
  t.SetTableName("PRICES");
  t.Open();
  TField* amount = t.FieldByName("AMOUNT");
  ASSERT_EQ(amount->ClassType(), TCentsField::StaticClass());
  EXPECT_EQ(amount->GetAsCurrency().Val, 12300);  // the override
  EXPECT_DOUBLE_EQ(amount->GetAsFloat(), 1.23);   // through the virtual GetAsCurrency
  EXPECT_EQ(amount->GetAsInteger(), 1);
  EXPECT_EQ(amount->GetAsString(), "1.2345");     // GetValue, not GetAsCurrency
  EXPECT_EQ(amount->GetDisplayText(), "1.2345");  // the stored value
  // One way of writing the field and the Val expected in the table afterwards. Each setter ends in
  // the overridden SetAsCurrency, so all of them round: 2.345 is 23450 and becomes 23500, 7.777 is
  // 77770 and becomes 77800.
  struct Write {
    std::function<void(TField*)> set;
    std::int64_t stored;
  };
  const Write writes[] = {
      {[](TField* f) { f->SetAsCurrency(Currency::FromRaw(56789)); }, 56800},
      {[](TField* f) { f->SetAsFloat(2.345); }, 23500},
      {[](TField* f) { f->SetAsString("7.777"); }, 77800},
      {[](TField* f) { f->SetAsInteger(3); }, 30000},
      {[](TField* f) { f->SetAsVariant(Variant(Currency::FromRaw(11111))); }, 11100},
  };
  for (const Write& w : writes) {
    // Post ends the edit, so every pass has to start a new one.
    t.Edit();
    w.set(amount);
    t.Post();
    Currency c;
    // GetValue does not pass through the rounding getter, so a rounded result here shows that the
    // value was rounded on its way in.
    ASSERT_TRUE(static_cast<TBCDField*>(amount)->GetValue(c));
    EXPECT_EQ(c.Val, w.stored);
  }
  // Reads the last write, 11100, back through the test's own connection, past the table and its
  // field class.
  EXPECT_EQ(db->Query("SELECT AMOUNT FROM PRICES")[0][0], "1.11");
}

// Parameterized tests run only when their suite is instantiated; without this line none of the
// tests above would run.
VOSKEL_INSTANTIATE_DATABASE_TESTS(FieldTest);

}  // namespace
