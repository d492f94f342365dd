// A program that keeps the framework's names out of the global namespace
// (VCL_NO_IMPLICIT_NAMESPACE_USE, set for this suite) includes every public header and still
// declares its own Exception, Trim and DWORD at global scope; the framework's are reached
// qualified.
#include <gtest/gtest.h>

#include <string>

#include "vcl/Bde.h"
#include "vcl/Blanks.h"
#include "vcl/Callable.h"
#include "vcl/Classes.h"
#include "vcl/DBCancel.h"
#include "vcl/DBTables.h"
#include "vcl/Db.h"
#include "vcl/DsgnIntf.h"
#include "vcl/Int128.h"
#include "vcl/Money.h"
#include "vcl/SysUtils.h"
#include "vcl/SysUtilsBase.h"
#include "vcl/System.h"
#include "vcl/TypInfo.h"
#include "vcl/Variant.h"
#include "vcl/Windows.h"
#include "voskel/Allocate.h"
#include "voskel/Decimal.h"
#include "voskel/DecimalField.h"
#include "voskel/DecimalQuery.h"
#include "voskel/DecimalTable.h"
#include "voskel/Rounding.h"
#if defined(VOSKEL_TEST_FMT)
#include "voskel/DecimalFmt.h"
#endif

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
#error "this suite is built without the framework's global using directives"
#endif

struct Exception {
  std::string What;
};

std::string Trim(const std::string& S) {
  const auto First = S.find_first_not_of(' ');
  return First == std::string::npos ? std::string()
                                    : S.substr(First, S.find_last_not_of(' ') - First + 1);
}

typedef unsigned long long DWORD;

namespace {

TEST(ImplicitNamespaceUse, TheProgramsOwnNamesStayItsOwn) {
  const Exception Mine{"mine"};
  EXPECT_EQ(Mine.What, "mine");
  EXPECT_EQ(Trim("  a b "), "a b");
  static_assert(sizeof(DWORD) == 8, "the program's DWORD, not the framework's");
  static_assert(sizeof(Windows::DWORD) == 4, "the framework's DWORD");
}

TEST(ImplicitNamespaceUse, TheFrameworkIsReachedQualified) {
  EXPECT_EQ(Sysutils::Trim(" a ").str(), "a");
  EXPECT_THROW(Sysutils::StrToCurr("x"), Sysutils::EConvertError);
  const Voskel::Decimal Price("12.5", 2);
  EXPECT_EQ(static_cast<System::AnsiString>(Price * 2).str(), "25");
  EXPECT_THROW(Voskel::StrToDecimal("12.5 EUR", 2), Sysutils::EConvertError);
  Dbtables::TQuery Query(nullptr);
  EXPECT_TRUE(Query.InheritsFrom(Db::TDataSet::StaticClass()));
}

}  // namespace
