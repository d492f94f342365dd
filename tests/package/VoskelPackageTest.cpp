// The built package as the two hosts see it: an application loads and unloads it and finds
// nothing left behind; the design host registers it and finds the datasets on "Data Access" and
// the field class known by name without a button. The registration tests wait for the component
// units' Register procedures and are skipped until the package contains them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
// The one system call of this test, declared here: <windows.h> would clash with vcl/Windows.h.
extern "C" __declspec(dllimport) void* __stdcall LoadLibraryA(const char* FileName);
#else
#include <dlfcn.h>
#endif

#include <algorithm>

#include "vcl/DsgnIntf.h"

namespace {

using ::testing::ElementsAre;

class TTestTable : public TComponent {
  VCL_DECLARE_CLASS(TTestTable)
 public:
  explicit TTestTable(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TTestTable, TComponent) {}

const char* const RegisterProcedures[] = {
    "_ZN12Decimalfield8RegisterEv", "_ZN12Decimalquery8RegisterEv", "_ZN12Decimaltable8RegisterEv"};

std::vector<TPersistentClass> SortedClasses() {
  std::vector<TPersistentClass> classes = GetRegisteredClasses();
  std::sort(classes.begin(), classes.end());
  return classes;
}

std::vector<std::string> ButtonNames(const char* Page) {
  std::vector<std::string> names;
  for (const auto& b : GetPaletteButtons(Page))
    names.push_back(b.ComponentClass->ClassName().str());
  return names;
}

class VoskelPackageTest : public ::testing::Test {
 protected:
  void TearDown() override { UnRegisterModuleClasses(FindHInstance(TTestTable::StaticClass())); }

  // Loads the package, or skips the test while its Register procedures are not built yet.
  HMODULE LoadRegistrable() {
    HMODULE m = LoadPackage(VOSKEL_PACKAGE);
    for (const char* symbol : RegisterProcedures) {
      if (!GetProcAddress(m, symbol)) {
        UnloadPackage(m);
        return nullptr;
      }
    }
    return m;
  }
};

TEST_F(VoskelPackageTest, ApplicationLoadAndUnloadLeaveNothingBehind) {
  // An application that uses run-time packages has the platform's libraries (and the classes they
  // register as they load) before it loads the package.
#if defined(_WIN32)
  ASSERT_NE(LoadLibraryA(VCLDB35_LIBRARY), nullptr);
#else
  ASSERT_NE(dlopen(VCLDB35_LIBRARY, RTLD_NOW), nullptr);
#endif
  const auto classes = SortedClasses();
  HMODULE first = LoadPackage(VOSKEL_PACKAGE);
  EXPECT_EQ(LoadPackage(VOSKEL_PACKAGE), first);
  EXPECT_EQ(SortedClasses(), classes);
  UnloadPackage(first);
  UnloadPackage(first);
  EXPECT_EQ(SortedClasses(), classes);
  EXPECT_TRUE(GetPalettePages().empty());
  EXPECT_TRUE(GetNoIconClasses().empty());
  EXPECT_EQ(GetClass("TDecimalField"), nullptr);
}

TEST_F(VoskelPackageTest, EntryPointsAreFoundAndTheRestIsHidden) {
  HMODULE m = LoadPackage(VOSKEL_PACKAGE);
  EXPECT_NE(GetProcAddress(m, "Initialize"), nullptr);
  EXPECT_NE(GetProcAddress(m, "Finalize"), nullptr);
  // The platform's own symbols are found through the package's dependencies, never as its own.
  EXPECT_EQ(GetProcAddress(m, "_ZN6System11PackageLoadEPNS_16PackageInfoTableE"), nullptr);
  UnloadPackage(m);
}

TEST_F(VoskelPackageTest, RegistrationPutsTheDatasetsOnDataAccessNextToWhatIsThere) {
  TComponentClass mine[] = {TTestTable::StaticClass()};
  RegisterComponents("Data Access", mine, 0);
  HMODULE m = LoadRegistrable();
  if (!m) GTEST_SKIP() << "the package has no Register procedures yet";
  RegisterPackage(m);

  EXPECT_THAT(ButtonNames("Data Access"),
              ElementsAre("TTestTable", "TDecimalQuery", "TDecimalTable"));
  for (const TPaletteButton& b : GetPaletteButtons("Data Access")) {
    if (b.Module != m) continue;
    const AnsiString name = UpperCase(b.ComponentClass->ClassName());
    HRSRC bitmap = FindResource(m, name.c_str(), RT_BITMAP);
    ASSERT_NE(bitmap, nullptr) << name;
    EXPECT_EQ(b.Bitmap, LockResource(LoadResource(m, bitmap))) << name;
    EXPECT_EQ(FindClass(b.ComponentClass->ClassName()), b.ComponentClass);
  }
  TPersistentClass field = FindClass("TDecimalField");
  EXPECT_THAT(GetNoIconClasses(), ElementsAre(field));
  for (const AnsiString& page : GetPalettePages())
    for (const TPaletteButton& b : GetPaletteButtons(page)) EXPECT_NE(b.ComponentClass, field);

  UnloadPackage(m);
  EXPECT_THAT(ButtonNames("Data Access"), ElementsAre("TTestTable"));
  EXPECT_EQ(GetClass("TDecimalField"), nullptr);
  EXPECT_EQ(GetClass("TDecimalQuery"), nullptr);
  EXPECT_TRUE(GetNoIconClasses().empty());
}

TEST_F(VoskelPackageTest, ClassNameAlreadyTakenFailsRegistration) {
  static TMetaClass impostor("TDecimalField", TComponent::StaticClass(), nullptr);
  RegisterClass(&impostor);
  HMODULE m = LoadRegistrable();
  if (!m) {
    UnRegisterClass(&impostor);
    GTEST_SKIP() << "the package has no Register procedures yet";
  }
  EXPECT_THAT([&] { RegisterPackage(m); },
              ::testing::ThrowsMessage<Exception>(::testing::HasSubstr("TDecimalField")));
  EXPECT_EQ(GetClass("TDecimalField"), &impostor);
  EXPECT_EQ(GetClass("TDecimalQuery"), nullptr);
  EXPECT_TRUE(GetPaletteButtons("Data Access").empty());
  UnloadPackage(m);
  UnRegisterClass(&impostor);
}

}  // namespace
