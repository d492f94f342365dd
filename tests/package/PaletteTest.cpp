// The component palette registry: pages in creation order, buttons in registration order, classes
// without a button, the checks on what is registered, and forgetting a module's classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vcl/DsgnIntf.h"

namespace {

// Makes a minimal component class, so that the test classes differ in nothing but their names.
#define TEST_COMPONENT(T)                                  \
  class T : public TComponent {                            \
    VCL_DECLARE_CLASS(T)                                   \
   public:                                                 \
    explicit T(TComponent* AOwner) : TComponent(AOwner) {} \
  };                                                       \
  VCL_IMPLEMENT_CLASS(T, TComponent) {}

TEST_COMPONENT(TPalA)
TEST_COMPONENT(TPalB)
TEST_COMPONENT(TPalC)
TEST_COMPONENT(TPalD)

std::vector<std::string> Names(const std::vector<TPaletteButton>& Buttons) {
  // Flattens buttons to class names, which keeps their order and makes a mismatch readable.
  std::vector<std::string> names;
  for (const auto& b : Buttons) names.push_back(b.ComponentClass->ClassName().str());
  return names;
}

std::vector<std::string> Pages() {
  std::vector<std::string> pages;
  for (const auto& p : GetPalettePages()) pages.push_back(p.str());
  return pages;
}

class PaletteTest : public ::testing::Test {
 protected:
  // The test program is a module too: forgetting it clears what each test registered.
  void TearDown() override { UnRegisterModuleClasses(FindHInstance(TPalA::StaticClass())); }
  TComponentClass A = TPalA::StaticClass(), B = TPalB::StaticClass(), C = TPalC::StaticClass(),
                  D = TPalD::StaticClass();
};

TEST_F(PaletteTest, PagesInCreationOrderButtonsInRegistrationOrder) {
  TComponentClass first[] = {A, B};
  TComponentClass second[] = {C};
  TComponentClass third[] = {D};
  // The last argument is the highest index, not a count: 1 registers both classes of the array,
  // and 0 registers one.
  RegisterComponents("Standard", first, 1);
  RegisterComponents("Data Access", second, 0);
  // Page names are matched without regard to case, so this adds to the first page, after its two
  // buttons, and the page keeps its first spelling.
  RegisterComponents("STANDARD", third, 0);
  EXPECT_THAT(Pages(), ::testing::ElementsAre("Standard", "Data Access"));
  EXPECT_THAT(Names(GetPaletteButtons("standard")),
              ::testing::ElementsAre("TPalA", "TPalB", "TPalD"));
  EXPECT_THAT(Names(GetPaletteButtons("Data Access")), ::testing::ElementsAre("TPalC"));
  // Asking for an unknown page gives an empty list, not an error.
  EXPECT_TRUE(GetPaletteButtons("Nowhere").empty());
  // Buttons' classes can be named by stored forms; this program has no bitmap for them.
  EXPECT_EQ(FindClass("tpalb"), B);
  EXPECT_EQ(GetPaletteButtons("Data Access")[0].Bitmap, nullptr);
}

TEST_F(PaletteTest, ClassKeepsItsFirstButton) {
  TComponentClass a[] = {A};
  RegisterComponents("Standard", a, 0);
  // The class already has a button, so this call neither moves it nor creates an empty "Other"
  // page; the next call shows that the same page gets no second button.
  RegisterComponents("Other", a, 0);
  RegisterComponents("Standard", a, 0);
  EXPECT_THAT(Pages(), ::testing::ElementsAre("Standard"));
  EXPECT_THAT(Names(GetPaletteButtons("Standard")), ::testing::ElementsAre("TPalA"));
}

TEST_F(PaletteTest, NoIconClassesHaveNoButtonAndNoRegistryEntry) {
  // The repeated class lies within the highest index 2, yet it is listed only once.
  TComponentClass classes[] = {A, B, A};
  RegisterNoIcon(classes, 2);
  EXPECT_THAT(GetNoIconClasses(), ::testing::ElementsAre(A, B));
  EXPECT_TRUE(GetPalettePages().empty());
  EXPECT_EQ(GetClass("TPalA"), nullptr);
}

TEST_F(PaletteTest, RejectsBadArgumentsAndRegistersNothing) {
  // The valid class comes first, so the check for "TPalA" at the end shows that an array with a
  // bad element is refused whole, not registered up to that element.
  TComponentClass withNull[] = {A, nullptr};
  TComponentClass notComponent[] = {TStringList::StaticClass()};
  TComponentClass fine[] = {A};
  struct Case {
    const char* Page;
    TComponentClass const* Classes;
    // As a highest index, -1 means an empty array, so -2 is the first value out of range.
    int HighIndex;
  } cases[] = {
      {"Standard", nullptr, 0},      {"Standard", fine, -2}, {"Standard", withNull, 1},
      {"Standard", notComponent, 0}, {"", fine, 0},          {" \t", fine, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page '" << c.Page << "' high " << c.HighIndex);
    EXPECT_THROW(RegisterComponents(c.Page, c.Classes, c.HighIndex), EComponentError);
    // The last two cases have a good class and only a blank page name (" \t" trims to nothing).
    // RegisterNoIcon takes no page and would accept them, so it is tried just with the first four.
    if (!Trim(c.Page).IsEmpty()) {  // the classes are at fault
      EXPECT_THROW(RegisterNoIcon(c.Classes, c.HighIndex), EComponentError);
    }
  }
  // An empty array (highest index -1) is no error and creates no page.
  RegisterComponents("Empty", nullptr, -1);
  RegisterNoIcon(nullptr, -1);
  // Neither the refused calls nor the empty array left a page behind, although five of the calls
  // named a usable one.
  EXPECT_THAT(Pages(), ::testing::ElementsAre());
  EXPECT_TRUE(GetNoIconClasses().empty());
  EXPECT_EQ(GetClass("TPalA"), nullptr);
}

TEST_F(PaletteTest, AnotherClassUnderATakenNameIsRefused) {
  // Shares its name with a test class but is a different class object, so a check by name alone
  // would take the two for the same. Being static, it still exists when TearDown runs after the
  // test body.
  static TMetaClass impostor("TPalA", TComponent::StaticClass(), nullptr);
  TComponentClass a[] = {A};
  TComponentClass other[] = {&impostor};
  RegisterComponents("Standard", a, 0);
  EXPECT_THROW(RegisterComponents("Standard", other, 0), Exception);
  // The refused call leaves the first holder with both its button and its name.
  EXPECT_THAT(Names(GetPaletteButtons("Standard")), ::testing::ElementsAre("TPalA"));
  EXPECT_EQ(GetClass("TPalA"), A);
  // A class without a button gets no registry entry of its own, but its name is still checked
  // against those taken.
  EXPECT_THROW(RegisterNoIcon(other, 0), EComponentError);
  EXPECT_TRUE(GetNoIconClasses().empty());
}

TEST_F(PaletteTest, ForgettingAModuleDropsItsClassesButNotTheirAncestors) {
  // The classes go in by three routes, on a page, without an icon and by RegisterClass alone, and
  // a single call has to clear them all.
  TComponentClass onPage[] = {A, B};
  TComponentClass noIcon[] = {C};
  RegisterComponents("Standard", onPage, 1);
  RegisterNoIcon(noIcon, 0);
  RegisterClass(D);
  // Any class of the module serves to find its handle; the test classes are all built into this
  // program, so D goes although only A is named.
  UnRegisterModuleClasses(FindHInstance(A));
  EXPECT_TRUE(GetPalettePages().empty());
  EXPECT_TRUE(GetNoIconClasses().empty());
  for (const char* name : {"TPalA", "TPalB", "TPalD"}) EXPECT_EQ(GetClass(name), nullptr) << name;
  // TComponent lives in the platform library, which stays.
  EXPECT_EQ(GetClass("TComponent"), TComponent::StaticClass());
}

}  // namespace
