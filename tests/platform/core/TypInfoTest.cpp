// Metaclasses: identity, inheritance, virtual construction and published property access.
#include <gtest/gtest.h>

#include "vcl/Classes.h"

namespace {

// Exercises run-time class information through a small component that registers five properties.
// Registration ties each property name to its accessors, so the tests can find a property by name
// and read or write it on an instance. The last test turns to ownership, where deleting an owned
// component or its owner must free each object just once.
class TSample : public TComponent {
  VCL_DECLARE_CLASS(TSample)
 public:
  explicit TSample(TComponent* AOwner) : TComponent(AOwner) {}
  // Checks before it assigns, so a refused value leaves FScale as it was: 4 is stored, 5 throws.
  void SetScale(unsigned int Value) {
    if (Value > 4) throw Exception("bad scale");
    FScale = Value;
  }
  void SetCaption(const AnsiString& Value) { FCaption = Value; }
  void SetActive(bool Value) { FActive = Value; }
  void SetRatio(double Value) { FRatio = Value; }
  TStrings* GetLines() const { return FLines.get(); }

 private:
  // Same value as the default registered for Scale below; the two have to change together.
  unsigned int FScale = 2;
  AnsiString FCaption;
  bool FActive = false;
  double FRatio = 0;
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

VCL_IMPLEMENT_CLASS(TSample, TComponent) {
  // Registration order shows: Properties() lists the inherited ones first, which puts Scale at
  // index 2.
  d.Property("Scale", &TSample::FScale, &TSample::SetScale, 2u)
      .Property("Caption", &TSample::FCaption, &TSample::SetCaption)
      .Property("Active", &TSample::FActive, &TSample::SetActive, false)
      .Property("Ratio", &TSample::FRatio, &TSample::SetRatio)
      .ObjectProperty("Lines", &TSample::GetLines);
}

TEST(TypInfo, MetaclassKnowsNameParentAndConstructsVirtually) {
  TMetaClass* meta = TSample::StaticClass();
  EXPECT_EQ(meta->ClassName(), "TSample");
  EXPECT_EQ(meta->ClassParent(), TComponent::StaticClass());
  EXPECT_TRUE(meta->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(meta));
  EXPECT_FALSE(TStrings::StaticClass()->CanCreate());

  // Owns the component made below and frees it when the test ends.
  TComponent owner(nullptr);
  TComponent* made = meta->Create(&owner);
  EXPECT_EQ(made->ClassType(), meta);
  EXPECT_EQ(made->GetOwner(), &owner);
  EXPECT_EQ(owner.GetComponentCount(), 1);
}

TEST(TypInfo, PropertiesListInheritedFirstAndGoThroughWriters) {
  TSample s(nullptr);
  const auto& props = TSample::StaticClass()->Properties();
  // Two inherited properties plus the five of TSample.
  ASSERT_EQ(props.size(), 7u);
  EXPECT_EQ(props[0]->Name, "Name");
  EXPECT_EQ(props[2]->Name, "Scale");

  // Registered as "Scale" and still found: the lookup ignores case.
  const TPropInfo* scale = TSample::StaticClass()->FindProperty("scale");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->Kind, tkInteger);
  EXPECT_EQ(scale->TypeName, "Cardinal");
  EXPECT_EQ(scale->MaxValue, 4294967295);
  EXPECT_TRUE(scale->HasDefault);
  EXPECT_EQ(scale->Default, 2);
  scale->SetOrd(s, 3);
  EXPECT_EQ(scale->GetOrd(s), 3);
  // The setter's exception comes through SetOrd, and the 3 stored before stays.
  EXPECT_THROW(scale->SetOrd(s, 7), Exception);
  EXPECT_EQ(scale->GetOrd(s), 3);

  const TPropInfo* active = TSample::StaticClass()->FindProperty("Active");
  EXPECT_EQ(active->Kind, tkEnumeration);
  // A bool is listed as an enumeration whose names are indexed by value.
  EXPECT_EQ(active->EnumNames[1], "True");

  const TPropInfo* lines = TSample::StaticClass()->FindProperty("Lines");
  EXPECT_EQ(lines->Kind, tkClass);
  EXPECT_EQ(lines->GetObject(s), s.GetLines());

  const TPropInfo* name = TSample::StaticClass()->FindProperty("Name");
  name->SetStr(s, "Sample1");
  EXPECT_EQ(s.GetName(), "Sample1");
}

TEST(Components, OwnerFreesOwnedAndNamesAreUnique) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TSample(owner);
  a->SetName("Alpha");
  auto* b = new TSample(owner);
  EXPECT_THROW(b->SetName("ALPHA"), EComponentError);
  EXPECT_THROW(b->SetName("1x"), EComponentError);
  b->SetName("Beta");
  EXPECT_EQ(owner->FindComponent("beta"), b);
  // Takes a off its owner's list, so deleting the owner later does not free it again.
  delete a;
  EXPECT_EQ(owner->GetComponentCount(), 1);
  delete owner;  // frees b; the sanitizer build catches a leak or a double free
}

}  // namespace
