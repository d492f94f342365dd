// What is particular to SQLite: numbers in NUMERIC columns are kept as doubles of 15 significant
// digits, so BCD values are written only when SQLite keeps them exactly and read from its text;
// files made here are in WAL mode and others keep theirs; declared types map to field types.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::RawRows;
using voskel::test::SqliteTestDatabase;

class SqliteEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, V DECIMAL(30,4))");
  }
  std::unique_ptr<TTable> OpenTable() {
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabaseName(db.DatabaseName());
    t->SetTableName("N");
    t->Open();
    return t;
  }
  SqliteTestDatabase db;
};

// SQLite takes any declared places: more than the precision (the precision grows to hold
// them, as on PostgreSQL) or more than a BCD field holds (cut to its 63). Such a table opens, and
// a value is rounded to no fewer places than the column declares.
TEST_F(SqliteEngineTest, DeclaredPlacesBeyondThePrecisionOrTheFieldsReachAreKept) {
  db.Exec(
      "CREATE TABLE P (ID INTEGER PRIMARY KEY, A DECIMAL(70,65), B DECIMAL(2,5), C DECIMAL(3,2))");
  struct Case {
    const char* column;
    int precision, size;
    const char* stored;  // of 0.001235
  };
  const Case cases[] = {{"A", 64, 63, "0.001235"}, {"B", 5, 5, "0.00124"}, {"C", 3, 2, "0"}};
  TTable t(nullptr);
  t.SetDatabaseName(db.DatabaseName());
  t.SetTableName("P");
  t.Open();
  for (const Case& c : cases) {
    auto* field = dynamic_cast<TBCDField*>(t.FieldByName(c.column));
    ASSERT_NE(field, nullptr) << c.column;
    EXPECT_EQ(field->GetPrecision(), c.precision) << c.column;
    EXPECT_EQ(field->GetSize(), c.size) << c.column;
    t.Append();
    FMTBcd value;
    ASSERT_TRUE(TextToFMTBCD("0.001235", value));
    field->SetData(&value);
    t.Post();
    EXPECT_EQ(db.Query("SELECT " + std::string(c.column) +
                       " FROM P WHERE ID = " + t.FieldByName("ID")->GetAsString().str()),
              (RawRows{{c.stored}}))
        << c.column;
  }
}

TEST_F(SqliteEngineTest, AnyIntegerAnIntegerColumnHoldsIsRead) {
  db.Exec("CREATE TABLE I (ID INTEGER PRIMARY KEY, S SMALLINT, M MEDIUMINT)");
  db.Exec(
      "INSERT INTO I VALUES (3000000000, 100000, -9223372036854775808), "
      "(9223372036854775807, -40000, 2147483648)");
  TTable t(nullptr);
  t.SetDatabaseName(db.DatabaseName());
  t.SetTableName("I");
  t.Open();
  const char* rows[][3] = {{"3000000000", "100000", "-9223372036854775808"},
                           {"9223372036854775807", "-40000", "2147483648"}};
  for (const auto& row : rows) {
    EXPECT_EQ(t.FieldByName("ID")->GetAsString(), row[0]);
    EXPECT_EQ(t.FieldByName("S")->GetAsString(), row[1]);
    EXPECT_EQ(t.FieldByName("M")->GetAsString(), row[2]);
    t.Next();
  }
  EXPECT_TRUE(t.GetEof());
  EXPECT_THROW(t.FieldByName("ID")->GetAsInteger(), EDatabaseError);  // never cut to 32 bits
}

TEST_F(SqliteEngineTest, ValuesSqliteWouldRoundAreRefusedNeverWritten) {
  auto t = OpenTable();
  struct Case {
    std::int64_t raw;
    const char* stored;  // nullptr: refused
  };
  const Case cases[] = {
      {12345678901234600, "1234567890123.46"},   // 15 significant digits
      {12345678901234567, nullptr},              // 17: SQLite would keep 1234567890123.46
      {9223372036854770000, "922337203685477"},  // a whole number goes in as an integer
      {-9223372036854775807 - 1, nullptr},       // 19 significant digits
      {1, "0.0001"},
  };
  int id = 0;
  for (const Case& c : cases) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(++id);
    t->FieldByName("V")->SetAsCurrency(Currency::FromRaw(c.raw));
    if (!c.stored) {
      try {
        t->Post();
        ADD_FAILURE() << c.raw << " was written";
      } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.Pos("15 significant digits"), 0) << e.Message;
      }
      EXPECT_EQ(t->GetState(), dsInsert);
      t->Cancel();
      EXPECT_TRUE(db.Query("SELECT V FROM N WHERE ID = " + std::to_string(id)).empty());
      continue;
    }
    t->Post();
    EXPECT_EQ(db.Query("SELECT V FROM N WHERE ID = " + std::to_string(id))[0][0], c.stored);
    EXPECT_EQ(t->FieldByName("V")->GetAsCurrency().Val, c.raw);
  }
  // Parameters are held to the same rule.
  TQuery q(nullptr);
  q.SetDatabaseName(db.DatabaseName());
  q.GetSQL()->SetText("INSERT INTO N VALUES (100, :V)");
  q.ParamByName("V")->SetAsCurrency(Currency::FromRaw(12345678901234567));
  EXPECT_THROW(q.ExecSQL(), EDatabaseError);
  EXPECT_TRUE(db.Query("SELECT V FROM N WHERE ID = 100").empty());
}

TEST_F(SqliteEngineTest, StoredNumbersAreReadFromTheirTextExactly) {
  db.Exec(
      "INSERT INTO N VALUES (1, 1.23456789012346e19), (2, 0.1), (3, 1234567890123.46), "
      "(4, 123456789012345678), (5, '-0.00005')");
  TQuery q(nullptr);
  q.SetDatabaseName(db.DatabaseName());
  q.GetSQL()->SetText("SELECT V FROM N ORDER BY ID");
  q.Open();
  auto* v = dynamic_cast<TBCDField*>(q.FieldByName("V"));
  FMTBcd bcd;
  ASSERT_TRUE(v->GetData(&bcd));
  EXPECT_EQ(FMTBCDToText(bcd), "12345678901234600000");
  EXPECT_EQ(v->GetDisplayText(), "BCD Overflow");
  EXPECT_THROW(v->GetAsCurrency(), EDatabaseError);
  q.Next();
  EXPECT_EQ(v->GetAsCurrency().Val, 1000);  // 0.1, not 0.1000000000000000055...
  q.Next();
  EXPECT_EQ(v->GetAsCurrency().Val, 12345678901234600);
  q.Next();
  ASSERT_TRUE(v->GetData(&bcd));
  EXPECT_EQ(FMTBCDToText(bcd), "123456789012345678");  // an integer stays exact
  q.Next();
  EXPECT_EQ(v->GetAsCurrency().Val, -1);  // half away from zero
}

// Doubles in a NUMERIC column read as the record of SQLite's own text of them, byte for byte:
// amounts of every size and number of places, the powers of ten and their neighbours, doubles
// at and next to halfway between two 15-digit texts, the edges of the plain-text range, and
// random bit patterns; integers too. SQLite's text is read here with the sqlite3 API.
TEST_F(SqliteEngineTest, DoublesReadAsTheRecordOfSqlitesOwnText) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                5.0,
                                -5.0,
                                2.5e-4,
                                1e-4,
                                9.99999999999999e-5,
                                1e15,
                                999999999999999.5,
                                999999999999999.4,
                                123456789012345.5,
                                -123456789012344.5,
                                0.30000000000000004,
                                1.0000000000000002,
                                9.9999999999999995,
                                1e300,
                                -1e-300,
                                5e-324,
                                HUGE_VAL,
                                -HUGE_VAL};
  for (int k = -6; k <= 16; ++k) {
    const double p = std::pow(10.0, k);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  std::mt19937_64 rng(20261225);
  for (int i = 0; i < 20000; ++i) {
    // An amount of 1 to 15 significant digits with 0 to 8 places, as a ledger writes them.
    const int digits = 1 + static_cast<int>(rng() % 15);
    const std::uint64_t n = rng() % static_cast<std::uint64_t>(std::pow(10.0, digits));
    const int places = static_cast<int>(rng() % 9);
    values.push_back(
        (i % 2 ? -1.0 : 1.0) *
        std::strtod((std::to_string(n) + "e-" + std::to_string(places)).c_str(), nullptr));
    // Halfway between two 15-digit texts, give or take the double's own rounding.
    const std::uint64_t m = 100000000000000ull + rng() % 900000000000000ull;
    values.push_back(
        std::strtod((std::to_string(m) + "5e-" + std::to_string(rng() % 20)).c_str(), nullptr));
    // Any double from 2^-20 to 2^56.
    const std::uint64_t bits = (std::uint64_t{1003 + rng() % 76} << 52) | (rng() >> 12);
    double any;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
  }
  {
    voskel::test::SqliteRaw raw(db.File());
    raw.Exec("BEGIN");
    sqlite3_stmt* ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.Handle(), "INSERT INTO N VALUES (?1, ?2)", -1, &ins, nullptr),
              SQLITE_OK);
    for (std::size_t i = 0; i < values.size(); ++i) {
      sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_double(ins, 2, values[i]);
      ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
      sqlite3_reset(ins);
    }
    const sqlite3_int64 integers[] = {0, 1, -1, 12, 1000000, INT64_MAX, INT64_MIN};
    for (std::size_t i = 0; i < std::size(integers); ++i) {
      sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(values.size() + i));
      sqlite3_bind_int64(ins, 2, integers[i]);
      ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    raw.Exec("COMMIT");
  }
  const RawRows texts = db.Query("SELECT V, typeof(V) FROM N ORDER BY ID");
  TQuery q(nullptr);
  q.SetDatabaseName(db.DatabaseName());
  q.SetUniDirectional(true);
  q.GetSQL()->SetText("SELECT V FROM N ORDER BY ID");
  q.Open();
  TField* v = q.FieldByName("V");
  std::size_t row = 0, compared = 0;
  for (; !q.GetEof(); q.Next(), ++row) {
    ASSERT_LT(row, texts.size());
    const std::string& text = *texts[row][0];
    FMTBcd expected, read;
    if (!TextToFMTBCD(text, expected)) continue;  // Inf, or beyond a record's 64 digits
    // The value as Currency first, which a forward-only read may give before the record is made.
    Currency value;
    if (FMTBCDToCurr(expected, value)) {
      ASSERT_EQ(v->GetAsCurrency().Val, value.Val) << text;
    }
    ASSERT_TRUE(v->GetData(&read)) << text;
    ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0)
        << "stored " << *texts[row][1] << " " << text << ", read " << FMTBCDToText(read);
    ++compared;
  }
  EXPECT_EQ(row, texts.size());
  EXPECT_GT(compared, values.size() * 9 / 10);
}

// A MONEY column holds the exact Currency SQLite stores: a value SQLite would round is refused,
// never written; a stored number beyond the Currency range reads as the marker and the rest of
// the table reads on.
TEST_F(SqliteEngineTest, MoneyIsExactOrRefusedAndAValueBeyondCurrencyReadsAsAMarker) {
  db.Exec("CREATE TABLE C (ID INTEGER PRIMARY KEY, M MONEY)");
  db.Exec(
      "INSERT INTO C VALUES (1, 0.1), (2, 1e20), (3, 922337203685478), (4, -922337203685477), "
      "(5, '12.34567'), (6, 12345678901.2345)");
  auto t = std::make_unique<TTable>(nullptr);
  t->SetDatabaseName(db.DatabaseName());
  t->SetTableName("C");
  t->Open();
  TField* m = t->FieldByName("M");
  const std::pair<TValueState, std::int64_t> rows[] = {
      {vsValue, 1000},   {vsUnreadable, 0},
      {vsUnreadable, 0}, {vsValue, -9223372036854770000},
      {vsValue, 123457}, {vsValue, 123456789012345},
  };
  for (const auto& [state, raw] : rows) {
    SCOPED_TRACE(raw);
    ASSERT_FALSE(t->GetEof());
    EXPECT_EQ(m->GetValueState(), state);
    if (state == vsValue)
      EXPECT_EQ(m->GetAsCurrency(), Currency::FromRaw(raw));
    else
      EXPECT_EQ(m->GetDisplayText(), "Invalid Value");
    t->Next();
  }
  t->Append();
  t->FieldByName("ID")->SetAsInteger(7);
  m->SetAsString("99999999999999.9999");
  EXPECT_THROW(t->Post(), EDatabaseError);
  t->Cancel();
  t->Append();
  t->FieldByName("ID")->SetAsInteger(8);
  m->SetAsCurrency(Currency::FromRaw(999999999999999));  // 99999999999.9999: 15 digits
  t->Post();
  EXPECT_EQ(db.Query("SELECT ID, M FROM C WHERE ID > 6"), (RawRows{{"8", "99999999999.9999"}}));
}

TEST(SqliteFiles, AFileMadeHereIsInWalModeAndAnyOtherKeepsItsJournalMode) {
  voskel::test::TempDir dir;
  const std::string made = (dir.Path() / "made.db").string();
  {
    TQuery q(nullptr);
    q.SetDatabaseName(made.c_str());
    q.GetSQL()->SetText("CREATE TABLE N (ID INTEGER PRIMARY KEY, V DECIMAL(10,2))");
    q.ExecSQL();
    voskel::test::SqliteRaw fresh(made);  // an older connection reports its cached mode
    EXPECT_EQ(fresh.Query("PRAGMA journal_mode"), (RawRows{{"wal"}}));
  }
  auto header = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const char* mode : {"delete", "wal"}) {  // the modes a file keeps
    SqliteTestDatabase db(mode);
    db.Exec(
        "CREATE TABLE N (ID INTEGER PRIMARY KEY, V DECIMAL(10,2)); INSERT INTO N VALUES (1, 2)");
    const std::string before = header(db.File());
    {
      TQuery q(nullptr);
      q.SetDatabaseName(db.DatabaseName());
      q.GetSQL()->SetText("SELECT V FROM N");
      q.Open();
      EXPECT_EQ(q.FieldByName("V")->GetAsInteger(), 2) << mode;
    }
    EXPECT_TRUE(header(db.File()) == before) << mode << ": a read changed the file";
    TTable t(nullptr);
    t.SetDatabaseName(db.DatabaseName());
    t.SetTableName("N");
    t.Open();
    t.Append();
    t.FieldByName("ID")->SetAsInteger(2);
    t.Post();
    t.Close();
    EXPECT_EQ(header(db.File()).substr(18, 2), before.substr(18, 2)) << mode;
    voskel::test::SqliteRaw fresh(db.File());
    EXPECT_EQ(fresh.Query("PRAGMA journal_mode"), (RawRows{{mode}}));
  }
}

// Another connection writing short transactions back to back leaves the lock free only for
// moments; a post waiting for it must still get its turn rather than fail as "locked".
TEST(SqliteLocks, APostWaitingOnAStreamOfShortWritesGetsItsTurn) {
  for (const char* mode : {"wal", "delete"}) {
    SqliteTestDatabase db(mode);
    db.Exec("CREATE TABLE N (ID INTEGER PRIMARY KEY, V DECIMAL(10,2))");
    std::atomic<bool> writing{false}, stop{false};
    std::string otherError;
    std::thread other([&] {
      try {
        voskel::test::SqliteRaw raw(db.File());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int id = 1000; !stop && std::chrono::steady_clock::now() < until; ++id) {
          raw.Exec("BEGIN IMMEDIATE; INSERT INTO N VALUES (" + std::to_string(id) + ", 1)");
          writing = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          raw.Exec("COMMIT");
        }
      } catch (const std::exception& e) {
        otherError = e.what();
      }
      writing = true;
    });
    while (!writing) std::this_thread::yield();
    TTable t(nullptr);
    t.SetDatabaseName(db.DatabaseName());
    t.SetTableName("N");
    t.Open();
    t.Append();
    t.FieldByName("ID")->SetAsInteger(1);
    EXPECT_NO_THROW(t.Post()) << mode;
    stop = true;
    other.join();
    EXPECT_EQ(otherError, "") << mode;
  }
}

TEST_F(SqliteEngineTest, AWriteBehindAnOpenReadOfAnOlderStateSaysSo) {
  db.Exec("INSERT INTO N VALUES (1, 1), (2, 2)");
  TQuery reading(nullptr);
  reading.SetDatabaseName(db.DatabaseName());
  reading.SetUniDirectional(true);
  reading.GetSQL()->SetText("SELECT * FROM N");
  reading.Open();
  db.Exec("INSERT INTO N VALUES (3, 3)");  // another connection's change
  auto t = OpenTable();
  t->Append();
  t->FieldByName("ID")->SetAsInteger(4);
  try {
    t->Post();
    ADD_FAILURE() << "written";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.Pos("is still reading it"), 0) << e.Message;
    EXPECT_EQ(e.ErrorCode, SQLITE_BUSY_SNAPSHOT) << e.Message;
  }
  t->Cancel();
  for (; !reading.GetEof(); reading.Next()) {
  }
  t->Append();
  t->FieldByName("ID")->SetAsInteger(4);
  t->Post();  // the read is over
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM N")[0][0], "4");
}

TEST_F(SqliteEngineTest, DatabaseNamesRouteToTheirEngine) {
  TQuery q(nullptr);
  q.GetSQL()->SetText("SELECT 1");
  q.SetDatabaseName((db.File() + ".missing/dir/x.db").c_str());
  try {
    q.Open();
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode, SQLITE_CANTOPEN) << e.Message;
  }
  // A PostgreSQL name never becomes an SQLite file, and its password is never shown.
  q.SetDatabaseName("postgresql://user:secret@127.0.0.1:1/none?connect_timeout=1");
  try {
    q.Open();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message.Pos("secret"), 0) << e.Message;
  }
}

TEST(DatabaseNames, SqliteTakesWhatNoServerEngineClaims) {
  const struct {
    const char* Name;
    bool Sqlite;
  } cases[] = {
      {"shop.db", true},
      {":memory:", true},
      {"hostname=x.db", true},  // not a libpq keyword
      {"dir/host=x.db", true},
      {"postgresql://h/db", false},
      {"  POSTGRES://h/db", false},
      {"host=x dbname=y", false},
      {"HOST = x", false},
      // a keyword the commoner names leave out: known with or without the PostgreSQL engine
      {"keepalives=1 service=shop", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSqliteDatabaseName(c.Name), c.Sqlite) << c.Name;
}

}  // namespace
