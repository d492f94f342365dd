// The locale settings: the mapping of the C library's conventions onto the framework's settings,
// and reading real locales (those the machine has, and German and Russian ones built with
// localedef into a scratch folder when the locale sources are installed).
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "PosixCompat.h"
#include "SysUtilsFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

// glibc's newlocale never frees the search path it builds from LOCPATH (which the tests below
// set); the sanitizers' leak check must not count that against us. The pattern matches within a
// name: the frame reads __argz_add_sep with glibc's debug symbols and argz_add_sep without them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:argz_add_sep\n";
}

namespace {

using voskel::test::ScopedEnv;
using voskel::test::TempDir;

TEST(LocaleConventions, CurrencyLayouts) {
  struct Row {
    int pcs, psep, ncs, nsep, nposn;
    int currencyFormat, negCurrFormat;
  };
  const Row rows[] = {
      // parentheses
      {1, 0, 1, 0, 0, 0, 0},
      {1, 1, 1, 1, 0, 2, 14},
      {0, 0, 0, 0, 0, 1, 4},
      {0, 1, 0, 1, 0, 3, 15},
      // sign before everything
      {1, 0, 1, 0, 1, 0, 1},  // en_US
      {1, 1, 1, 1, 1, 2, 9},
      {0, 0, 0, 0, 1, 1, 5},
      {0, 1, 0, 1, 1, 3, 8},  // de_DE, ru_RU
      // sign after everything
      {1, 0, 1, 0, 2, 0, 3},
      {1, 1, 1, 1, 2, 2, 11},
      {0, 0, 0, 0, 2, 1, 7},
      {0, 1, 0, 1, 2, 3, 10},
      // sign just before the symbol
      {1, 0, 1, 0, 3, 0, 1},
      {1, 1, 1, 1, 3, 2, 9},
      {0, 0, 0, 0, 3, 1, 6},
      {0, 1, 0, 1, 3, 3, 13},
      // sign just after the symbol
      {1, 0, 1, 0, 4, 0, 2},
      {1, 1, 1, 1, 4, 2, 12},
      {0, 0, 0, 0, 4, 1, 7},
      {0, 1, 0, 1, 4, 3, 10},
      // a space between sign and symbol counts as a space
      {1, 2, 1, 2, 1, 2, 9},
      // unspecified parts
      {-1, -1, -1, -1, -1, 0, 0},
      {127, 127, 127, 127, 127, 0, 0},
      {0, 1, 0, 1, 127, 3, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.pcs << r.psep << r.ncs << r.nsep << r.nposn);
    TLocaleConventions c;
    c.PCsPrecedes = r.pcs;
    c.PSepBySpace = r.psep;
    c.NCsPrecedes = r.ncs;
    c.NSepBySpace = r.nsep;
    c.NSignPosn = r.nposn;
    const TFormatSettings s = FormatSettingsFromConventions(c);
    EXPECT_EQ(s.CurrencyFormat, r.currencyFormat);
    EXPECT_EQ(s.NegCurrFormat, r.negCurrFormat);
  }
}

TEST(LocaleConventions, TextsAndDecimals) {
  struct Row {
    const char* codeset;
    const char *decimal, *thousands, *monThousands, *symbol, *intSymbol;
    int fracDigits;
    char expectDecimal, expectThousand;
    const char* expectCurrency;
    int expectDecimals;
  };
  const Row rows[] = {
      {"ANSI_X3.4-1968", ".", "", "", "", "", 127, '.', ',', "$", 2},  // the C locale
      {"UTF-8", ",", ".", ".", "\xe2\x82\xac", "EUR ", 2, ',', '.', "\x88", 2},
      // narrow no-break space and a rouble sign that the code page lacks
      {"UTF-8", ",", "\xe2\x80\xaf", "\xe2\x80\xaf", "\xe2\x82\xbd", "RUB ", 2, ',', '\xa0', "RUB",
       2},
      {"UTF-8", ",", "\xc2\xa0", "", "\xd1\x80\xd1\x83\xd0\xb1.", "RUB ", 2, ',', '\xa0',
       "\xf0\xf3\xe1.", 2},
      {"ISO-8859-15", ",", ".", ".", "\xa4", "EUR ", 2, ',', '.', "\x88", 2},
      {"UTF-8", ".", "'", "'", "CHF", "CHF ", 2, '.', '\'', "CHF", 2},
      {"UTF-8", ",", "", ".", "kr", "SEK ", 2, ',', '.', "kr", 2},  // monetary group separator
      {"UTF-8", ",", "", "", "", "", 0, ',', '.', "$", 0},          // never the decimal point
      {"UTF-8", ",", ",", ",", "", "", 3, ',', '.', "$", 3},
      {"UTF-8", "\xd9\xab", "\xd9\xac", "", "", "", 9, '.', ',', "$", 9},  // Arabic separators
      {"UTF-8", "ab", "", "", "", "", 10, '.', ',', "$", 2},
      {"NO-SUCH-CODESET", ",", ".", "", "\xa4", "EUR ", -1, '.', ',', "EUR", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.codeset << " " << r.decimal << " " << r.symbol);
    TLocaleConventions c;
    c.NumericCodeset = c.MonetaryCodeset = r.codeset;
    c.DecimalPoint = r.decimal;
    c.ThousandsSep = r.thousands;
    c.MonThousandsSep = r.monThousands;
    c.CurrencySymbol = r.symbol;
    c.IntCurrSymbol = r.intSymbol;
    c.FracDigits = r.fracDigits;
    const TFormatSettings s = FormatSettingsFromConventions(c);
    EXPECT_EQ(s.DecimalSeparator, r.expectDecimal);
    EXPECT_EQ(s.ThousandSeparator, r.expectThousand);
    EXPECT_EQ(s.CurrencyString, r.expectCurrency);
    EXPECT_EQ(s.CurrencyDecimals, r.expectDecimals);
  }
}

struct NamedLocale {
  const char* name;
  char decimal, thousand;
  const char* currency;
  int currencyFormat, negCurrFormat;
  const char* negative;  // CurrToStrF(-1234.5, ffCurrency, 2) in that locale
};

void ExpectNamedLocale(const NamedLocale& r) {
  TFormatSettings s;
  ASSERT_TRUE(GetLocaleFormatSettings(r.name, s));
  EXPECT_EQ(s.DecimalSeparator, r.decimal);
  EXPECT_EQ(s.ThousandSeparator, r.thousand);
  EXPECT_EQ(s.CurrencyString, r.currency);
  EXPECT_EQ(s.CurrencyFormat, r.currencyFormat);
  EXPECT_EQ(s.NegCurrFormat, r.negCurrFormat);
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(-12345000), ffCurrency, 2, s), r.negative);
}

bool IsUsDefault(const TFormatSettings& s) {
  return s.DecimalSeparator == '.' && s.ThousandSeparator == ',' && s.CurrencyString == "$" &&
         s.CurrencyFormat == 0 && s.NegCurrFormat == 0 && s.CurrencyDecimals == 2;
}

// Run in a process started under a German locale: the library must have read it when it
// started, before any call of ours. On Linux the test ReadsTheEnvironmentAtStartUp starts it;
// on Windows CTest does, under wine with the user locale that LC_ALL names (tests/CMakeLists.txt).
TEST(LocaleStartup, ChildSeesTheEnvironment) {
  if (!getenv("VOSKEL_STARTUP_LOCALE_CHILD")) GTEST_SKIP() << "runs only as a child process";
  EXPECT_EQ(DecimalSeparator, ',');
  EXPECT_EQ(ThousandSeparator, '.');
  EXPECT_EQ(CurrencyString, "\x88");
  EXPECT_EQ(CurrencyFormat, 3);
  EXPECT_EQ(NegCurrFormat, 8);
}

#if defined(_WIN32)
// Windows names its locales and reads them from its own tables; the expected texts are those of
// the same locales on Linux.
TEST(WindowsLocales, ReadsNamedLocales) {
  using Row = NamedLocale;
  const Row rows[] = {
      {"de-DE", ',', '.', "\x88", 3, 8, "-1.234,50 \x88"},
      {"ru-RU", ',', '\xa0', "RUB", 3, 8,
       "-1\xa0"
       "234,50 RUB"},
      // Windows' own table for en-US puts a negative amount in parentheses (glibc: a sign).
      {"en-US", '.', ',', "$", 0, 0, "($1,234.50)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ExpectNamedLocale(r);
  }
}

TEST(WindowsLocales, AnUnknownLocaleGivesUsDefaults) {
  TFormatSettings s;
  s.DecimalSeparator = 'x';
  EXPECT_FALSE(GetLocaleFormatSettings("xx-NOWHERE", s));
  EXPECT_TRUE(IsUsDefault(s));
  EXPECT_TRUE(GetLocaleFormatSettings(nullptr, s));  // the user's own
}
#else
TEST(LocaleFormatSettings, InstalledAndMissingLocalesGiveUsDefaults) {
  TFormatSettings s;
  s.DecimalSeparator = 'x';
  EXPECT_TRUE(GetLocaleFormatSettings("C.UTF-8", s));
  EXPECT_TRUE(IsUsDefault(s));
  EXPECT_TRUE(GetLocaleFormatSettings("POSIX", s));
  EXPECT_TRUE(IsUsDefault(s));
  s.DecimalSeparator = 'x';
  EXPECT_FALSE(GetLocaleFormatSettings("xx_NOWHERE.UTF-8", s));
  EXPECT_TRUE(IsUsDefault(s));
}

// Locales built on demand with localedef into one scratch folder per test program.
class BuiltLocales : public SysUtilsSettings {
 protected:
  static void TearDownTestSuite() { Scratch().reset(); }

  static std::unique_ptr<TempDir>& Scratch() {
    static std::unique_ptr<TempDir> scratch;
    return scratch;
  }
  static std::string Folder() { return Scratch() ? Scratch()->Path().string() : ""; }

  // Builds "de_DE.UTF-8" from the sources de_DE and UTF-8; false when that is not possible.
  static bool Build(const std::string& name) {
    static std::map<std::string, bool> built;
    const auto known = built.find(name);
    if (known != built.end()) return known->second;
    if (!Scratch()) {
      try {
        Scratch() = std::make_unique<TempDir>("voskel-locales.");
      } catch (const std::exception&) {
        return built[name] = false;
      }
    }
    const std::size_t dot = name.find('.');
    const std::string cmd = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) +
                            " " + Folder() + "/" + name + " >/dev/null 2>&1";
    const bool ok = std::system(cmd.c_str()) == 0;
    if (ok) setenv("LOCPATH", Folder().c_str(), 1);
    return built[name] = ok;
  }
};

#define REQUIRE_LOCALE(name) \
  if (!Build(name)) GTEST_SKIP() << "cannot build the locale " << name << " with localedef"

TEST_F(BuiltLocales, ReadsNamedLocales) {
  using Row = NamedLocale;
  const Row rows[] = {
      {"de_DE.UTF-8", ',', '.', "\x88", 3, 8, "-1.234,50 \x88"},
      {"de_DE.ISO-8859-15", ',', '.', "\x88", 3, 8, "-1.234,50 \x88"},
      {"ru_RU.UTF-8", ',', '\xa0', "RUB", 3, 8,
       "-1\xa0"
       "234,50 RUB"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    REQUIRE_LOCALE(r.name);
    ExpectNamedLocale(r);
  }
}

TEST_F(BuiltLocales, ReadsTheEnvironmentWithoutChangingTheProcessLocale) {
  REQUIRE_LOCALE("de_DE.UTF-8");
  const std::string before = setlocale(LC_ALL, nullptr);
  {
    ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
    GetFormatSettings();
  }
  EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
  EXPECT_EQ(DecimalSeparator, ',');
  EXPECT_EQ(ThousandSeparator, '.');
  EXPECT_EQ(CurrencyString, "\x88");
  EXPECT_EQ(CurrencyFormat, 3);
  EXPECT_EQ(NegCurrFormat, 8);

  // Read again on demand: an unknown locale leaves the US defaults.
  {
    ScopedEnv lcAll("LC_ALL", "xx_NOWHERE.UTF-8");
    GetFormatSettings();
  }
  EXPECT_EQ(DecimalSeparator, '.');
  EXPECT_EQ(CurrencyString, "$");
}

TEST_F(BuiltLocales, FormattingIgnoresTheGlobalCLocale) {
  REQUIRE_LOCALE("de_DE.UTF-8");
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the C library now writes ','
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 2), "1,234.50");
  EXPECT_EQ(FormatFloat("0.00", 2.5), "2.50");
  EXPECT_EQ(StrToFloat("1.25"), 1.25);
  EXPECT_THROW(StrToFloat("1,25"), EConvertError);
  setlocale(LC_ALL, "C");
}

TEST_F(BuiltLocales, ReadsTheEnvironmentAtStartUp) {
  REQUIRE_LOCALE("de_DE.UTF-8");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string cmd = "VOSKEL_STARTUP_LOCALE_CHILD=1 LOCPATH=" + Folder() +
                          " LC_ALL=de_DE.UTF-8 '" + self +
                          "' --gtest_filter=LocaleStartup.ChildSeesTheEnvironment 2>&1";
  std::FILE* child = popen(cmd.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buf[256];
  while (std::fgets(buf, sizeof buf, child)) output += buf;
  EXPECT_EQ(pclose(child), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

#endif  // _WIN32

}  // namespace
