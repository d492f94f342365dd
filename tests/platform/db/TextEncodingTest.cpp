// Texts between the framework's Windows-1251 and the engines' UTF-8: converted both ways, a
// character the code page lacks reads as '?' without failing the read, and such a stored text
// survives an edit of another column byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawRows;
using voskel::test::SqliteTestDatabase;

const std::string kRussianAnsi =
    "\xcf\xf0\xe8\xe2\xe5\xf2 \x88\xa0";  // "Привет €" + no-break space
const std::string kRussianUtf8 =
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x82\xac\xc2\xa0";
const std::string kEmoji = "\xf0\x9f\x98\x80";  // not in Windows-1251

class TextEncodingTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), N INTEGER)");
  }
  RawRows Names() { return db->Query("SELECT NAME FROM T ORDER BY ID"); }
};

TEST_P(TextEncodingTest, TextsAreConvertedBothWays) {
  db->Exec("INSERT INTO T VALUES (1, '" + kRussianUtf8 + "', 1)");
  auto t = OpenTable();
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), kRussianAnsi);
  EXPECT_EQ(t->FieldByName("NAME")->GetTextLoss(), tlNone);
  t->Append();
  t->FieldByName("ID")->SetAsInteger(2);
  t->FieldByName("NAME")->SetAsString(("Mix " + kRussianAnsi).c_str());
  t->Post();
  EXPECT_EQ(Names(), (RawRows{{kRussianUtf8}, {"Mix " + kRussianUtf8}}));

  // Parameters, literals and the engine's messages.
  TQuery q(nullptr);
  q.SetDatabaseName(db->DatabaseName());
  q.GetSQL()->SetText(("SELECT ID, '" + kRussianAnsi + "' AS W FROM T WHERE NAME = :NAME").c_str());
  q.ParamByName("NAME")->SetAsString(kRussianAnsi.c_str());
  q.Open();
  EXPECT_EQ(q.FieldByName("ID")->GetAsInteger(), 1);
  EXPECT_EQ(q.FieldByName("W")->GetAsString(), kRussianAnsi);
  q.Close();
  q.GetSQL()->SetText("SELECT \xd1\xf3\xec\xec\xe0 FROM T");  // a column "Сумма" T lacks
  try {
    q.Open();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.Pos("\xd1\xf3\xec\xec\xe0"), 0) << e.what();
  }
}

// A stored text with a character Windows-1251 lacks reads with '?' in its place, the rest of the
// grid reads, and an edit of another column leaves the stored text as it is; assigning the field
// writes the new text.
TEST_P(TextEncodingTest, AMissingCharacterIsNeverFatalNorLostByAWrite) {
  const std::string stored = "a" + kEmoji + " " + kRussianUtf8;
  db->Exec("INSERT INTO T VALUES (1, 'plain', 1), (2, '" + stored + "', 2), (3, 'after', 3)");
  auto t = OpenTable();
  EXPECT_EQ(t->GetRecordCount(), 3);
  t->Next();
  TField* name = t->FieldByName("NAME");
  EXPECT_EQ(name->GetAsString(), "a? " + kRussianAnsi);
  EXPECT_EQ(name->GetTextLoss(), tlMissingCharacter);
  std::string engine;
  EXPECT_TRUE(name->GetEngineText(engine));  // every character, in UTF-8
  EXPECT_EQ(engine, stored);
  t->Edit();
  t->FieldByName("N")->SetAsInteger(20);
  t->Post();
  EXPECT_EQ(db->Query("SELECT NAME, N FROM T WHERE ID = 2"), (RawRows{{stored, "20"}}));
  EXPECT_EQ(name->GetTextLoss(), tlMissingCharacter);
  engine.clear();
  EXPECT_TRUE(name->GetEngineText(engine));
  EXPECT_EQ(engine, stored);

  t->Edit();
  name->SetAsString(name->GetAsString());  // assigned: the text as it reads now is written
  EXPECT_EQ(name->GetTextLoss(), tlNone);
  EXPECT_FALSE(name->GetEngineText(engine));
  t->Post();
  EXPECT_EQ(db->Query("SELECT NAME FROM T WHERE ID = 2"), (RawRows{{"a? " + kRussianUtf8}}));
  EXPECT_EQ(name->GetTextLoss(), tlNone);
  EXPECT_FALSE(name->GetEngineText(engine));
  t->Next();
  EXPECT_FALSE(name->GetEngineText(engine));  // nothing was replaced
}

// With '?' for the emoji, "a😀" would name the column "a?" beside it: the table is refused for
// editing, and a query reads it.
TEST_P(TextEncodingTest, AColumnNameTheCodePageLacksIsReadNeverWrittenBy) {
  db->Exec("CREATE TABLE E (ID INTEGER PRIMARY KEY, \"a\xf0\x9f\x98\x80\" TEXT, \"a?\" TEXT)");
  db->Exec("INSERT INTO E VALUES (1, 'emoji', 'question')");
  TTable t(nullptr);
  t.SetDatabaseName(db->DatabaseName());
  t.SetTableName("E");
  try {
    t.Open();
    ADD_FAILURE() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.Pos("column named 'a?'"), 0) << e.Message;
  }
  TQuery q(nullptr);
  q.SetDatabaseName(db->DatabaseName());
  q.GetSQL()->SetText("SELECT * FROM E ORDER BY ID");
  q.Open();
  ASSERT_EQ(q.GetFields()->GetCount(), 3);
  EXPECT_EQ(q.GetFields()->operator[](1)->GetFieldName(), "a?");
  EXPECT_EQ(q.GetFields()->operator[](1)->GetAsString(), "emoji");
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(TextEncodingTest);

class SqliteTextTest : public ::testing::Test {
 protected:
  std::unique_ptr<TTable> OpenTable(const std::string& Name) {
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabaseName(Name.c_str());
    t->SetTableName("T");
    t->Open();
    return t;
  }
  std::string RawName() const { return "file:" + db.File() + "?encoding=cp1251"; }
  SqliteTestDatabase db;
};

// A file of older builds holds Windows-1251 bytes: read as UTF-8 each malformed sequence is
// '?' and the field says the text is no UTF-8; named with encoding=cp1251 the bytes pass as
// they are both ways.
TEST_F(SqliteTextTest, TheEncodingParameterKeepsAFilesBytes) {
  db.Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, N INTEGER)");
  db.Exec(
      "INSERT INTO T VALUES (1, CAST(X'"
      "CFF0E8E2E5F2"
      "' AS TEXT), 1)");
  {
    auto t = OpenTable(db.File());
    EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "??????");
    EXPECT_EQ(t->FieldByName("NAME")->GetTextLoss(), tlNotUtf8);
    t->Edit();
    t->FieldByName("N")->SetAsInteger(2);
    t->Post();
  }
  EXPECT_EQ(db.Query("SELECT hex(NAME), N FROM T"), (RawRows{{"CFF0E8E2E5F2", "2"}}));
  auto t = OpenTable(RawName());
  EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "\xcf\xf0\xe8\xe2\xe5\xf2");
  EXPECT_EQ(t->FieldByName("NAME")->GetTextLoss(), tlNone);
  t->Append();
  t->FieldByName("ID")->SetAsInteger(2);
  t->FieldByName("NAME")->SetAsString("\xc4\xe0");
  t->Post();
  EXPECT_EQ(db.Query("SELECT hex(NAME) FROM T WHERE ID = 2"), (RawRows{{"C4E0"}}));
}

TEST_F(SqliteTextTest, AnUnknownEncodingIsRefusedBeforeAFileIsMade) {
  const std::string missing = db.File() + ".new";
  for (const std::string& name : {"file:" + missing + "?encoding=koi8-r",
                                  "file:" + missing + "?mode=rwc&%65ncoding=latin1#x"}) {
    TQuery q(nullptr);
    q.SetDatabaseName(name.c_str());
    q.GetSQL()->SetText("SELECT 1");
    try {
      q.Open();
      ADD_FAILURE() << name << " opened";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.Pos("encoding=cp1251"), 0) << e.Message;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << name;
  }
  TQuery q(nullptr);
  q.SetDatabaseName(("file:" + missing + "?encoding=UTF8").c_str());
  q.GetSQL()->SetText("SELECT 1");
  q.Open();  // SQLite ignores the parameter and makes the file under its own name
  EXPECT_TRUE(std::filesystem::exists(missing));
}

}  // namespace
