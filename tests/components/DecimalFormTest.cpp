// The component units' Register procedures, and TDecimalField in stored forms: Precision is
// written only when it is not 2, read back through SetPrecision, and a bad value stops the load
// with the precision message.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "components/ComponentTesting.h"
#include "platform/db/TestDatabase.h"
#include "vcl/DsgnIntf.h"
#include "voskel/DecimalField.h"
#include "voskel/DecimalQuery.h"
#include "voskel/DecimalTable.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::PrecisionMessage;

// The tests call the three Register procedures themselves, and more than once in the same process,
// so each procedure has to tolerate being repeated.
void RegisterUnits() {
  Decimalfield::Register();
  Decimalquery::Register();
  Decimaltable::Register();
}

// Searches every palette page, so a button put on an unexpected page is found as well.
bool OnAnyPage(TComponentClass Class) {
  for (const AnsiString& page : GetPalettePages())
    for (const TPaletteButton& b : GetPaletteButtons(page))
      if (b.ComponentClass == Class) return true;
  return false;
}

TEST(DecimalRegistration, DatasetsOnDataAccessAndTheFieldKnownByNameWithoutAButton) {
  // Start from a palette without this program's classes, which other tests may have registered.
  UnRegisterModuleClasses(FindHInstance(TDecimalField::StaticClass()));
  // GetClass answers nullptr for an unknown name, while FindClass raises, so only GetClass can
  // check this empty start.
  EXPECT_EQ(GetClass("TDecimalField"), nullptr);
  // A component already on the page keeps its place before the package's.
  const TComponentClass table[] = {TTable::StaticClass()};
  // The last argument is the highest index of the array, not its length: 0 registers one class.
  RegisterComponents("Data Access", table, 0);
  for (int round = 0; round < 2; ++round) {  // registering again changes nothing
    RegisterUnits();
    std::vector<TComponentClass> buttons;
    for (const TPaletteButton& b : GetPaletteButtons("Data Access"))
      buttons.push_back(b.ComponentClass);
    // Comparing the whole list checks order and duplicates together; a second button from round
    // two would make it longer.
    EXPECT_EQ(buttons,
              (std::vector<TComponentClass>{TTable::StaticClass(), TDecimalQuery::StaticClass(),
                                            TDecimalTable::StaticClass()}));
    EXPECT_EQ(FindClass("TDecimalField"), TDecimalField::StaticClass());
    // The lower-case spelling checks that class lookup ignores case.
    EXPECT_EQ(FindClass("tdecimalquery"), TDecimalQuery::StaticClass());
    EXPECT_EQ(FindClass("TDecimalTable"), TDecimalTable::StaticClass());
    const auto noIcon = GetNoIconClasses();
    // A count of exactly 1 also fails if the second round lists the class again.
    EXPECT_EQ(std::count(noIcon.begin(), noIcon.end(), TDecimalField::StaticClass()), 1);
    EXPECT_FALSE(OnAnyPage(TDecimalField::StaticClass()));
  }
}

const char* const BadPrecisionForm =
    "object Prices: TDecimalTable\n"
    "  TableName = 'PRICES'\n"
    "  object PricesAMOUNT: TDecimalField\n"
    "    FieldName = 'AMOUNT'\n"
    "    Precision = %s\n"
    "  end\n"
    "  object PricesFEE: TDecimalField\n"
    "    FieldName = 'FEE'\n"
    "  end\n"
    "end\n";

TEST(DecimalFieldForm, APrecisionAboveFourStopsTheLoadWithThePrecisionMessageAndFreesAll) {
  RegisterUnits();
  struct Case {
    const char* value;
    bool precisionError;  // else the reader refuses a value outside the Cardinal range
  };
  // 5 is the first value above the limit. 4294967295 is the largest Cardinal, so it still reaches
  // SetPrecision; -1 and 4294967296 fall just outside the range and stop in the reader.
  const Case cases[] = {
      {"7", true}, {"5", true}, {"4294967295", true}, {"-1", false}, {"4294967296", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char text[512];
    std::snprintf(text, sizeof text, BadPrecisionForm, c.value);
    TComponent owner(nullptr);
    try {
      ReadComponentText(text, &owner);
      ADD_FAILURE() << "the form loaded";
    } catch (const EReadError& e) {
      // EReadError derives from Exception, so its handler must come first or the general one would
      // take both kinds.
      EXPECT_FALSE(c.precisionError) << e.Message;
    } catch (const Exception& e) {
      // The field's own error and message, with the component, the property and the line.
      EXPECT_TRUE(c.precisionError);
      EXPECT_EQ(e.Message,
                AnsiString("Line 5: Property PricesAMOUNT.Precision: ") + PrecisionMessage);
      // The handler also accepts derived classes; typeid pins the exact class after the prefix was
      // added to the message.
      EXPECT_EQ(typeid(e), typeid(Exception));
    }
    EXPECT_EQ(owner.GetComponentCount(), 0);  // nothing half-built is left behind
  }
  // The same form with an allowed value loads.
  char text[512];
  // 4 is the highest precision allowed.
  std::snprintf(text, sizeof text, BadPrecisionForm, "4");
  std::unique_ptr<TComponent> root(ReadComponentText(text, nullptr));
  EXPECT_EQ(static_cast<TDecimalField*>(root->FindComponent("PricesAMOUNT"))->GetPrecision(), 4u);
}

class DecimalFormTest : public DatabaseTest {
 protected:
  // The base SetUp runs first because the statements below already use db.
  void SetUp() override {
    DatabaseTest::SetUp();
    RegisterUnits();
    db->Exec(
        "CREATE TABLE PRICES (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT DECIMAL(12,4), FEE "
        "DECIMAL(12,4))");
    // At precision 2 the value 0.0051 must round up to 0.01, so FEE shows whether its precision is
    // applied.
    db->Exec("INSERT INTO PRICES VALUES (1, 1.2345, 0.0051)");
  }
  // The display texts compared below expect a point as decimal separator.
  voskel::test::UsLocale locale;
};

TEST_P(DecimalFormTest, PersistentFieldsRoundTripWithPrecisionWrittenOnlyWhenNotTwo) {
  TDecimalTable table(nullptr);
  table.SetName("Prices");
  table.SetDatabaseName(db->DatabaseName());
  table.SetTableName("PRICES");
  struct Persistent {
    const char* name;
    const char* column;
    unsigned int precision;
  };
  const Persistent fields[] = {{"PricesAMOUNT", "AMOUNT", 4}, {"PricesFEE", "FEE", 2}};
  for (const Persistent& p : fields) {
    // The table owns the field and frees it, so there is no delete here.
    auto* f = new TDecimalField(&table);
    f->SetName(p.name);
    f->SetFieldName(p.column);
    f->SetPrecision(p.precision);
    f->SetDataSet(&table);
  }
  const AnsiString text = WriteComponentText(&table);
  EXPECT_NE(text.Pos("object PricesAMOUNT: TDecimalField"), 0) << text;
  EXPECT_NE(text.Pos("    Precision = 4\n"), 0) << text;
  EXPECT_EQ(text.Pos("Precision = 2"), 0) << text;
  // First and last match coincide, so the word occurs once: AMOUNT's line is there and FEE's is
  // not.
  EXPECT_EQ(text.str().find("Precision"), text.str().rfind("Precision")) << text;

  std::unique_ptr<TComponent> root(ReadComponentText(text, nullptr));
  auto* copy = dynamic_cast<TDecimalTable*>(root.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(WriteComponentText(copy), text);
  copy->Open();
  // False means Open used the fields loaded from the text instead of creating its own.
  EXPECT_FALSE(copy->GetDefaultFields());
  auto* amount = dynamic_cast<TDecimalField*>(copy->FieldByName("AMOUNT"));
  auto* fee = dynamic_cast<TDecimalField*>(copy->FieldByName("FEE"));
  ASSERT_NE(amount, nullptr);
  ASSERT_NE(fee, nullptr);
  EXPECT_EQ(amount->GetName(), "PricesAMOUNT");
  EXPECT_EQ(amount->GetPrecision(), 4u);
  EXPECT_EQ(fee->GetPrecision(), 2u);
  // Currency holds ten-thousandths: 1.2345 is 12345. FEE below gives 100, which is 0.01, and not
  // the stored 51.
  EXPECT_EQ(amount->GetAsCurrency().Val, 12345);
  EXPECT_EQ(fee->GetAsCurrency().Val, 100);
  EXPECT_EQ(amount->GetDisplayText(), "1.2345");
  EXPECT_EQ(fee->GetDisplayText(), "0.01");
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(DecimalFormTest);

}  // namespace
