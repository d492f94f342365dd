// Persistent fields from a stored form: created by the form reader, joined to their dataset,
// bound to their columns by name when the dataset opens, written back with the form.
#include <gtest/gtest.h>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;

class TextFormTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec("CREATE TABLE INVOICES (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT DECIMAL(12,4))");
    db->Exec("INSERT INTO INVOICES VALUES (1, 1234.5678), (2, 0.5)");
  }
  // A form with one query over INVOICES and the given nested field objects.
  std::string Form(const std::string& fields) const {
    return "object Query1: TQuery\n"
           "  DatabaseName = '" +
           db->DatabaseName().str() +
           "'\n"
           "  SQL.Strings = (\n"
           "    'SELECT ID, AMOUNT FROM INVOICES ORDER BY ID')\n"
           "  Active = True\n" +
           fields + "end\n";
  }
};

TEST_P(TextFormTest, PersistentFieldsAreBoundByNameWhenTheFormOpensTheDataset) {
  const std::string text = Form(
      "  object Query1AMOUNT: TBCDField\n"
      "    FieldName = 'AMOUNT'\n"
      "    DisplayLabel = 'Amount'\n"
      "    DisplayFormat = '#,##0.00'\n"
      "    Precision = 12\n"
      "  end\n");
  std::unique_ptr<TComponent> root(ReadComponentText(text.c_str(), nullptr));
  auto* q = dynamic_cast<TQuery*>(root.get());
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->GetActive());  // Active applied once everything was read
  ASSERT_EQ(q->GetFieldCount(), 1);
  EXPECT_FALSE(q->GetDefaultFields());
  EXPECT_EQ(q->FindField("ID"), nullptr);  // a column without a persistent field stays unseen
  auto* amount = dynamic_cast<TBCDField*>(q->FieldByName("AMOUNT"));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->GetName(), "Query1AMOUNT");
  EXPECT_EQ(amount->GetOwner(), q);
  EXPECT_EQ(amount->GetDisplayLabel(), "Amount");
  EXPECT_EQ(amount->GetPrecision(), 12);
  EXPECT_EQ(amount->GetAsCurrency().Val, 12345678);
  EXPECT_EQ(amount->GetDisplayText(), FormatCurr("#,##0.00", Currency::FromRaw(12345678)));

  // Closing keeps persistent fields; they bind again on the next open.
  q->Close();
  EXPECT_EQ(q->GetFieldCount(), 1);
  q->Open();
  q->Next();
  EXPECT_EQ(amount->GetAsCurrency().Val, 5000);

  const std::string written = WriteComponentText(q).str();
  for (const char* part :
       {"object Query1: TQuery", "SQL.Strings = (", "Active = True",
        "object Query1AMOUNT: TBCDField", "FieldName = 'AMOUNT'", "Precision = 12"})
    EXPECT_NE(written.find(part), std::string::npos) << part << " in\n" << written;
  EXPECT_EQ(written.find("Visible"), std::string::npos) << written;  // defaults are left out
}

TEST_P(TextFormTest, DefaultFieldsAreNeverWrittenWithTheForm) {
  std::unique_ptr<TComponent> root(ReadComponentText(Form("").c_str(), nullptr));
  auto* q = dynamic_cast<TQuery*>(root.get());
  ASSERT_EQ(q->GetFieldCount(), 2);
  EXPECT_TRUE(q->GetDefaultFields());
  EXPECT_EQ(WriteComponentText(q).str().find("object Query1ID"), std::string::npos);
}

TEST_P(TextFormTest, AMissingColumnOrAnotherTypeIsAnErrorNamingTheField) {
  struct Case {
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"  object Query1AMOUNT: TIntegerField\n    FieldName = 'AMOUNT'\n  end\n",
       "Query1: Type mismatch for field 'AMOUNT', expecting: Integer actual: BCD"},
      {"  object Query1NOPE: TBCDField\n    FieldName = 'NOPE'\n  end\n",
       "Query1: Field 'NOPE' not found"},
  };
  for (const Case& c : cases) {
    try {
      std::unique_ptr<TComponent> root(ReadComponentText(Form(c.field).c_str(), nullptr));
      ADD_FAILURE() << "no error for\n" << c.field;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

// A form's integer field may be narrower than its column: the dataset opens and reads every
// row, and only a value the field cannot hold shows as unreadable, its getters raising.
TEST_P(TextFormTest, ADeclaredIntegerFieldNarrowerThanItsColumnReadsWhatFits) {
  db->Exec("CREATE TABLE WIDE (ID BIGINT NOT NULL PRIMARY KEY, N BIGINT)");
  struct Case {
    const char* cls;
    const char* value;
    bool fits;
  };
  const Case cases[] = {
      {"TIntegerField", "2147483647", true},
      {"TIntegerField", "-2147483648", true},
      {"TIntegerField", "3000000000", false},
      {"TIntegerField", "-2147483649", false},
      {"TSmallintField", "32767", true},
      {"TSmallintField", "40000", false},
      {"TLargeintField", "9223372036854775807", true},
  };
  for (const Case& c : cases) {
    db->Exec("DELETE FROM WIDE");
    db->Exec(std::string("INSERT INTO WIDE VALUES (1, 7), (2, ") + c.value + "), (3, 8)");
    const std::string form = "object Query1: TQuery\n  DatabaseName = '" +
                             db->DatabaseName().str() +
                             "'\n  SQL.Strings = (\n    'SELECT ID, N FROM WIDE ORDER BY ID')\n"
                             "  Active = True\n  object Query1N: " +
                             c.cls + "\n    FieldName = 'N'\n  end\nend\n";
    std::unique_ptr<TComponent> root(ReadComponentText(form.c_str(), nullptr));
    auto* q = dynamic_cast<TQuery*>(root.get());
    ASSERT_NE(q, nullptr);
    TField* n = q->FieldByName("N");
    EXPECT_EQ(n->GetAsString(), "7") << c.cls << " " << c.value;
    q->Next();
    if (c.fits) {
      EXPECT_EQ(n->GetAsString(), c.value) << c.cls;
    } else {
      EXPECT_EQ(n->GetValueState(), vsUnreadable) << c.cls << " " << c.value;
      try {
        n->GetAsString();
        ADD_FAILURE() << c.cls << " gave " << c.value;
      } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.Pos("field cannot hold (the column is"), 0) << e.Message;
      }
    }
    q->Next();
    EXPECT_EQ(n->GetAsString(), "8") << c.cls << " " << c.value;  // the rows after read on
  }
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(TextFormTest);

}  // namespace
