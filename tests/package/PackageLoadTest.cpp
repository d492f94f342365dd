// Unit start-up tables: units start once in table order and stop in reverse, a failed start
// stops the units already started, and a table started twice stops with its last user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "vcl/SysUtils.h"

namespace {

// Start and Stop append "+N " and "-N " here, so one string comparison checks both which units ran
// and in what order.
std::string trace;
// Unit numbers start at 0, so -1 matches none and no unit fails.
int failStartAt = -1;
int failStopAt = -1;
PackageInfoTable* reenter = nullptr;

template <int I>
void Start() {
  // Throws before the trace is written, so a unit that fails to start leaves no mark.
  if (I == failStartAt) throw Exception("unit " + std::to_string(I) + " cannot start");
  // A nested start from inside a unit's own start; an exception from it also skips the trace line
  // below.
  if (reenter) PackageLoad(reenter);
  trace += "+" + std::to_string(I) + " ";
}

template <int I>
void Stop() {
  trace += "-" + std::to_string(I) + " ";
  // Here the trace comes first, so a failing stop still shows up as having been called.
  if (I == failStopAt) throw Exception("unit " + std::to_string(I) + " cannot stop");
}

class PackageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables outlive a single test, so what one test sets must not reach the next.
    trace.clear();
    failStartAt = failStopAt = -1;
    reenter = nullptr;
  }
  PackageUnitEntry Units[4] = {
      {Start<0>, Stop<0>}, {Start<1>, Stop<1>}, {Start<2>, Stop<2>}, {Start<3>, Stop<3>}};
  PackageInfoTable Table = {4, Units};
};

TEST_F(PackageLoadTest, StartsInTableOrderAndStopsInReverse) {
  PackageLoad(&Table);
  EXPECT_EQ(trace, "+0 +1 +2 +3 ");
  PackageUnload(&Table);
  EXPECT_EQ(trace, "+0 +1 +2 +3 -3 -2 -1 -0 ");
}

TEST_F(PackageLoadTest, SkipsUnitsWithoutRoutines) {
  PackageUnitEntry units[] = {{nullptr, Stop<0>}, {Start<1>, nullptr}, {nullptr, nullptr}};
  PackageInfoTable table = {3, units};
  PackageLoad(&table);
  PackageUnload(&table);
  // Unit 0 can only stop and unit 1 can only start, so each leaves one mark and unit 2 leaves
  // none.
  EXPECT_EQ(trace, "+1 -0 ");
}

TEST_F(PackageLoadTest, FailedStartStopsTheStartedUnitsAndPropagates) {
  failStartAt = 2;
  EXPECT_THAT([&] { PackageLoad(&Table); },
              ::testing::ThrowsMessage<Exception>(::testing::StrEq("unit 2 cannot start")));
  // Unit 2 never started, so it is not stopped either; only 1 and 0 are, in reverse.
  EXPECT_EQ(trace, "+0 +1 -1 -0 ");
  // The table is not left half started: a later start runs every unit.
  failStartAt = -1;
  trace.clear();
  PackageLoad(&Table);
  EXPECT_EQ(trace, "+0 +1 +2 +3 ");
  PackageUnload(&Table);
}

TEST_F(PackageLoadTest, FailedStopStillStopsEveryUnitAndPropagates) {
  PackageLoad(&Table);
  trace.clear();
  failStopAt = 2;
  EXPECT_THROW(PackageUnload(&Table), Exception);
  EXPECT_EQ(trace, "-3 -2 -1 -0 ");
  trace.clear();
  PackageUnload(&Table);  // already stopped
  EXPECT_EQ(trace, "");
}

TEST_F(PackageLoadTest, SecondStartCountsAUserAndTheLastUnloadStops) {
  PackageLoad(&Table);
  PackageLoad(&Table);
  EXPECT_EQ(trace, "+0 +1 +2 +3 ");
  PackageUnload(&Table);
  // Two loads need two unloads: the first one only gives up a use, so the trace is unchanged.
  EXPECT_EQ(trace, "+0 +1 +2 +3 ");
  PackageUnload(&Table);
  EXPECT_EQ(trace, "+0 +1 +2 +3 -3 -2 -1 -0 ");
}

TEST_F(PackageLoadTest, UnitStartingItsOwnTableAgainIsAnError) {
  reenter = &Table;
  EXPECT_THROW(PackageLoad(&Table), EPackageError);
  // The error leaves unit 0's nested call before its mark is written, and no unit had started
  // before it.
  EXPECT_EQ(trace, "");
}

TEST_F(PackageLoadTest, RejectsMalformedTables) {
  PackageInfoTable negative = {-1, Units};
  PackageInfoTable missing = {2, nullptr};
  for (PackageInfo table : {static_cast<PackageInfo>(nullptr), &negative, &missing}) {
    EXPECT_THROW(PackageLoad(table), EPackageError);
    EXPECT_THROW(PackageUnload(table), EPackageError);
  }
  // A null unit array is an error only when the count promises units, as in the table of 2 above.
  PackageInfoTable empty = {0, nullptr};
  PackageLoad(&empty);
  PackageUnload(&empty);
}

}  // namespace
