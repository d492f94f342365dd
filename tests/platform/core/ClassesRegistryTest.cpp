// The class registry: ancestors, repeats, clashes, case-insensitive look-up.
#include <gtest/gtest.h>

#include "vcl/Classes.h"

namespace {

// Exercises class registration, look-up, refusal and removal with a small family: TRegLeaf
// descends from TRegMiddle, while TRegOther stands beside them under TComponent. The registry
// outlives a single test, so each test removes the classes of this family that it registered.
// Without that, the checks that expect TRegLeaf to be absent could fail, depending on which test
// ran before.
class TRegMiddle : public TComponent {
  VCL_DECLARE_CLASS(TRegMiddle)
 public:
  explicit TRegMiddle(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TRegMiddle, TComponent) {}

class TRegLeaf : public TRegMiddle {
  VCL_DECLARE_CLASS(TRegLeaf)
 public:
  explicit TRegLeaf(TComponent* AOwner) : TRegMiddle(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TRegLeaf, TRegMiddle) {}

class TRegOther : public TComponent {
  VCL_DECLARE_CLASS(TRegOther)
 public:
  explicit TRegOther(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TRegOther, TComponent) {}

TEST(ClassRegistry, RegistersAncestorsAndFindsIgnoringCase) {
  EXPECT_EQ(GetClass("TRegLeaf"), nullptr);
  try {
    FindClass("TRegLeaf");
    // Reached only if FindClass returns normally; FAIL then records the failure and leaves the
    // test.
    FAIL() << "FindClass found an unregistered class";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message, "Class TRegLeaf not found");
  }

  RegisterClass(TRegLeaf::StaticClass());
  RegisterClass(TRegLeaf::StaticClass());  // a repeat does nothing
  EXPECT_EQ(GetClass("tregleaf"), TRegLeaf::StaticClass());
  EXPECT_EQ(FindClass("TREGLEAF"), TRegLeaf::StaticClass());
  EXPECT_EQ(GetClass("TRegMiddle"), TRegMiddle::StaticClass());
  EXPECT_EQ(GetClass("TComponent"), TComponent::StaticClass());
  EXPECT_EQ(GetClass("TPersistent"), TPersistent::StaticClass());
  EXPECT_EQ(GetClass("TObject"), nullptr);  // not persistent

  UnRegisterClass(TRegLeaf::StaticClass());
  EXPECT_EQ(GetClass("TRegLeaf"), nullptr);
  // Removing a class leaves its ancestors registered, so TRegMiddle needs its own call.
  EXPECT_EQ(GetClass("TRegMiddle"), TRegMiddle::StaticClass());
  UnRegisterClass(TRegMiddle::StaticClass());
}

TEST(ClassRegistry, AnotherClassUnderARegisteredNameIsRefusedWhole) {
  RegisterClass(TRegOther::StaticClass());
  // The name differs from TRegOther only in case, but this is a separate class object. It lives on
  // the stack, so a registry that kept its address would be left with a dangling pointer after the
  // test.
  TMetaClass impostor("TREGOTHER", TPersistent::StaticClass(), nullptr);
  EXPECT_THROW(RegisterClass(&impostor), EFilerError);

  // A new class whose ancestor clashes registers nothing at all.
  TMetaClass child("TRegFresh", &impostor, nullptr);
  EXPECT_THROW(RegisterClass(&child), EFilerError);
  EXPECT_EQ(GetClass("TRegFresh"), nullptr);

  UnRegisterClass(&impostor);  // not the registered class: nothing happens
  EXPECT_EQ(GetClass("TRegOther"), TRegOther::StaticClass());
  UnRegisterClass(TRegOther::StaticClass());
}

TEST(ClassRegistry, RegisterClassesTakesTheHighestIndexAndRefusesNonPersistent) {
  const TPersistentClass classes[] = {TRegLeaf::StaticClass(), TRegOther::StaticClass()};
  // The second argument is the last index, not a count: -1 means an empty list, 1 means both
  // elements.
  RegisterClasses(classes, -1);
  EXPECT_EQ(GetClass("TRegLeaf"), nullptr);
  RegisterClasses(classes, 1);
  EXPECT_EQ(GetClass("TRegLeaf"), TRegLeaf::StaticClass());
  EXPECT_EQ(GetClass("TRegOther"), TRegOther::StaticClass());
  // Three classes are removed although two were passed, because registering TRegLeaf brought in
  // TRegMiddle as its ancestor.
  for (TPersistentClass c :
       {TRegLeaf::StaticClass(), TRegMiddle::StaticClass(), TRegOther::StaticClass()})
    UnRegisterClass(c);

  EXPECT_THROW(RegisterClass(TObject::StaticClass()), EFilerError);
  EXPECT_THROW(RegisterClass(nullptr), EFilerError);
  // Index 0 promises one element, so a null array is refused here rather than taken as empty.
  EXPECT_THROW(RegisterClasses(nullptr, 0), EFilerError);
}

}  // namespace
