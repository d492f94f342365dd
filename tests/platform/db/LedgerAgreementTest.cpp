// The same random ledgers on every engine: sums, running sums and averages read through the
// datasets equal an exact model, so the engines agree with each other. SQLite refuses a total
// of more than 15 significant digits, which PostgreSQL's numeric gives exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/db/ExactColumn.h"
#include "platform/db/TestDatabase.h"

namespace {

using voskel::test::ExactColumn;
using voskel::test::ScaledText;

constexpr int kGroups = 40;
constexpr int kLargeGroups = 8;  // groups kSmall.. hold amounts of 15 significant digits

struct TRow {
  int Group;
  std::int64_t Cents;  // the DECIMAL(18,2) amount, in hundredths
  std::int64_t Raw;    // the DECIMAL(18,4) amount, in ten-thousandths
};

// Digits from the first non-zero one to the last non-zero one.
int SignificantDigits(std::int64_t Raw) {
  if (Raw == 0) return 0;
  std::uint64_t m = Raw < 0 ? 0 - static_cast<std::uint64_t>(Raw) : static_cast<std::uint64_t>(Raw);
  while (m % 10 == 0) m /= 10;
  int n = 0;
  for (; m != 0; m /= 10) ++n;
  return n;
}

// The places a value's own digits need (12.30 has 1).
int OwnPlaces(std::int64_t Raw, int Places) {
  while (Places > 0 && Raw % 10 == 0) Raw /= 10, --Places;
  return Places;
}

// A normalized decimal text rounded half away from zero at Places places.
std::string RoundedText(const std::string& Text, int Places) {
  const bool negative = Text[0] == '-';
  const std::string t = negative ? Text.substr(1) : Text;
  const std::size_t point = t.find('.');
  std::string whole = t.substr(0, point),
              fraction = point == std::string::npos ? "" : t.substr(point + 1);
  fraction.resize(static_cast<std::size_t>(Places) + 1, '0');
  const bool up = fraction.back() >= '5';
  fraction.pop_back();
  std::int64_t v = std::stoll(whole + fraction) + (up ? 1 : 0);
  return ScaledText(negative ? -v : v, Places);
}

class LedgerAgreementTest : public voskel::test::DatabaseTest {
 protected:
  void Load() {
    std::mt19937_64 random(2024);
    db->Exec(
        "CREATE TABLE LEDGER (ID INTEGER PRIMARY KEY, G INTEGER, A2 DECIMAL(18,2), "
        "A4 DECIMAL(18,4))");
    std::string insert;
    for (int g = 0; g < kGroups; ++g) {
      const bool large = g >= kGroups - kLargeGroups;
      const int count = 5 + static_cast<int>(random() % 40);
      for (int i = 0; i < count; ++i) {
        TRow r;
        r.Group = g;
        // Both signs; a large group's amounts have 13 whole digits and 2 places, 15 in all.
        const std::int64_t sign = random() % 3 == 0 ? -1 : 1;
        r.Cents =
            sign * (large ? 100000000000000 + static_cast<std::int64_t>(random() % 899999999999999)
                          : static_cast<std::int64_t>(random() % 10000000));
        r.Raw = sign * static_cast<std::int64_t>(random() % 1000000000);
        if (random() % 4 == 0) r.Raw -= r.Raw % 10000;  // a whole amount, stored as an INTEGER
        if (random() % 4 == 0) r.Cents -= r.Cents % 100;
        FRows.push_back(r);
        insert += insert.empty() ? "INSERT INTO LEDGER (ID, G, A2, A4) VALUES " : ", ";
        insert += "(" + std::to_string(FRows.size()) + ", " + std::to_string(g) + ", " +
                  ScaledText(r.Cents, 2) + ", " + ScaledText(r.Raw, 4) + ")";
      }
    }
    db->Exec(insert);
  }
  std::vector<std::string> Column(const std::string& Sql) {
    return ExactColumn(db->DatabaseName(), Sql);
  }
  std::vector<TRow> FRows;
};

TEST_P(LedgerAgreementTest, SumsRunningSumsAndAveragesEqualTheExactModel) {
  Load();
  const bool sqlite = db->Engine() == "SQLite";
  std::vector<std::int64_t> cents(kGroups, 0), raw(kGroups, 0), count(kGroups, 0);
  std::vector<int> places(kGroups, 0);
  for (const TRow& r : FRows) {
    const auto g = static_cast<std::size_t>(r.Group);
    cents[g] += r.Cents;
    raw[g] += r.Raw;
    ++count[g];
    places[g] = std::max(places[g], OwnPlaces(r.Raw, 4));
  }
  const std::vector<std::string> sums2 = Column("SELECT sum(A2) FROM LEDGER GROUP BY G ORDER BY G");
  const std::vector<std::string> sums4 = Column("SELECT sum(A4) FROM LEDGER GROUP BY G ORDER BY G");
  const std::vector<std::string> averages =
      Column("SELECT avg(A4) FROM LEDGER GROUP BY G ORDER BY G");
  ASSERT_EQ(sums4.size(), static_cast<std::size_t>(kGroups)) << sums4[0];
  ASSERT_EQ(averages.size(), static_cast<std::size_t>(kGroups)) << averages[0];
  int wide = 0;
  for (int g = 0; g < kGroups; ++g) {
    const auto u = static_cast<std::size_t>(g);
    EXPECT_EQ(sums4[u], ScaledText(raw[u], 4)) << g;
    // avg: four places more than the amounts have, half away from zero; PostgreSQL gives more
    // places, which rounded there agree.
    const int at = places[u] + 4;
    std::int64_t scaled = raw[u];
    for (int k = 4; k < at; ++k) scaled *= 10;
    std::int64_t q = scaled / count[u], rest = scaled % count[u];
    if (2 * rest >= count[u]) ++q;
    if (-2 * rest >= count[u]) --q;
    EXPECT_EQ(sqlite ? averages[u] : RoundedText(averages[u], at), ScaledText(q, at)) << g;
    wide += SignificantDigits(cents[u]) > 15;
  }
  // Totals of more than 15 significant digits: a REAL would round them, so SQLite refuses them.
  ASSERT_GT(wide, 0);
  ASSERT_LT(wide, kGroups);
  if (sqlite) {
    EXPECT_NE(sums2[0].find("more than 15 significant digits"), std::string::npos) << sums2[0];
  } else {
    ASSERT_EQ(sums2.size(), static_cast<std::size_t>(kGroups)) << sums2[0];
  }
  for (int g = 0; g < kGroups; ++g) {
    const auto u = static_cast<std::size_t>(g);
    const std::string one = Column("SELECT sum(A2) FROM LEDGER WHERE G = " + std::to_string(g))[0];
    if (sqlite && SignificantDigits(cents[u]) > 15) {
      EXPECT_NE(one.find("more than 15 significant digits"), std::string::npos) << g << one;
    } else {
      EXPECT_EQ(one, ScaledText(cents[u], 2)) << g;
    }
    if (!sqlite) {
      EXPECT_EQ(sums2[u], ScaledText(cents[u], 2)) << g;
    }
  }
  // Running sums within each group, and across the small groups.
  const std::vector<std::string> running =
      Column("SELECT sum(A4) OVER (PARTITION BY G ORDER BY ID) FROM LEDGER ORDER BY ID");
  const std::vector<std::string> across = Column(
      "SELECT sum(A2) OVER (ORDER BY ID ROWS BETWEEN 3 PRECEDING AND CURRENT ROW) FROM LEDGER "
      "WHERE G < " +
      std::to_string(kGroups - kLargeGroups) + " ORDER BY ID");
  ASSERT_EQ(running.size(), FRows.size()) << running[0];
  std::vector<std::int64_t> run(kGroups, 0);
  std::vector<std::int64_t> small;
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    const auto g = static_cast<std::size_t>(FRows[i].Group);
    run[g] += FRows[i].Raw;
    EXPECT_EQ(running[i], ScaledText(run[g], 4)) << i;
    if (FRows[i].Group < kGroups - kLargeGroups) small.push_back(FRows[i].Cents);
  }
  ASSERT_EQ(across.size(), small.size()) << across[0];
  for (std::size_t i = 0; i < small.size(); ++i) {
    std::int64_t s = 0;
    for (std::size_t k = i < 3 ? 0 : i - 3; k <= i; ++k) s += small[k];
    EXPECT_EQ(across[i], ScaledText(s, 2)) << i;
  }
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(LedgerAgreementTest);

}  // namespace
