// The exact sum(), total(), avg() and money_* functions every SQLite connection of the platform
// has, checked against exact models over ledgers stored as the engine stores DECIMAL values
// (INTEGER whole amounts, REAL others), and the typing of the columns they make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/db/ExactColumn.h"
#include "platform/db/TestDatabase.h"
#include "vcl/Bde.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::RawRows;
using voskel::test::ScaledText;
using voskel::test::SqliteRaw;
using voskel::test::SqliteTestDatabase;

// Gives each test a fresh database with one empty ledger, L, filled through a plain sqlite3
// connection and queried through the platform's own connection by database name. The tests compute
// what a query must return in integer arithmetic or list it as text, then compare it with the text
// that Column or One brings back. Insert has to commit before a query runs, because the two sides
// use different connections.
class SqliteExactSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DECIMAL gives the column NUMERIC affinity, so the text "30" is stored as INTEGER 30 and
    // "0.10" as REAL 0.1; the (18,4) is not enforced by SQLite. ID is the rowid, so rows inserted
    // without it are numbered in insertion order, which the window tests rely on.
    db.Exec("CREATE TABLE L (ID INTEGER PRIMARY KEY, G INTEGER, A DECIMAL(18,4))");
  }
  // Rows with the amounts given as text, which the DECIMAL column stores as SQLite does.
  void Insert(const std::vector<std::pair<int, std::string>>& Rows) {
    SqliteRaw raw(db.File());
    // One transaction for all rows; otherwise each INSERT would commit by itself, which is slow
    // for the 100001 rows of the first test.
    raw.Exec("BEGIN");
    sqlite3_stmt* stmt = nullptr;
    // A failed ASSERT returns from this helper only, so the calling test goes on with whatever
    // rows are there.
    ASSERT_EQ(sqlite3_prepare_v2(raw.Handle(), "INSERT INTO L (G, A) VALUES (?1, ?2)", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    for (const auto& [group, amount] : Rows) {
      sqlite3_bind_int(stmt, 1, group);
      sqlite3_bind_text(stmt, 2, amount.c_str(), -1, SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    raw.Exec("COMMIT");
  }
  // The expectations below rely on the text form used here: NULL reads as "NULL", and a query that
  // fails yields a text starting with "error: " instead of ending the test.
  std::vector<std::string> Column(const std::string& Sql) {
    return voskel::test::ExactColumn(db.DatabaseName(), Sql);
  }
  // Looks at the first row only. An empty result gives "no row", which keeps it apart from a row
  // holding NULL.
  std::string One(const std::string& Sql) {
    const std::vector<std::string> column = Column(Sql);
    return column.empty() ? "no row" : column[0];
  }
  SqliteTestDatabase db;
};

TEST_F(SqliteExactSqlTest, ALedgerOfCentsAddsUpExactlyWhereSqliteItselfDoesNot) {
  // 100000 times 0.10 is 10000.00, which the last row cancels. The double nearest 0.1 is about
  // 5.55e-18 too large, so even a perfect sum of the doubles would end near 5.6e-13 instead of 0.
  std::vector<std::pair<int, std::string>> rows(100000, {1, "0.10"});
  rows.push_back({1, "-10000.00"});
  Insert(rows);
  EXPECT_EQ(One("SELECT sum(A) FROM L"), "0");
  EXPECT_EQ(One("SELECT total(A) FROM L"), "0");
  EXPECT_EQ(One("SELECT avg(A) FROM L"), "0");
  // The type follows the values added, not the result: the 0.1 rows are REAL, so the sum is REAL
  // although it is whole.
  EXPECT_EQ(One("SELECT typeof(sum(A)) FROM L"), "real");
  // Compared inside SQLite, so a tiny remainder hidden by the text form would still show up here.
  EXPECT_EQ(One("SELECT sum(A) = 0 FROM L"), "1");
  // A plain sqlite3 user of the same file keeps SQLite's own functions.
  SqliteRaw raw(db.File());
  // SQL functions are registered per connection, so this one still adds doubles and misses zero.
  EXPECT_NE(raw.Query("SELECT sum(A) = 0 FROM L"), (RawRows{{"1"}}));
}

// Windows of every kind call the inverse step; each row is checked against the exact sums of its
// frame.
TEST_F(SqliteExactSqlTest, WindowsOfAnyFrameAreExact) {
  // The fixed seed, used with % and not a library distribution, gives the same ledger on every run
  // and platform.
  std::mt19937_64 random(24);
  std::vector<std::pair<int, std::string>> rows;
  std::vector<std::int64_t> raw;  // ten-thousandths
  std::vector<int> places, groups;
  for (int i = 0; i < 3000; ++i) {
    const int p = static_cast<int>(random() % 5);  // 0 to 4 places
    // Step becomes 10 to the power 4 - p, and dividing by it then multiplying back clears the
    // digits beyond p places. With p = 2, step is 100 and 123456 (12.3456) becomes 123400 (12.34);
    // with p = 0 the amount is whole and is stored as INTEGER.
    std::int64_t step = 1;
    for (int k = p; k < 4; ++k) step *= 10;
    const std::int64_t v =
        (static_cast<std::int64_t>(random() % 2000000001) - 1000000000) / step * step;
    const int g = static_cast<int>(random() % 7);
    rows.push_back({g, ScaledText(v, 4)});
    raw.push_back(v);
    int own = 4;  // the value's own places
    // Strips trailing zeros, since a value may have fewer places than p: 12300 is 1.23 and ends at
    // 2. The test on own also stops the loop for 0, which would otherwise divide for ever.
    for (std::int64_t r = v; own > 0 && r % 10 == 0; r /= 10) --own;
    places.push_back(own);
    groups.push_back(g);
  }
  Insert(rows);
  const int n = static_cast<int>(raw.size());
  // Clamps the frame at both ends of the ledger as SQL does: for i = 0, a frame from -5 to 2
  // covers rows 0 to 2.
  const auto frameSum = [&](int From, int To) {
    std::int64_t s = 0;
    for (int i = From < 0 ? 0 : From; i <= To && i < n; ++i) s += raw[static_cast<std::size_t>(i)];
    return s;
  };
  // With ORDER BY and no frame given, SQL uses RANGE from the start to the current row and its
  // peers. IDs are unique, so there are no peers and this is a plain running sum.
  const std::vector<std::string> running = Column("SELECT sum(A) OVER (ORDER BY ID) FROM L");
  // From the seventh row on, each step also drops a row from the front of the frame, so an error
  // in taking values out again would carry into later rows.
  const std::vector<std::string> sliding =
      Column("SELECT sum(A) OVER (ORDER BY ID ROWS BETWEEN 5 PRECEDING AND 2 FOLLOWING) FROM L");
  const std::vector<std::string> averages =
      Column("SELECT avg(A) OVER (ORDER BY ID ROWS BETWEEN 3 PRECEDING AND CURRENT ROW) FROM L");
  // The final ORDER BY puts the rows back in insertion order, because the partitions are worked
  // through group by group.
  const std::vector<std::string> groupRuns = Column(
      "SELECT total(A) OVER (PARTITION BY G ORDER BY ID RANGE BETWEEN UNBOUNDED PRECEDING AND "
      "CURRENT ROW) FROM L ORDER BY ID");
  // The loop below indexes these columns by row, so a wrong size must stop the test. After a
  // failed query the first element is the error text, which is why it is printed.
  ASSERT_EQ(running.size(), raw.size()) << running[0];
  ASSERT_EQ(sliding.size(), raw.size()) << sliding[0];
  ASSERT_EQ(averages.size(), raw.size()) << averages[0];
  ASSERT_EQ(groupRuns.size(), raw.size()) << groupRuns[0];
  std::vector<std::int64_t> byGroup(7, 0);
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    EXPECT_EQ(running[u], ScaledText(frameSum(0, i), 4)) << i;
    EXPECT_EQ(sliding[u], ScaledText(frameSum(i - 5, i + 2), 4)) << i;
    // Added before the comparison because the frame includes the current row.
    byGroup[static_cast<std::size_t>(groups[u])] += raw[u];
    EXPECT_EQ(groupRuns[u], ScaledText(byGroup[static_cast<std::size_t>(groups[u])], 4)) << i;
    // avg: the quotient at four places more than the frame's values have, half away from zero.
    int most = 0, count = 0;
    for (int k = i - 3 < 0 ? 0 : i - 3; k <= i; ++k, ++count)
      most = std::max(most, places[static_cast<std::size_t>(k)]);
    // Amounts stay within 100000, so an average has at most 6 whole digits and 8 places. That is
    // below the 15 significant digits at which avg starts to give fewer places, so this model
    // needs no such case.
    const int at = most + 4;
    std::int64_t scaled = frameSum(i - 3, i);  // at 4 places; at most 8 fit 64 bits here
    for (int k = 4; k < at; ++k) scaled *= 10;
    // Division truncates toward zero and the remainder takes the sign of the dividend, so at most
    // one of the two corrections applies. 20 / 3 gives q = 6, r = 2, and 4 >= 3 makes it 7; -20 /
    // 3 gives -6 and -2, then -7. An exact half such as 10 / 4 (q = 2, r = 2) also moves away from
    // zero, to 3.
    std::int64_t q = scaled / count, r = scaled % count;
    if (2 * r >= count) ++q;
    if (-2 * r >= count) --q;
    EXPECT_EQ(averages[u], ScaledText(q, at)) << i;
  }
}

// A REAL is the number of SQLite's own 15-digit text, whether its digits come from its bits or,
// near a halfway point, from the text: a one-row frame's sum has the same text.
TEST_F(SqliteExactSqlTest, EachRealReadsAsItsFifteenDigitText) {
  SqliteRaw raw(db.File());
  raw.Exec("CREATE TABLE R (ID INTEGER PRIMARY KEY, X REAL); BEGIN");
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw.Handle(), "INSERT INTO R (X) VALUES (?1)", -1, &stmt, nullptr),
            SQLITE_OK);
  std::mt19937_64 random(15);
  // Magnitudes run from 0.001 to 1e15. At 0.001 the 15th significant digit stands at the 17th
  // place, still within the 18 places the functions accept.
  std::uniform_real_distribution<double> exponent(-3, 15);
  for (int i = 0; i < 20000; ++i) {
    double x = std::pow(10.0, exponent(random));
    // Every fourth value one digit past the 15th away from halfway, where the bits are unsure.
    if (i % 4 == 0) {
      // Unit is the worth of the 15th significant digit: for 123.4, floor(log10) is 2 and unit is
      // 1e-12. Adding half a unit puts x between two 15-digit neighbours, as near as a double can
      // come.
      const double unit = std::pow(10.0, std::floor(std::log10(x)) - 14);
      x = (std::floor(x / unit) + 0.5) * unit;
    }
    sqlite3_bind_double(stmt, 1, i % 2 ? -x : x);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  // Must come before the queries below, which use another connection and would not see uncommitted
  // rows.
  raw.Exec("COMMIT");
  // Counts the rows where the texts differ, so 0 means that every compared pair agreed.
  EXPECT_EQ(One("SELECT count(*) FROM (SELECT X, sum(X) OVER (ORDER BY ID ROWS CURRENT ROW) AS S "
                "FROM R) WHERE CAST(S AS TEXT) <> CAST(X AS TEXT)"),
            "0");
  // Keeps the 0 above from passing on an empty or partly filled table.
  EXPECT_EQ(One("SELECT count(*) FROM R"), "20000");
}

TEST_F(SqliteExactSqlTest, DistinctFilterAndGroupsAreExact) {
  Insert({{1, "0.10"}, {1, "0.10"}, {1, "0.20"}, {2, "30"}, {2, "-0.05"}, {3, "0.005"}});
  // DISTINCT drops the second 0.10, leaving 0.1 + 0.2 = 0.3 for the sum and 0.3 / 2 = 0.15 for the
  // average.
  EXPECT_EQ(One("SELECT sum(DISTINCT A) FROM L WHERE G = 1"), "0.3");
  EXPECT_EQ(One("SELECT avg(DISTINCT A) FROM L WHERE G = 1"), "0.15");
  EXPECT_EQ(One("SELECT sum(A) FILTER (WHERE G = 2) FROM L"), "29.95");
  EXPECT_EQ(One("SELECT total(A) FILTER (WHERE G = 9) FROM L"), "0");
  // With no rows, total is a REAL zero while sum and avg are NULL. This differs from a total of
  // integers alone, which ResultTypesAndLimits expects to be INTEGER.
  EXPECT_EQ(One("SELECT typeof(total(A) FILTER (WHERE G = 9)) FROM L"), "real");
  EXPECT_EQ(One("SELECT sum(A) FILTER (WHERE G = 9) FROM L"), "NULL");
  EXPECT_EQ(One("SELECT avg(A) FILTER (WHERE G = 9) FROM L"), "NULL");
  // Results are numbers: a group's total compares as one, never as text.
  EXPECT_EQ(Column("SELECT G FROM L GROUP BY G HAVING sum(A) > 1 ORDER BY G"),
            (std::vector<std::string>{"2"}));
  // The totals are 0.4, 29.95 and 0.005 for groups 1, 2 and 3. Were they text, every group would
  // pass the HAVING above, since SQLite ranks any text above any number.
  EXPECT_EQ(Column("SELECT G FROM L GROUP BY G ORDER BY sum(A)"),
            (std::vector<std::string>{"3", "1", "2"}));
}

TEST_F(SqliteExactSqlTest, ResultTypesAndLimits) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  // An INTEGER sum may use all 64 bits, but a REAL result must fit 15 significant digits or the
  // query fails instead of rounding. Past 64 bits, sum reports an integer overflow while total
  // turns to REAL: 1e19 has one significant digit and passes, 9223372036854775808 has 19 and is
  // refused. An average is rounded, to four places more than its most precise input: 0.05 / 3 has
  // 2 + 4 places and gives 0.016667.
  const Case cases[] = {
      {"SELECT typeof(sum(x)) FROM (SELECT 1 x UNION ALL SELECT 2)", "integer"},
      {"SELECT typeof(sum(x)) FROM (SELECT 1 x UNION ALL SELECT 2.0)", "real"},
      {"SELECT typeof(sum(x)) FROM (SELECT '12' x UNION ALL SELECT ' 3 ')", "integer"},
      {"SELECT typeof(avg(x)) FROM (SELECT 1 x UNION ALL SELECT 2)", "real"},
      {"SELECT avg(x) FROM (SELECT 1 x UNION ALL SELECT 2)", "1.5"},
      {"SELECT avg(x) FROM (SELECT 1 x UNION ALL SELECT 1 UNION ALL SELECT 2)", "1.3333"},
      {"SELECT avg(x) FROM (SELECT 2 x UNION ALL SELECT 0 UNION ALL SELECT 0)", "0.6667"},
      {"SELECT avg(x) FROM (SELECT -2 x UNION ALL SELECT 0 UNION ALL SELECT 0)", "-0.6667"},
      {"SELECT avg(x) FROM (SELECT 0.05 x UNION ALL SELECT 0 UNION ALL SELECT 0)", "0.016667"},
      // Fewer places where more would pass 15 significant digits, rounded once.
      {"SELECT avg(x) FROM (SELECT 12345678901.23 x UNION ALL SELECT 0 UNION ALL SELECT 0)",
       "4115226300.41"},
      {"SELECT sum(x) FROM (SELECT '1.5e2' x UNION ALL SELECT 0.25)", "150.25"},
      {"SELECT sum(x) FROM (SELECT 0.1 x UNION ALL SELECT 0.2)", "0.3"},
      {"SELECT sum(x) FROM (SELECT 1e-18 x UNION ALL SELECT 1e-17)", "0.000000000000000011"},
      {"SELECT sum(x) FROM (SELECT 1e-18 x UNION ALL SELECT 1)",
       "error: sum(): the exact result 1.000000000000000001 has more than 15 significant digits, "
       "which a REAL would round"},
      {"SELECT sum(x) FROM (SELECT 9223372036854775807 x UNION ALL SELECT -1)",
       "9223372036854775806"},
      {"SELECT typeof(total(x)) FROM (SELECT 1 x)", "integer"},
      {"SELECT total(x) = 1e19 FROM (SELECT 5000000000000000000 x UNION ALL "
       "SELECT 5000000000000000000)",
       "1"},
      // REALs the digits of whose bits are not certain, read from SQLite's own text.
      {"SELECT sum(x) FROM (SELECT 0.00001 x UNION ALL SELECT 0.00002)", "0.00003"},
      {"SELECT sum(x) FROM (SELECT 1.000000000000005 x)", "1.00000000000001"},
      {"SELECT sum(x) = 2e15 FROM (SELECT 1e15 x UNION ALL SELECT 1e15)", "1"},
      {"SELECT sum(x) FROM (SELECT 1e15 x UNION ALL SELECT 0.5)",
       "error: sum(): the exact result 1000000000000000.5 has more than 15 significant digits, "
       "which a REAL would round"},
      {"SELECT sum(x) FROM (SELECT NULL x UNION ALL SELECT 0.5)", "0.5"},
      {"SELECT sum(x) FROM (SELECT 'abc' x)", "error: sum(): 'abc' is not a number"},
      {"SELECT total(x) FROM (SELECT x'00ff' x)",
       "error: total(): the BLOB x'00FF' is not a number"},
      {"SELECT avg(x) FROM (SELECT 1e999 x)", "error: avg(): Inf is not a finite number"},
      {"SELECT sum(x) FROM (SELECT -1e999 x)", "error: sum(): -Inf is not a finite number"},
      {"SELECT sum(x) FROM (SELECT '0.0000000000000000001' x)",
       "error: sum(): '0.0000000000000000001' has more than 18 places"},
      {"SELECT sum(x) FROM (SELECT 1.5e-19 x)", "error: sum(): '1.5e-19' has more than 18 places"},
      {"SELECT sum(x) FROM (SELECT '1e40' x)", "error: sum(): '1e40' has more than 38 digits"},
      {"SELECT sum(x) FROM (SELECT 9223372036854775807 x UNION ALL SELECT 1)",
       "error: integer overflow"},
      {"SELECT sum(x) FROM (SELECT 12345678901234.5 x UNION ALL SELECT 0.01)",
       "error: sum(): the exact result 12345678901234.51 has more than 15 significant digits, "
       "which a REAL would round"},
      {"SELECT total(x) FROM (SELECT 9223372036854775807 x UNION ALL SELECT 1)",
       "error: total(): the exact result 9223372036854775808 has more than 15 significant "
       "digits, which a REAL would round"},
  };
  for (const Case& c : cases) EXPECT_EQ(One(c.sql), c.expected) << c.sql;
}

// Products and quotients are cut to four places first and only then rounded, half away from zero,
// to the places asked for. So 2 / 3 is 0.6666 at four places but 0.67 at two, and 0.0003 * 0.5 =
// 0.00015 gives 0.0001. Without a places argument the result takes the larger number of places
// among the operands: 1.5 * 0.25 = 0.375 becomes 0.38.
TEST_F(SqliteExactSqlTest, MoneyFunctionsFollowTheRulesOfDecimal) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  // money_round alone accepts more than four places, and it rounds instead of cutting: 0.123456789
  // gives 0.1235. 2.675 gives 2.68 although its double lies slightly below the half, because the
  // decimal text counts. A places argument makes even a whole result REAL. The Currency limit is
  // the largest 64-bit integer counted in ten-thousandths, and a bad argument is reported even
  // when a NULL follows it.
  const Case cases[] = {
      {"money_add(0.1, 0.2)", "0.3"},
      {"money_add(0.1, 0.2) = 0.3", "1"},
      {"money_sub(0.3, 0.1)", "0.2"},
      {"money_add(1.5, 0.25)", "1.75"},
      {"money_add(1.5, 0.25, 1)", "1.8"},
      {"money_add(-1.5, -0.25, 1)", "-1.8"},
      {"money_mul(1.5, 0.25)", "0.38"},
      {"money_mul(-1.5, 0.25)", "-0.38"},
      {"money_mul(3, 0.5)", "1.5"},
      {"money_mul(0.0001, 0.5)", "0"},
      {"money_mul(0.0003, 0.5)", "0.0001"},
      {"money_div(2, 3, 4)", "0.6666"},
      {"money_div(2, 3, 2)", "0.67"},
      {"money_div(-2, 3, 2)", "-0.67"},
      {"money_div(10, 4)", "3"},
      {"money_div(-10, 4)", "-3"},
      {"typeof(money_div(10, 4))", "integer"},
      {"typeof(money_add(1, 2, 2))", "real"},
      {"money_round(2.675, 2)", "2.68"},
      {"money_round(-0.005, 2)", "-0.01"},
      {"money_round(1234.5678, 0)", "1235"},
      {"typeof(money_round(1234.5678, 0))", "real"},
      {"money_round(1e-18, 4)", "0"},
      {"money_round(0.123456789, 4)", "0.1235"},
      {"money_cmp(1.5, '1.50')", "0"},
      {"money_cmp(-0.0001, 0)", "-1"},
      {"money_cmp('922337203685477.5807', 0)", "1"},
      {"money_cmp('922337203685477.5808', 0)",
       "error: money_cmp(): 922337203685477.5808 is beyond the Currency range"},
      {"money_add(NULL, 1)", "NULL"},
      {"money_add(1, 2, NULL)", "NULL"},
      {"money_add('x', NULL)", "error: money_add(): 'x' is not a number"},
      {"money_add(0.00001, 1)",
       "error: money_add(): 0.00001 has more than 4 places, more than money holds (money_round() "
       "it first)"},
      {"money_add(922337203685477, 1)",
       "error: money_add(): the result is beyond the Currency range"},
      {"money_add(123456789012.34, 0.0001)",
       "error: money_add(): the exact result 123456789012.3401 has more than 15 significant "
       "digits, which a REAL would round"},
      {"money_div(1, 0)", "error: money_div(): division by zero"},
      {"money_round(1.5, 5)", "error: money_round(): the places must be an integer from 0 to 4"},
      {"money_round(1.5, 2.0)", "error: money_round(): the places must be an integer from 0 to 4"},
  };
  // The table holds bare expressions, so SELECT is put in front; EXPECT lets the remaining cases
  // run after a failure.
  for (const Case& c : cases) EXPECT_EQ(One(std::string("SELECT ") + c.sql), c.expected) << c.sql;
}

// A view, an index, a generated column and a CHECK may use the functions where the schema is not
// trusted; a program without them cannot read such a schema.
TEST_F(SqliteExactSqlTest, SchemasUseTheFunctionsWithTrustedSchemaOff) {
  Insert({{1, "10"}, {1, "20"}, {2, "5.35"}, {3, "0.005"}});
  TQuery keeper(nullptr);  // holds the connection the pragma applies to
  keeper.SetDatabaseName(db.DatabaseName());
  // The order matters: the schema is made first, then trust is switched off, and the INSERT after
  // that has to run the CHECK and the index expression under the stricter setting.
  for (const char* sql :
       {"CREATE TABLE P (ID INTEGER PRIMARY KEY, PRICE DECIMAL(12,2), QTY INTEGER, NET "
        "DECIMAL(12,2) AS (money_mul(PRICE, QTY)), CHECK (money_cmp(PRICE, 0) >= 0))",
        "CREATE INDEX PN ON P (money_mul(PRICE, 2))",
        "CREATE VIEW LV AS SELECT G, sum(A) AS S, money_round(avg(A), 2) AS M FROM L GROUP BY G",
        "PRAGMA trusted_schema=OFF", "INSERT INTO P (PRICE, QTY) VALUES (0.35, 3)"}) {
    keeper.GetSQL()->SetText(sql);
    keeper.ExecSQL();
  }
  // NET is not STORED, so it is computed on reading: 0.35 * 3 = 1.05.
  EXPECT_EQ(One("SELECT NET FROM P"), "1.05");
  EXPECT_EQ(One("SELECT ID FROM P WHERE money_mul(PRICE, 2) = 0.7"), "1");
  EXPECT_EQ(Column("SELECT S FROM LV ORDER BY G"),
            (std::vector<std::string>{"30", "5.35", "0.005"}));
  // The average of group 3 is 0.005, a half at two places, so it rounds away from zero to 0.01.
  EXPECT_EQ(Column("SELECT M FROM LV ORDER BY G"),
            (std::vector<std::string>{"15", "5.35", "0.01"}));
  // money_cmp(-1, 0) is -1, so the CHECK refuses the row.
  keeper.GetSQL()->SetText("INSERT INTO P (PRICE, QTY) VALUES (-1, 1)");
  EXPECT_THROW(keeper.ExecSQL(), EDatabaseError);
  SqliteRaw raw(db.File());
  // LV calls money_round, which a plain connection does not have.
  EXPECT_THROW(raw.Query("SELECT * FROM LV"), std::runtime_error);
}

// A column without a declared type holds an INTEGER where a sum is whole and a REAL elsewhere:
// its field is BCD for all of them, directly and through a view.
TEST_F(SqliteExactSqlTest, ComputedColumnsKeepOneTypeForAllRows) {
  Insert({{1, "10"}, {1, "20"}, {2, "5.35"}, {3, "0.005"}});
  db.Exec("CREATE VIEW V AS SELECT G, sum(A) AS S FROM L GROUP BY G");
  for (const char* sql : {"SELECT G, sum(A) AS S FROM L GROUP BY G", "SELECT * FROM V"}) {
    TQuery q(nullptr);
    q.SetDatabaseName(db.DatabaseName());
    q.GetSQL()->SetText(sql);
    q.Open();
    // The first sum, 10 + 20, is an INTEGER and the next, 5.35, a REAL; an integer field chosen
    // from the first row could not show the second.
    EXPECT_EQ(q.FieldByName("S")->ClassType(), TBCDField::StaticClass()) << sql;
    std::vector<std::string> shown;
    for (; !q.GetEof(); q.Next()) shown.push_back(q.FieldByName("S")->GetDisplayText().str());
    EXPECT_EQ(shown, (std::vector<std::string>{"30", "5.35", "0.005"})) << sql;
  }
  // A stored form's own numeric fields read such columns as their types, whatever the rows.
  const std::string form =
      "object Query1: TQuery\n  DatabaseName = '" + db.DatabaseName().str() +
      "'\n  SQL.Strings = (\n    'SELECT G, count(*) AS C, sum(A) AS S FROM L GROUP BY G')\n"
      "  Active = True\n  object Query1C: TLargeintField\n    FieldName = 'C'\n  end\n"
      "  object Query1S: TFloatField\n    FieldName = 'S'\n  end\nend\n";
  // Active = True opens the query while the form is read, so no Open call follows. The root owns
  // the query and its fields; stored below only points into it.
  std::unique_ptr<TComponent> root(ReadComponentText(form.c_str(), nullptr));
  auto* stored = dynamic_cast<TQuery*>(root.get());
  ASSERT_NE(stored, nullptr);
  std::vector<std::string> read;
  for (; !stored->GetEof(); stored->Next())
    read.push_back(stored->FieldByName("C")->GetAsString().str() + " " +
                   stored->FieldByName("S")->GetAsString().str());
  EXPECT_EQ(read, (std::vector<std::string>{"2 30", "1 5.35", "1 0.005"}));
  // A first value no BCD field could show keeps its own type.
  EXPECT_EQ(One("SELECT typeof(x) FROM (SELECT 9223372036854775807 x)"), "integer");
  TQuery q(nullptr);
  q.SetDatabaseName(db.DatabaseName());
  // Literals have no declared type either, so each field's type depends on the value in the row: 7
  // becomes BCD, while the largest 64-bit integer and 1e300 keep integer and float fields.
  q.GetSQL()->SetText("SELECT 9223372036854775807 AS I, 1e300 AS F, 7 AS N, 'x' AS S");
  q.Open();
  EXPECT_EQ(q.FieldByName("I")->GetDataType(), ftLargeint);
  EXPECT_EQ(q.FieldByName("F")->GetDataType(), ftFloat);
  EXPECT_EQ(q.FieldByName("N")->GetDataType(), ftBCD);
  EXPECT_EQ(q.FieldByName("S")->GetDataType(), ftString);
}

}  // namespace
