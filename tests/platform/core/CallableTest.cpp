// TCallable, the events' type: what it holds is called with the arguments as given, copied and
// moved as a value, and destroyed exactly once, whether it lives inside the object or on the heap.
#include "vcl/Callable.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "vcl/SysUtils.h"

namespace {

using System::TCallable;
using Target = TCallable<int(int)>;

// A small target stays inside the TCallable, a large one goes to the heap; both count calls in
// their own state and keep Token alive while they exist.
struct Small {
  std::shared_ptr<int> Token;
  int Calls = 0;
  int operator()(int X) { return X + *Token + ++Calls * 100; }
};
struct Large {
  std::shared_ptr<int> Token;
  int Calls = 0;
  std::array<double, 8> Padding{};
  int operator()(int X) { return X + *Token + ++Calls * 100; }
};
static_assert(sizeof(Small) <= 3 * sizeof(void*) && sizeof(Large) > 3 * sizeof(void*));

template <class F>
class CallableTest : public testing::Test {
 protected:
  std::shared_ptr<int> Token = std::make_shared<int>(7);
  Target Make() { return F{Token}; }
  long Holders() const { return Token.use_count() - 1; }
};
using Targets = testing::Types<Small, Large>;
TYPED_TEST_SUITE(CallableTest, Targets);

TYPED_TEST(CallableTest, CopiesCallTheirOwnStateAndEachIsDestroyedOnce) {
  {
    Target a = this->Make();
    EXPECT_EQ(a(1), 108);
    Target b = a;  // copies the state as it is: one call made
    EXPECT_EQ(this->Holders(), 2);
    EXPECT_EQ(b(1), 208);
    EXPECT_EQ(b(1), 308);
    EXPECT_EQ(a(1), 208);
    a = b;
    EXPECT_EQ(a(1), 408);
    EXPECT_EQ(this->Holders(), 2);
    const Target& same = a;
    a = same;
    EXPECT_EQ(a(1), 508);
  }
  EXPECT_EQ(this->Holders(), 0);
}

TYPED_TEST(CallableTest, MovingHandsTheTargetOverAndLeavesTheSourceEmpty) {
  Target a = this->Make();
  a(0);
  Target b = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(this->Holders(), 1);
  EXPECT_EQ(b(0), 207);
  Target c;
  c = std::move(b);
  EXPECT_TRUE(!b && c);
  EXPECT_EQ(c(0), 307);
  Target& same = c;
  c = std::move(same);
  EXPECT_EQ(c(0), 407);
  EXPECT_EQ(this->Holders(), 1);
}

TYPED_TEST(CallableTest, AssigningAnotherTargetOrNullReleasesTheOldOne) {
  Target a = this->Make();
  a = [](int X) { return -X; };
  EXPECT_EQ(this->Holders(), 0);
  EXPECT_EQ(a(3), -3);
  a = this->Make();
  EXPECT_EQ(this->Holders(), 1);
  a = nullptr;
  EXPECT_EQ(this->Holders(), 0);
  EXPECT_TRUE(a == nullptr);
}

int Twice(int X) {
  return 2 * X;
}

TEST(Callable, EmptyFromDefaultNullOrANullFunctionPointerAndCallingOneRaises) {
  int (*none)(int) = nullptr;
  const Target empties[] = {Target(), Target(nullptr), Target(none)};
  for (const Target& e : empties) {
    EXPECT_FALSE(e);
    EXPECT_TRUE(e == nullptr && nullptr == e && !(e != nullptr));
    EXPECT_THROW(e(1), Sysutils::Exception);
  }
  Target f = Twice;
  EXPECT_TRUE(f != nullptr);
  EXPECT_EQ(f(21), 42);
}

TEST(Callable, ArgumentsPassAsDeclaredAndResultsComeBack) {
  // A reference parameter reaches the target itself, as OnGetText writes the caller's text.
  TCallable<void(System::AnsiString&, bool)> getText = [](System::AnsiString& Text, bool Display) {
    Text = Display ? "shown" : "edited";
  };
  System::AnsiString text;
  getText(text, true);
  EXPECT_EQ(text, "shown");
  // A move-only argument and result, and a const reference that is not copied on the way.
  TCallable<std::unique_ptr<int>(std::unique_ptr<int>, const std::string&)> pass =
      [](std::unique_ptr<int> P, const std::string& S) {
        *P += static_cast<int>(S.size());
        return P;
      };
  const std::string abc = "abc";
  EXPECT_EQ(*pass(std::make_unique<int>(1), abc), 4);
  TCallable<const std::string*(const std::string&)> address = [](const std::string& S) {
    return &S;
  };
  EXPECT_EQ(address(abc), &abc);
  // A target that returns something is held by a TCallable that returns nothing.
  int calls = 0;
  TCallable<void()> ignoring = [&calls] { return ++calls; };
  ignoring();
  EXPECT_EQ(calls, 1);
}

}  // namespace
