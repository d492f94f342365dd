// What is particular to PostgreSQL: its column types and their fields, NUMERIC values of any
// length kept exact both ways, server errors with their SQLSTATE, tables without a key, and one
// session serving a reading cursor and writes at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/db/PgTestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::PgOnlyTest;
using voskel::test::RawRows;

class PgEngineTest : public PgOnlyTest {
 protected:
  std::unique_ptr<TQuery> Open(const std::string& Sql, bool UniDirectional = false) {
    auto q = std::make_unique<TQuery>(nullptr);
    q->SetName("Query1");
    q->SetDatabaseName(db->DatabaseName());
    q->SetUniDirectional(UniDirectional);
    q->GetSQL()->SetText(Sql.c_str());
    q->Open();
    return q;
  }
  std::unique_ptr<TTable> OpenTable(const char* Name) {
    auto t = std::make_unique<TTable>(nullptr);
    t->SetName("Table1");
    t->SetDatabaseName(db->DatabaseName());
    t->SetTableName(Name);
    t->Open();
    return t;
  }
  static std::string BcdText(const TField* Field) {
    FMTBcd bcd;
    if (!Field->GetData(&bcd)) return "null";
    return FMTBCDToText(bcd).str();
  }
  static FMTBcd Bcd(const char* Text) {
    FMTBcd b;
    EXPECT_TRUE(TextToFMTBCD(Text, b)) << Text;
    return b;
  }
};

// A timestamptz keeps its offset, shown in the session's time zone, and every value keeps the
// microseconds its column has; written back, each is the same instant.
TEST_F(PgEngineTest, TimesKeepTheirOffsetAndMicroseconds) {
  db->Exec("CREATE TABLE z (id integer PRIMARY KEY, zoned timestamptz, stamp timestamp, at time)");
  db->Exec(
      "INSERT INTO z VALUES (1, '2024-02-29 13:45:30.123456+00', '2024-02-29 13:45:30.000001', "
      "'23:59:59.999999'), (2, '2024-02-29 13:45:30.5+00', '1900-01-01 00:00:00.25', "
      "'00:00:00.001')");
  const std::string server = voskel::test::PgServerName();
  struct Case {
    const char* zone;
    const char* zoned1;
    const char* zoned2;
  } cases[] = {
      {"UTC", "2024-02-29 13:45:30.123456+00", "2024-02-29 13:45:30.5+00"},
      {"Asia/Kolkata", "2024-02-29 19:15:30.123456+05:30", "2024-02-29 19:15:30.5+05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    TQuery q(nullptr);
    q.SetDatabaseName(
        voskel::test::WithPgOption(server, "options",
                                   "-c search_path=" + db->Schema() + " -c TimeZone=" + c.zone)
            .c_str());
    q.GetSQL()->SetText("SELECT zoned, stamp, at FROM z ORDER BY id");
    q.Open();
    EXPECT_EQ(q.FieldByName("zoned")->GetAsString(), c.zoned1);
    EXPECT_EQ(q.FieldByName("stamp")->GetAsString(), "2024-02-29 13:45:30.000001");
    EXPECT_EQ(q.FieldByName("at")->GetAsString(), "23:59:59.999999");
    q.Next();
    EXPECT_EQ(q.FieldByName("zoned")->GetAsString(), c.zoned2);
    EXPECT_EQ(q.FieldByName("stamp")->GetAsString(), "1900-01-01 00:00:00.250");
    EXPECT_EQ(q.FieldByName("at")->GetAsString(), "00:00:00.001");
  }
  auto t = OpenTable("z");
  t->Edit();
  t->FieldByName("stamp")->SetAsString("2024-02-29 13:45:30.000002");
  t->FieldByName("zoned")->SetAsString("2024-03-01 00:00:00.654321+02");
  t->Post();
  EXPECT_EQ(
      db->ServerQuery("SELECT zoned AT TIME ZONE 'UTC', stamp, at FROM z WHERE id = 1"),
      (RawRows{{"2024-02-29 22:00:00.654321", "2024-02-29 13:45:30.000002", "23:59:59.999999"}}));
}

// A stored form that declares a date-time field for a timestamptz (a time field for a timetz)
// opens: the field holds the instant in the session's time zone (a timetz's time at its own
// offset), and a value written through it is taken in that zone.
TEST_F(PgEngineTest, DeclaredDateTimeFieldsReadZonedTimesInTheSessionsZone) {
  db->Exec("CREATE TABLE zt (id integer PRIMARY KEY, zoned timestamptz, atz timetz)");
  db->Exec(
      "INSERT INTO zt VALUES (1, '2024-02-29 13:45:30.5+00', '13:45:30+02'), (2, 'infinity', "
      "NULL)");
  const std::string name =
      voskel::test::WithPgOption(voskel::test::PgServerName(), "options",
                                 "-c search_path=" + db->Schema() + " -c TimeZone=Asia/Kolkata");
  const std::string form = "object Table1: TTable\n  DatabaseName = '" + name +
                           "'\n  TableName = 'zt'\n  Active = True\n"
                           "  object Table1zoned: TDateTimeField\n    FieldName = 'zoned'\n  end\n"
                           "  object Table1atz: TTimeField\n    FieldName = 'atz'\n  end\nend\n";
  std::unique_ptr<TComponent> root(ReadComponentText(form.c_str(), nullptr));
  auto* t = dynamic_cast<TTable*>(root.get());
  ASSERT_NE(t, nullptr);
  TField* zoned = t->FieldByName("zoned");
  EXPECT_EQ(zoned->GetAsString(), "2024-02-29 19:15:30.500");
  EXPECT_DOUBLE_EQ(zoned->GetAsDateTime(), 45351.0 + (19 * 3600 + 15 * 60 + 30.5) / 86400.0);
  EXPECT_EQ(t->FieldByName("atz")->GetAsString(), "13:45:30");
  t->Edit();
  zoned->SetAsString("2024-03-01 10:00:00");
  t->Post();
  EXPECT_EQ(db->ServerQuery("SELECT zoned AT TIME ZONE 'UTC', atz FROM zt WHERE id = 1"),
            (RawRows{{"2024-03-01 04:30:00", "13:45:30+02"}}));
  t->Next();
  EXPECT_EQ(zoned->GetValueState(), vsUnreadable);  // no instant of the years 1 to 9999
  // Without a declared field the column keeps its offset.
  auto q = Open("SELECT zoned FROM zt WHERE id = 1");
  EXPECT_TRUE(q->FieldByName("zoned")->InheritsFrom(TStringField::StaticClass()));
}

// Money travels as its exact digits: every value of the Currency range reads as the server
// holds it (10^13 and beyond too) and is written back digit for digit; one beyond the range
// shows the marker and the rows after it read on.
TEST_F(PgEngineTest, MoneyReadsAndWritesItsExactDigits) {
  db->Exec("CREATE TABLE cash (id integer PRIMARY KEY, m money)");
  db->Exec(
      "INSERT INTO cash SELECT g, (CASE g % 4 WHEN 0 THEN random() * 1e14 WHEN 1 THEN random() "
      "* 1e12 WHEN 2 THEN -random() * 9e14 ELSE random() * 100 END)::numeric(20,2)::money "
      "FROM generate_series(1, 500) g");
  db->Exec("INSERT INTO cash VALUES (501, '92233720368547758.07'), (502, 891965073371.44)");
  const RawRows expected = db->ServerQuery("SELECT m::numeric::text FROM cash ORDER BY id");
  auto t = OpenTable("cash");
  for (std::size_t row = 0; row < expected.size(); ++row, t->Next()) {
    SCOPED_TRACE(*expected[row][0]);
    TField* m = t->FieldByName("m");
    if (row == 500) {
      EXPECT_EQ(m->GetValueState(), vsUnreadable);
      continue;
    }
    Currency parsed;
    ASSERT_TRUE(TryStrToCurr(expected[row][0]->c_str(), parsed));
    EXPECT_EQ(m->GetAsCurrency(), parsed);
    EXPECT_EQ(m->GetAsString(), CurrToStr(parsed));
  }
  EXPECT_TRUE(t->GetEof());
  t->Append();
  t->FieldByName("id")->SetAsInteger(600);
  t->FieldByName("m")->SetAsCurrency(Currency::FromRaw(1234567890123456300));
  t->Post();
  t->Append();
  t->FieldByName("id")->SetAsInteger(601);
  t->FieldByName("m")->SetAsString("-922337203685477.58");
  t->Post();
  EXPECT_EQ(db->ServerQuery("SELECT m::numeric::text FROM cash WHERE id >= 600 ORDER BY id"),
            (RawRows{{"123456789012345.63"}, {"-922337203685477.58"}}));
  EXPECT_EQ(t->FieldByName("m")->GetAsCurrency(), Currency::FromRaw(-9223372036854775800));
}

TEST_F(PgEngineTest, ValuesWrittenThroughFieldsReachTheServerExactly) {
  db->Exec(
      "CREATE TABLE t (id integer PRIMARY KEY, price numeric(12,4), cash money, rate double "
      "precision, paid boolean, due date, stamp timestamp, note text, raw bytea)");
  auto t = OpenTable("t");
  t->Append();
  t->FieldByName("id")->SetAsInteger(1);
  t->FieldByName("price")->SetAsCurrency(Currency::FromRaw(-12345678));
  t->FieldByName("cash")->SetAsFloat(1234.5);
  t->FieldByName("rate")->SetAsFloat(0.1);
  t->FieldByName("paid")->SetAsBoolean(false);
  t->FieldByName("due")->SetAsString("2024-02-29");
  t->FieldByName("stamp")->SetAsString("2024-02-29 23:59:59.5");
  t->FieldByName("note")->SetAsString("it's \"quoted\"; -- not a comment");
  t->FieldByName("raw")->SetAsString(std::string("\0\\x'", 4));
  t->Post();
  EXPECT_EQ(db->ServerQuery(
                "SELECT price, cash, rate, paid, due, stamp, note, encode(raw, 'hex') FROM t"),
            (RawRows{{"-1234.5678", "$1,234.50", "0.1", "f", "2024-02-29", "2024-02-29 23:59:59.5",
                      "it's \"quoted\"; -- not a comment", "005c7827"}}));
  // More places than money keeps are refused, not rounded.
  t->Edit();
  t->FieldByName("cash")->SetAsFloat(1.005);
  EXPECT_THROW(t->Post(), EDatabaseError);
  EXPECT_EQ(t->GetState(), dsEdit);
  t->Cancel();
  EXPECT_EQ(db->ServerQuery("SELECT cash FROM t")[0][0], "$1,234.50");
}

TEST_F(PgEngineTest, NumericBeyondTheCurrencyRangeShowsBcdOverflowAndRaisesNothing) {
  db->Exec("CREATE TABLE n (id integer PRIMARY KEY, v numeric(30,4))");
  db->Exec(
      "INSERT INTO n VALUES (1, 922337203685477.5807), (2, 922337203685477.5808), "
      "(3, -12345678901234567890.1234)");
  auto q = Open("SELECT v FROM n ORDER BY id");
  auto* v = dynamic_cast<TBCDField*>(q->FieldByName("v"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetAsCurrency().Val, INT64_MAX);  // the largest Currency still fits
  for (int row = 2; row <= 3; ++row) {
    q->Next();
    EXPECT_NO_THROW({
      EXPECT_EQ(v->GetDisplayText(), "BCD Overflow") << row;
      EXPECT_EQ(v->GetEditText(), "BCD Overflow") << row;
    });
    v->SetCurrency(true);
    EXPECT_EQ(v->GetDisplayText(), "BCD Overflow");
    v->SetCurrency(false);
  }
}

TEST_F(PgEngineTest, TwentyDigitValuesRoundTripExactly) {
  db->Exec(
      "CREATE TABLE n (id integer PRIMARY KEY, w numeric(20,0), m numeric(20,4), f "
      "numeric(20,20))");
  const char* values[][3] = {
      {"12345678901234567890", "1234567890123456.7891", "0.12345678901234567891"},
      {"-99999999999999999999", "-9999999999999999.9999", "-0.99999999999999999999"},
      {"10000000000000000001", "1000000000000000.0001", "0.00000000000000000001"},
  };
  // In through bound parameters, out through the fields' records.
  auto ins = std::make_unique<TQuery>(nullptr);
  ins->SetDatabaseName(db->DatabaseName());
  ins->GetSQL()->SetText("INSERT INTO n VALUES (:ID, :W, :M, :F)");
  for (int i = 0; i < 3; ++i) {
    ins->ParamByName("ID")->SetAsInteger(i + 1);
    ins->ParamByName("W")->SetAsBCD(Bcd(values[i][0]));
    ins->ParamByName("M")->SetAsBCD(Bcd(values[i][1]));
    ins->ParamByName("F")->SetAsBCD(Bcd(values[i][2]));
    ins->ExecSQL();
  }
  RawRows raw = db->ServerQuery("SELECT w, m, f FROM n ORDER BY id");
  auto t = OpenTable("n");
  for (int i = 0; i < 3; ++i, t->Next()) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(raw[i][c], values[i][c]);
      EXPECT_EQ(BcdText(t->GetFields()->GetField(c + 1)), values[i][c]);
    }
  }
  // Back through a table edit: each value moves one row down.
  t->First();
  for (int i = 0; i < 3; ++i, t->Next()) {
    t->Edit();
    for (int c = 0; c < 3; ++c) {
      const FMTBcd b = Bcd(values[(i + 2) % 3][c]);
      t->GetFields()->GetField(c + 1)->SetData(&b);
    }
    t->Post();
  }
  raw = db->ServerQuery("SELECT w, m, f FROM n ORDER BY id");
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(raw[i][c], values[(i + 2) % 3][c]);
}

TEST_F(PgEngineTest, ExecSqlCountsTheRowsWrittenOnly) {
  db->Exec("CREATE TABLE a (id integer PRIMARY KEY)");
  TQuery q(nullptr);
  q.SetDatabaseName(("  " + db->DatabaseName().str() + " ").c_str());  // blanks around are fine
  const std::pair<const char*, int> cases[] = {
      {"INSERT INTO a SELECT generate_series(1, 5)", 5},
      {"UPDATE a SET id = id + 10 WHERE id > 3 RETURNING id", 2},  // read to its end
      {"SELECT * FROM a", 0},
      {"DELETE FROM a WHERE id < 3", 2},
      {"CREATE INDEX ON a (id)", 0},
  };
  for (const auto& [sql, rows] : cases) {
    q.GetSQL()->SetText(sql);
    q.ExecSQL();
    EXPECT_EQ(q.GetRowsAffected(), rows) << sql;
  }
  EXPECT_EQ(db->ServerQuery("SELECT id FROM a ORDER BY id"), (RawRows{{"3"}, {"14"}, {"15"}}));
}

// The framework's texts are Windows-1251: the session asks the server to convert, so Russian
// text reaches a UTF-8 database as proper UTF-8 and comes back as the same 8-bit bytes.
TEST_F(PgEngineTest, TextsTravelInTheFrameworksCodePage) {
  const char* cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";  // "Privet" in Cyrillic, Windows-1251
  const char* utf8 = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
  db->Exec("CREATE TABLE t (id integer PRIMARY KEY, name text)");
  db->Exec(std::string("INSERT INTO t VALUES (1, '") + utf8 + "')");
  TQuery q(nullptr);
  q.SetDatabaseName(db->DatabaseName());
  q.GetSQL()->SetText("INSERT INTO t VALUES (2, :NAME)");
  q.ParamByName("NAME")->SetAsString(cp1251);
  q.ExecSQL();
  EXPECT_EQ(db->ServerQuery("SELECT name FROM t WHERE id = 2"), (RawRows{{utf8}}));
  auto read = Open("SELECT name FROM t ORDER BY id");
  for (; !read->GetEof(); read->Next()) EXPECT_EQ(read->FieldByName("name")->GetAsString(), cp1251);
}

// The same for every other text between the two: SQL literals, table and column names (quoted
// and looked up), the server's messages; a character Windows-1251 lacks reads as '?', and the
// field says so.
TEST_F(PgEngineTest, NamesLiteralsAndMessagesTravelInTheFrameworksCodePageToo) {
  const std::string table = "\xd1\xf7\xb8\xf2";       // "Schyot", with the letter yo
  const std::string column = "\xd1\xf3\xec\xec\xe0";  // "Summa"
  const std::string word = "\xcf\xf0\xe8\xe2\xe5\xf2";
  TQuery make(nullptr);
  make.SetDatabaseName(db->DatabaseName());
  make.GetSQL()->SetText(("CREATE TABLE \"" + table + "\" (id integer PRIMARY KEY, \"" + column +
                          "\" numeric(12,2), note text)")
                             .c_str());
  make.ExecSQL();
  make.GetSQL()->SetText(
      ("INSERT INTO \"" + table + "\" VALUES (1, 5.25, '" + word + "')").c_str());
  make.ExecSQL();

  auto t = OpenTable(table.c_str());
  ASSERT_NE(t->FindField(column.c_str()), nullptr);
  EXPECT_EQ(t->FieldByName("note")->GetAsString(), word);
  t->Append();
  t->FieldByName("id")->SetAsInteger(2);
  t->FieldByName(column.c_str())->SetAsCurrency(Currency(7));
  t->FieldByName("note")->SetAsString((word + "!").c_str());
  t->Post();
  EXPECT_EQ(db->ServerQuery("SELECT note FROM \"\xd0\xa1\xd1\x87\xd1\x91\xd1\x82\" WHERE id = 2"),
            (RawRows{{"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82!"}}));

  make.GetSQL()->SetText(("DO $$ BEGIN RAISE EXCEPTION '" + word + "'; END $$").c_str());
  try {
    make.ExecSQL();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.str().find(word), std::string::npos) << e.Message.str();
  }

  db->Exec("INSERT INTO \"\xd0\xa1\xd1\x87\xd1\x91\xd1\x82\" VALUES (3, 1, '\xe4\xb8\xad')");
  auto q = Open("SELECT note FROM \"" + table + "\" WHERE id = 3");
  EXPECT_EQ(q->FieldByName("note")->GetAsString(), "?");
  EXPECT_EQ(q->FieldByName("note")->GetTextLoss(), tlMissingCharacter);
}

// The bytes stay right however the encodings fall: a database that is not UTF-8 (SQL_ASCII
// keeps the framework's bytes as they are), a session switched to another client encoding and
// back, and a role whose name is not ASCII.
TEST_F(PgEngineTest, TextsStayRightWhateverTheDatabaseAndSessionEncodings) {
  const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";
  const std::string utf8 = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
  const std::string server = voskel::test::PgServerName();
  const std::string pid = std::to_string(getpid());
  voskel::test::PgRaw admin(server);
  const auto writeAndRead = [&](const std::string& Name, int Id) {
    TQuery write(nullptr);
    write.SetDatabaseName(Name.c_str());
    write.GetSQL()->SetText("INSERT INTO t VALUES (:ID, :S)");
    write.ParamByName("ID")->SetAsInteger(Id);
    write.ParamByName("S")->SetAsString(cp1251.c_str());
    write.ExecSQL();
    TQuery read(nullptr);
    read.SetDatabaseName(Name.c_str());
    read.GetSQL()->SetText(("SELECT s FROM t WHERE id = " + std::to_string(Id)).c_str());
    read.Open();
    EXPECT_EQ(read.FieldByName("s")->GetAsString(), cp1251) << Id;
  };

  const std::string asciiDb = "voskel_ascii_" + pid;
  try {
    admin.Exec("CREATE DATABASE " + asciiDb +
               " ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "the server's role may not create databases: " << e.what();
  }
  {
    const std::string name = voskel::test::WithPgOption(server, "dbname", asciiDb);
    voskel::test::PgRaw raw(name);
    raw.Exec("CREATE TABLE t (id integer PRIMARY KEY, s text)");
    writeAndRead(name, 1);
    EXPECT_EQ(raw.Query("SELECT s FROM t WHERE id = 1"), (RawRows{{cp1251}}));
  }
  admin.Exec("DROP DATABASE " + asciiDb + " WITH (FORCE)");

  db->Exec("CREATE TABLE t (id integer PRIMARY KEY, s text)");
  const std::string name = db->DatabaseName().str();
  TQuery set(nullptr);
  set.SetDatabaseName(name.c_str());
  set.GetSQL()->SetText("SET client_encoding TO 'WIN1251'");
  set.ExecSQL();
  writeAndRead(name, 2);  // the server converts now
  set.GetSQL()->SetText("SET client_encoding TO 'UTF8'");
  set.ExecSQL();
  writeAndRead(name, 3);  // and this side again
  EXPECT_EQ(db->ServerQuery("SELECT s FROM t ORDER BY id"), (RawRows{{utf8}, {utf8}}));

  const std::string role = "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd_" + pid;  // "Ivan"
  try {
    admin.Exec("CREATE ROLE \"" + role + "\" LOGIN");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "the server's role may not create roles: " << e.what();
  }
  {
    TQuery who(nullptr);
    who.SetDatabaseName(
        voskel::test::WithPgOption(name, "user", "\xc8\xe2\xe0\xed_" + pid).c_str());
    who.GetSQL()->SetText("SELECT current_user AS u");
    who.Open();
    EXPECT_EQ(who.FieldByName("u")->GetAsString(), "\xc8\xe2\xe0\xed_" + pid);
  }
  admin.Exec("DROP ROLE \"" + role + "\"");
}

// What the server says besides results (a warning while logging in, RAISE WARNING) is kept by
// the session and never printed.
TEST_F(PgEngineTest, ServerNoticesAreNeverPrinted) {
  const std::string role = "voskel_notice_" + std::to_string(::getpid());
  const std::string config = "public." + role;
  try {
    db->Exec("CREATE ROLE " + role + " LOGIN");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "the server's role may not create roles: " << e.what();
  }
  // A setting that names a dropped configuration draws a warning at every login.
  db->Exec("CREATE TEXT SEARCH CONFIGURATION " + config + " (COPY = pg_catalog.simple)");
  db->Exec("ALTER ROLE " + role + " SET default_text_search_config = '" + config + "'");
  db->Exec("DROP TEXT SEARCH CONFIGURATION " + config);
  ::testing::internal::CaptureStderr();
  {
    TQuery q(nullptr);
    q.SetDatabaseName(voskel::test::WithPgOption(db->DatabaseName().str(), "user", role).c_str());
    q.GetSQL()->SetText("DO $$ BEGIN RAISE WARNING 'careful'; RAISE NOTICE 'note'; END $$");
    EXPECT_NO_THROW(q.ExecSQL());
  }
  const std::string printed = ::testing::internal::GetCapturedStderr();
  db->Exec("DROP ROLE " + role);
  EXPECT_EQ(printed, "");
}

// A lock is waited for lock_timeout (10 s unless the name says otherwise) and a statement as
// long as it runs; the error says which limit ran out.
TEST_F(PgEngineTest, ALockIsWaitedForLockTimeoutOnly) {
  db->Exec("CREATE TABLE l (id integer PRIMARY KEY, v integer)");
  db->Exec("INSERT INTO l VALUES (1, 1)");
  {
    TQuery q(nullptr);
    q.SetDatabaseName(db->DatabaseName());
    q.GetSQL()->SetText(
        "SELECT current_setting('lock_timeout') AS l, current_setting('statement_timeout') AS s");
    q.Open();
    EXPECT_EQ(q.FieldByName("l")->GetAsString(), "10s");
    EXPECT_EQ(q.FieldByName("s")->GetAsString(), "0");
  }
  TTable t(nullptr);
  t.SetDatabaseName(
      voskel::test::WithPgOption(voskel::test::PgServerName(), "options",
                                 "-c search_path=" + db->Schema() + " -c lock_timeout=100ms")
          .c_str());
  t.SetTableName("l");
  t.Open();
  db->Exec("BEGIN");
  db->Exec("UPDATE l SET v = 2 WHERE id = 1");  // holds the row
  t.Edit();
  t.FieldByName("v")->SetAsInteger(3);
  std::string message, state;
  try {
    t.Post();
  } catch (const EDatabaseError& e) {
    message = e.Message.str();
    state = e.SqlState.str();
  }
  db->Exec("ROLLBACK");
  EXPECT_EQ(state, "55P03");
  EXPECT_NE(message.find("lock timeout"), std::string::npos) << message;
  EXPECT_NE(message.find("lock_timeout"), std::string::npos) << message;
  EXPECT_EQ(t.GetState(), dsEdit);
  t.Post();  // the lock is free now
  EXPECT_EQ(db->ServerQuery("SELECT v FROM l"), (RawRows{{"3"}}));
}

// A server that takes the connection and never answers is given up after connect_timeout, and
// the error says so.
TEST(PgConnectTimeout, AServerThatNeverAnswersIsGivenUp) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);  // connections wait in the backlog, never answered
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  TQuery q(nullptr);
  q.SetDatabaseName(("host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) +
                     " dbname=none user=none connect_timeout=2")
                        .c_str());
  q.GetSQL()->SetText("SELECT 1");
  std::string message;
  try {
    q.Open();
  } catch (const EDatabaseError& e) {
    message = e.Message.str();
  }
  ::close(listener);
  EXPECT_NE(message.find("no answer within connect_timeout (2 s"), std::string::npos) << message;
}

// A colon inside E'' and dollar-quoted strings is text the server sees as written.
TEST_F(PgEngineTest, ColonsInsidePostgresStringsAreText) {
  auto q = std::make_unique<TQuery>(nullptr);
  q->SetDatabaseName(db->DatabaseName());
  q->GetSQL()->SetText(
      "SELECT E'it\\'s :a' AS e, $$:b's$$ AS d, $t$ :c $$ $t$ AS t, :p::text AS p");
  ASSERT_EQ(q->GetParamCount(), 1);
  q->ParamByName("p")->SetAsString("bound");
  q->Open();
  EXPECT_EQ(q->FieldByName("e")->GetAsString(), "it's :a");
  EXPECT_EQ(q->FieldByName("d")->GetAsString(), ":b's");
  EXPECT_EQ(q->FieldByName("t")->GetAsString(), " :c $$ ");
  EXPECT_EQ(q->FieldByName("p")->GetAsString(), "bound");
}

// Columns whose names differ in case alone are told apart: fields, the key and the row written.
TEST_F(PgEngineTest, ColumnsDifferingOnlyInCaseKeepTheirOwnValues) {
  db->Exec("CREATE TABLE c (\"Ref\" integer, ref integer PRIMARY KEY)");
  db->Exec("INSERT INTO c VALUES (2, 1), (1, 2)");
  auto t = OpenTable("c");
  EXPECT_EQ(t->FieldByName("ref")->GetAsInteger(), 1);
  EXPECT_EQ(t->FieldByName("Ref")->GetAsInteger(), 2);
  t->Edit();
  t->FieldByName("Ref")->SetAsInteger(20);
  t->Post();
  EXPECT_EQ(db->ServerQuery("SELECT \"Ref\", ref FROM c ORDER BY ref"),
            (RawRows{{"20", "1"}, {"1", "2"}}));
}

// A table may be named with its schema; each part is quoted on its own, and found as written
// or as the server folds an unquoted name. A table whose own name holds the dot comes first.
TEST_F(PgEngineTest, SchemaQualifiedTableNamesAreReadAndWritten) {
  const std::string schema = db->Schema();
  db->Exec("CREATE TABLE q (id integer PRIMARY KEY, v text)");
  db->Exec("CREATE TABLE \"Mixed\" (id integer PRIMARY KEY)");
  db->Exec("CREATE TABLE d (id integer PRIMARY KEY, v text)");
  db->Exec("CREATE TABLE \"" + schema + ".d\" (id integer PRIMARY KEY, dotted text)");
  db->Exec("INSERT INTO q VALUES (1, 'one')");
  std::string upper = schema + ".Q";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    const char* column;  // a column of the table found, or null when none is
  } cases[] = {
      {"public." + std::string("pg_nonexistent"), nullptr},
      {schema + ".d", "dotted"},  // the table named with the dot
      {schema + ".q", "v"},
      {upper, "v"},  // folded: <schema>.q
      {schema + ".Mixed", "id"},
      {schema + ".\"q\"", nullptr},  // a name, not SQL: the quotes are part of it
      {schema + ".q; DROP TABLE q", nullptr},
      {"nosuchschema.q", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTable t(nullptr);
    t.SetDatabaseName(db->DatabaseName());
    t.SetTableName(c.name.c_str());
    if (!c.column) {
      EXPECT_THROW(t.Open(), EDatabaseError);
      continue;
    }
    t.Open();
    EXPECT_NE(t.FindField(c.column), nullptr);
  }
  TTable t(nullptr);
  t.SetDatabaseName(db->DatabaseName());
  t.SetTableName(upper.c_str());
  t.Open();
  t.Edit();
  t.FieldByName("v")->SetAsString("edited");
  t.Post();
  EXPECT_EQ(db->ServerQuery("SELECT v FROM q WHERE id = 1"), (RawRows{{"edited"}}));
  t.Append();
  t.FieldByName("id")->SetAsInteger(2);
  t.Post();
  t.First();
  t.Delete();
  EXPECT_EQ(db->ServerQuery("SELECT id, v FROM q"), (RawRows{{"2", std::nullopt}}));
}

TEST_F(PgEngineTest, TablesWithoutAKeyAreWrittenByRowAddressAndViewsTheServerCannotWriteOnlyRead) {
  db->Exec("CREATE TABLE loose (name text, v numeric(8,2))");
  db->Exec("INSERT INTO loose VALUES ('a', 1), ('a', 1), ('b', 2)");
  db->Exec("CREATE VIEW sums AS SELECT name, sum(v) AS total FROM loose GROUP BY name");
  auto t = OpenTable("loose");
  EXPECT_EQ(t->GetFieldCount(), 2);  // the row address is hidden
  t->Edit();
  t->FieldByName("v")->SetAsInteger(7);
  t->Post();
  t->Edit();  // the row moved on the server; its new address came back with it
  t->FieldByName("v")->SetAsInteger(8);
  t->Post();
  t->Next();
  t->Delete();
  EXPECT_EQ(db->ServerQuery("SELECT name, v FROM loose ORDER BY name, v"),
            (RawRows{{"a", "8.00"}, {"b", "2.00"}}));
  auto view = std::make_unique<TTable>(nullptr);
  view->SetDatabaseName(db->DatabaseName());
  view->SetTableName("sums");
  view->Open();
  EXPECT_EQ(view->GetRecordCount(), 2);
  EXPECT_FALSE(view->GetCanModify());
  EXPECT_THROW(view->Append(), EDatabaseError);
  EXPECT_THROW(view->Delete(), EDatabaseError);
}

// An edit compares every old value the server can compare with '=' (each as the server wrote
// it) and leaves out the rest, so no type makes the row impossible to find again; the rest still
// catch another user's change.
TEST_F(PgEngineTest, AnEditComparesTheOldValuesOfEveryComparableTypeAndLeavesOutTheRest) {
  db->Exec(
      "CREATE TABLE typed (id integer PRIMARY KEY, f8 float8, f4 float4, m money, c char(5), "
      "tz timestamptz, i interval, u uuid, b bytea, j json, p point, a integer[], n numeric, "
      "nul text, note text)");
  db->Exec(
      "INSERT INTO typed VALUES (1, 0.1 + 0.2, 1.1, 1234.5, 'ab', '2024-01-01 10:00:00.123456+03', "
      "'1 day 02:00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\\x00ff', '{\"k\": 1}', "
      "'(1,2)', '{1,2}', 1.000000000000000000001, NULL, 'n')");
  auto t = OpenTable("typed");
  t->Edit();
  t->FieldByName("note")->SetAsString("edited");
  t->Post();
  EXPECT_EQ(db->ServerQuery("SELECT note FROM typed"), (RawRows{{"edited"}}));
  db->Exec("UPDATE typed SET tz = tz + interval '1 microsecond'");
  t->Edit();
  t->FieldByName("note")->SetAsString("lost");
  EXPECT_THROW(t->Post(), EDatabaseError);
  t->Cancel();
  EXPECT_EQ(db->ServerQuery("SELECT note FROM typed"), (RawRows{{"edited"}}));
}

// The server refuses RETURNING on a table with INSTEAD rules: such a table is written without
// it, each write confirmed by the server's count of rows, and edited again by its key.
TEST_F(PgEngineTest, ATableWithInsteadRulesIsWrittenAndConfirmedByTheServersCount) {
  db->Exec("CREATE TABLE ruled (id integer PRIMARY KEY, v text)");
  db->Exec("CREATE TABLE audit (what text)");
  db->Exec("CREATE RULE ruled_log AS ON UPDATE TO ruled DO ALSO INSERT INTO audit VALUES (NEW.v)");
  db->Exec("CREATE RULE ruled_x AS ON UPDATE TO ruled WHERE NEW.v = 'x' DO INSTEAD NOTHING");
  auto t = OpenTable("ruled");
  t->Append();
  t->FieldByName("id")->SetAsInteger(1);
  t->FieldByName("v")->SetAsString("a");
  t->Post();
  for (const char* v : {"b", "c"}) {
    t->Edit();
    t->FieldByName("v")->SetAsString(v);
    t->Post();
  }
  t->Edit();
  t->FieldByName("v")->SetAsString("x");
  EXPECT_THROW(t->Post(), EDatabaseError);  // the rule drops it: not stored
  t->Cancel();
  EXPECT_EQ(db->ServerQuery("SELECT v FROM ruled"), (RawRows{{"c"}}));
  EXPECT_EQ(db->ServerQuery("SELECT what FROM audit ORDER BY what"), (RawRows{{"b"}, {"c"}}));
  t->Delete();
  EXPECT_TRUE(db->ServerQuery("SELECT v FROM ruled").empty());
}

// A row address freed by VACUUM is handed to the next row: a write for the row that was there
// finds nothing rather than changing the newcomer.
TEST_F(PgEngineTest, ARowAddressReusedByAnotherRowIsNotWritten) {
  db->Exec("CREATE TABLE loose (name text, v numeric(8,2))");
  db->Exec("INSERT INTO loose VALUES ('a', 1), ('b', 2), ('c', 3)");
  auto t = OpenTable("loose");
  t->Last();
  ASSERT_EQ(t->FieldByName("name")->GetAsString(), "c");
  db->Exec("DELETE FROM loose WHERE name = 'c'");
  // When no older snapshot is open elsewhere, VACUUM frees the address and the next row takes
  // it; either way the write must find nothing.
  db->Exec("VACUUM loose");
  db->Exec("INSERT INTO loose VALUES ('someone else', 999)");
  t->Edit();
  t->FieldByName("v")->SetAsInteger(30);
  EXPECT_THROW(t->Post(), EDatabaseError);
  t->Cancel();
  EXPECT_THROW(t->Delete(), EDatabaseError);
  EXPECT_EQ(db->ServerQuery("SELECT name, v FROM loose ORDER BY name"),
            (RawRows{{"a", "1.00"}, {"b", "2.00"}, {"someone else", "999.00"}}));
}

TEST_F(PgEngineTest, ColumnsTheServerFillsMayBeLeftNullAndComeBackAfterPost) {
  db->Exec(
      "CREATE TABLE orders (id serial PRIMARY KEY, n integer GENERATED ALWAYS AS IDENTITY, "
      "placed date NOT NULL DEFAULT '2024-01-02', total numeric(10,2) NOT NULL, "
      "twice numeric(11,2) GENERATED ALWAYS AS (total * 2) STORED)");
  auto t = OpenTable("orders");
  EXPECT_FALSE(t->FieldByName("id")->GetRequired());
  EXPECT_FALSE(t->FieldByName("placed")->GetRequired());
  EXPECT_TRUE(t->FieldByName("total")->GetRequired());
  for (int i = 1; i <= 2; ++i) {
    t->Append();
    t->FieldByName("total")->SetAsString("12.5");
    t->Post();
    EXPECT_EQ(t->FieldByName("id")->GetAsInteger(), i);
    EXPECT_EQ(t->FieldByName("n")->GetAsInteger(), i);
    EXPECT_EQ(t->FieldByName("placed")->GetAsString(), "2024-01-02");
    EXPECT_EQ(t->FieldByName("twice")->GetAsString(), "25");
  }
  t->Append();
  try {
    t->Post();
    FAIL() << "posted without a total";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.Pos("Field 'total' must have a value"), 0) << e.Message;
  }
}

TEST_F(PgEngineTest, AReadingCursorAndWritesShareTheSession) {
  db->Exec("CREATE TABLE big (id integer PRIMARY KEY, v numeric(12,2), note text)");
  db->Exec(
      "INSERT INTO big SELECT g, CASE WHEN g % 7 > 0 THEN g / 100.0 END, "
      "'\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ' || g "
      "FROM generate_series(1, 3000) g");
  auto reader = Open("SELECT id, v, note FROM big ORDER BY id", true);
  for (int i = 0; i < 10; ++i) reader->Next();
  // A write on the same connection while rows are still arriving.
  auto t = OpenTable("big");
  t->Edit();
  t->FieldByName("v")->SetAsInteger(-1);
  t->Post();
  // The rows still to come were kept for the reader while the write ran.
  int expected = 11;
  for (; !reader->GetEof(); reader->Next(), ++expected) {
    ASSERT_EQ(reader->FieldByName("id")->GetAsInteger(), expected);
    // Kept rows are converted to the framework's code page when read, like streamed ones.
    ASSERT_EQ(reader->FieldByName("note")->GetAsString(),
              "\xcf\xf0\xe8\xe2\xe5\xf2 " + std::to_string(expected));
    TField* v = reader->FieldByName("v");
    if (expected % 7 == 0)
      ASSERT_TRUE(v->IsNull()) << expected;
    else
      ASSERT_EQ(v->GetAsCurrency().Val, expected * 100LL) << expected;
  }
  EXPECT_EQ(expected, 3001);
  EXPECT_EQ(db->ServerQuery("SELECT v FROM big WHERE id = 1")[0][0], "-1.00");
  // An error among the kept rows is raised where the reader reaches it, as the server named it
  // (a WITH statement, which streams row by row).
  auto failing =
      Open("WITH s AS (SELECT generate_series(1, 4) AS g) SELECT 10 / (3 - g) AS q FROM s", true);
  EXPECT_EQ(Open("SELECT count(*) AS n FROM big")->FieldByName("n")->GetAsInteger(), 3000);
  EXPECT_EQ(failing->FieldByName("q")->GetAsInteger(), 5);
  failing->Next();
  EXPECT_EQ(failing->FieldByName("q")->GetAsInteger(), 10);
  try {
    failing->Next();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.SqlState, "22012") << e.Message;
  }
  // A long read abandoned part way leaves the session ready.
  // (In the select list the series streams; in FROM it would be made whole first.)
  auto endless = Open("SELECT generate_series(1, 100000000) AS g", true);
  endless->Next();
  endless->Close();
  EXPECT_EQ(Open("SELECT count(*) AS n FROM big")->FieldByName("n")->GetAsInteger(), 3000);
}

// A forward-only query reads its rows in batches, with its parameters, in a transaction of its
// own or the caller's; an error midway is the server's, and a read ended early or by an error
// leaves no cursor or transaction open.
TEST_F(PgEngineTest, AForwardOnlyReadComesInBatchesAndLeavesTheSessionReady) {
  db->Exec("CREATE TABLE acc (id integer PRIMARY KEY, amount numeric(12,2))");
  db->Exec("INSERT INTO acc SELECT g, g / 100.0 FROM generate_series(1, 20000) g");
  TDatabase connection(nullptr);
  connection.SetDatabaseName(db->DatabaseName());
  auto forward = [&](const char* Sql) {
    auto q = std::make_unique<TQuery>(nullptr);
    q->SetDatabaseName(db->DatabaseName());
    q->SetUniDirectional(true);
    q->GetSQL()->SetText(Sql);
    return q;
  };
  auto cursorsOpen = [&] {
    return Open("SELECT count(*) AS n FROM pg_cursors WHERE name <> ''")
        ->FieldByName("n")
        ->GetAsInteger();
  };
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in the caller's transaction" : "on its own");
    if (inTransaction) connection.StartTransaction();
    auto q = forward("SELECT id, amount FROM acc WHERE id > :FROM ORDER BY id");
    q->ParamByName("FROM")->SetAsInteger(3);
    q->Open();
    int expected = 4;
    for (; !q->GetEof(); q->Next(), ++expected)
      ASSERT_EQ(q->FieldByName("amount")->GetAsCurrency().Val, expected * 100LL) << expected;
    EXPECT_EQ(expected, 20001);
    q->Close();
    EXPECT_EQ(cursorsOpen(), 0);

    // Left early: the caller's transaction goes on, with every row the statement locks locked.
    q = forward("SELECT id FROM acc ORDER BY id FOR UPDATE");
    q->Open();
    q->Next();
    EXPECT_EQ(q->FieldByName("id")->GetAsInteger(), 2);
    q->Close();
    EXPECT_EQ(cursorsOpen(), 0);
    if (inTransaction) {
      EXPECT_THROW(db->ServerQuery("SELECT id FROM acc WHERE id = 19999 FOR UPDATE NOWAIT"),
                   std::runtime_error);
      auto write = forward("UPDATE acc SET amount = 0 WHERE id = 1");
      write->SetUniDirectional(false);
      write->ExecSQL();
      connection.Commit();
      EXPECT_EQ(db->ServerQuery("SELECT amount FROM acc WHERE id = 1")[0][0], "0.00");
      connection.StartTransaction();
    }

    // An error past the first batch ends the read with the server's error.
    q = forward("SELECT 100 / (12345 - id) AS q FROM acc ORDER BY id");
    int read = 0;
    try {
      for (q->Open(); !q->GetEof(); q->Next()) ++read;
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.SqlState, "22012") << e.Message;
    }
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 12344);
    if (inTransaction) connection.Rollback();
    EXPECT_EQ(cursorsOpen(), 0);
    EXPECT_FALSE(connection.GetInTransaction());
    EXPECT_EQ(Open("SELECT count(*) AS n FROM acc")->FieldByName("n")->GetAsInteger(), 20000);
  }
}

// A session lost while a forward-only read is between batches ends the read as a lost session,
// which put nothing at stake, and the next read opens a new one.
TEST_F(PgEngineTest, ASessionLostDuringAForwardOnlyReadEndsItAndTheNextReadOpensANewOne) {
  const std::string app = "reader_" + db->Schema();
  const std::string name =
      voskel::test::WithPgOption(db->DatabaseName().str(), "application_name", app);
  TQuery q(nullptr);
  q.SetDatabaseName(name.c_str());
  q.SetUniDirectional(true);
  q.GetSQL()->SetText("SELECT generate_series(1, 100000) AS g");
  q.Open();
  db->Exec(
      "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = '" +
      app + "'");
  try {
    while (!q.GetEof()) q.Next();
    FAIL() << "read to the end on a terminated session";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message.Pos("The connection to the PostgreSQL server was lost: "), 1) << e.Message;
  }
  q.Close();
  q.Open();
  EXPECT_EQ(q.FieldByName("g")->GetAsInteger(), 1);
}

TEST_F(PgEngineTest, ALostSessionIsAClearErrorAndTheNextWriteOpensANewOne) {
  db->Exec("CREATE TABLE a (id integer PRIMARY KEY, v numeric(6,2))");
  const std::string app = "victim_" + db->Schema();
  auto t = std::make_unique<TTable>(nullptr);
  t->SetDatabaseName(
      voskel::test::WithPgOption(db->DatabaseName().str(), "application_name", app).c_str());
  t->SetTableName("a");
  t->Open();
  // Waits until the session is gone.
  db->Exec(
      "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = '" +
      app + "'");
  t->Append();
  t->FieldByName("id")->SetAsInteger(1);
  t->FieldByName("v")->SetAsInteger(2);
  try {
    t->Post();
    FAIL() << "posted on a terminated session";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.Pos("connection to the PostgreSQL server was lost"), 0) << e.Message;
  }
  EXPECT_EQ(t->GetState(), dsInsert);
  EXPECT_EQ(db->ServerQuery("SELECT count(*) FROM a")[0][0], "0");
  t->Post();
  EXPECT_EQ(db->ServerQuery("SELECT id, v FROM a"), (RawRows{{"1", "2.00"}}));
}

}  // namespace
