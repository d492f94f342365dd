// Components in text form: reading every value kind, refusing bad text without leaving anything
// behind, writing defaults-free text and reading it back to the same tree.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "vcl/Classes.h"

namespace {

// A fixed underlying type lets the writer test hold a value without a name.
enum TShade : int { shLight, shDark, shDeep };

// The constructors and destructors of TFormRoot and TFormItem keep this count. A read that fails
// must bring it back to zero, which is how the tests see that a half-built tree was freed.
int gLive = 0;                     // sample components alive
std::vector<std::string> gLoaded;  // names, in the order Loaded() ran
// Empty means that no component fails. Loaded() tests for that first, because an unnamed component
// would otherwise match the empty string.
std::string gFailLoad;             // the component whose Loaded() raises

// A persistent object that is not a component. The root holds it behind an object property, so the
// tests reach its values through dotted paths such as Font.Size. It takes no part in the gLive
// count.
class TFormFont : public TPersistent {
  VCL_DECLARE_CLASS(TFormFont)
 public:
  void SetSize(int Value) { FSize = Value; }
  void SetFace(const AnsiString& Value) { FFace = Value; }
  int GetSize() const { return FSize; }

 private:
  int FSize = 10;
  AnsiString FFace;
};
VCL_IMPLEMENT_CLASS(TFormFont, TPersistent) {
  // The last argument is the default that the writer leaves out of the text. It has to agree with
  // the initializer of FSize, or an untouched font would read back with a different size.
  d.Property("Size", &TFormFont::FSize, &TFormFont::SetSize, 10)
      .Property("Face", &TFormFont::FFace, &TFormFont::SetFace);
}

// The root of the test forms, with ordinal, enum, set, float, string and object properties. It can
// also stand inside another form as a component without a parent, as SampleTree() does.
class TFormRoot : public TComponent {
  VCL_DECLARE_CLASS(TFormRoot)
 public:
  explicit TFormRoot(TComponent* AOwner) : TComponent(AOwner) { ++gLive; }
  ~TFormRoot() override { --gLive; }

  void SetCount(int Value) { FCount = Value; }
  void SetScale(unsigned int Value) {
    // This limit is narrower than the range of the property's type. A value of -1 is refused by
    // the range check with its own message, while 7 passes that check and fails here. Raising
    // before the assignment leaves the old scale in place.
    if (Value > 4) throw Exception("bad scale");
    FScale = Value;
  }
  void SetActive(bool Value) { FActive = Value; }
  void SetShade(TShade Value) { FShade = Value; }
  void SetOptions(unsigned int Value) { FOptions = Value; }
  void SetRatio(double Value) { FRatio = Value; }
  void SetCaption(const AnsiString& Value) { FCaption = Value; }
  int GetSerial() const { return 42; }
  // The root keeps ownership of the list and lends out the pointer; reading a form fills this same
  // list in place.
  TStrings* GetLines() const { return FLines.get(); }
  TFormFont* GetFont() const { return FFont.get(); }

  // Lists what it owns that has no parent or has this root as its parent.
  void GetChildren(std::vector<TComponent*>& Children, const TComponent*) const override {
    for (int i = 0; i < GetComponentCount(); ++i) {
      TComponent* c = GetComponent(i);
      // Nested items are owned by the root too, so without this test they would be listed both
      // here and by their parent. In SampleTree() the root lists Item1 and the unnamed component,
      // and Item2 is left to Item1. A TFormItem whose parent was never set is not listed, since
      // its HasParent() is true.
      if (!c->HasParent() || c->GetParentComponent() == this) Children.push_back(c);
    }
  }
  void Loaded() override {
    TComponent::Loaded();
    // The name is recorded before the failure check, so a component that raises still appears in
    // gLoaded. An unnamed component adds an empty string.
    gLoaded.push_back(GetName().str());
    if (!gFailLoad.empty() && GetName().str() == gFailLoad) throw Exception("load failed");
  }

 private:
  int FCount = 0;
  unsigned int FScale = 2;
  bool FActive = false;
  TShade FShade = shLight;
  unsigned int FOptions = 0;
  double FRatio = 0;
  AnsiString FCaption;
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
  std::unique_ptr<TFormFont> FFont = std::make_unique<TFormFont>();
};
VCL_IMPLEMENT_CLASS(TFormRoot, TComponent) {
  // The order of these calls is the order in which the writer puts out the properties. The
  // defaults must match the field initializers. A name's place in the enum list is its ordinal, so
  // shDeep is 2; a set element's place is its bit, so opBold, opWide and opQuiet are 1, 2 and 4.
  // Serial has no writer function, which makes it read-only.
  d.Property("Count", &TFormRoot::FCount, &TFormRoot::SetCount, 0)
      .Property("Scale", &TFormRoot::FScale, &TFormRoot::SetScale, 2u)
      .Property("Active", &TFormRoot::FActive, &TFormRoot::SetActive, false)
      .EnumProperty("Shade", "TShade", &TFormRoot::FShade, &TFormRoot::SetShade,
                    {"shLight", "shDark", "shDeep"}, shLight)
      .SetProperty("Options", "TOptions", &TFormRoot::FOptions, &TFormRoot::SetOptions,
                   {"opBold", "opWide", "opQuiet"}, 0u)
      .Property("Ratio", &TFormRoot::FRatio, &TFormRoot::SetRatio)
      .Property("Caption", &TFormRoot::FCaption, &TFormRoot::SetCaption)
      .Property("Serial", &TFormRoot::GetSerial, nullptr)
      .ObjectProperty("Lines", &TFormRoot::GetLines)
      .ObjectProperty("Font", &TFormRoot::GetFont);
}

// A component that nests inside another in a stored form, as a field nests in its dataset.
class TFormItem : public TComponent {
  VCL_DECLARE_CLASS(TFormItem)
 public:
  explicit TFormItem(TComponent* AOwner) : TComponent(AOwner) { ++gLive; }
  ~TFormItem() override { --gLive; }

  // True even while FParent is null: it says that this kind of component belongs inside a parent,
  // not that it has one now.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParent; }
  // Only the link is stored. The item is freed by its owner, which the constructor was given, and
  // not by its parent.
  void SetParentComponent(TComponent* Value) override { FParent = Value; }
  void GetChildren(std::vector<TComponent*>& Children, const TComponent* Root) const override {
    // An item owns nothing itself, so its children are found by searching what the root owns for
    // components that name this item as parent. Root must therefore not be null.
    for (int i = 0; i < Root->GetComponentCount(); ++i)
      if (Root->GetComponent(i)->GetParentComponent() == this)
        Children.push_back(Root->GetComponent(i));
  }
  void Loaded() override {
    TComponent::Loaded();
    gLoaded.push_back(GetName().str());
    if (!gFailLoad.empty() && GetName().str() == gFailLoad) throw Exception("load failed");
  }

  void SetWidth(int Value) {
    FWidth = Value;
    // Remembers whether the component was still loading when the width was assigned. The flag
    // stays false if the width is never set, so a test that checks it needs a Width line in its
    // text.
    FLoadingWhenSet = GetComponentState().Contains(csLoading);
  }
  void SetLink(const AnsiString& Value) { FLink = Value; }
  int GetWidth() const { return FWidth; }
  const AnsiString& GetLink() const { return FLink; }
  bool LoadingWhenSet() const { return FLoadingWhenSet; }

 private:
  TComponent* FParent = nullptr;
  int FWidth = 0;
  AnsiString FLink;
  bool FLoadingWhenSet = false;
};
VCL_IMPLEMENT_CLASS(TFormItem, TComponent) {
  d.Property("Width", &TFormItem::FWidth, &TFormItem::SetWidth, 0)
      .Property("Link", &TFormItem::FLink, &TFormItem::SetLink);
}

// Registers the sample classes once for the whole suite, clears the load records before each test
// and checks for leaked components after it.
class TextForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterClass(TFormRoot::StaticClass());
    RegisterClass(TFormItem::StaticClass());
    // TStringList is registered although it is not a component, so that a form naming it gets past
    // the class lookup and is refused for being no component instead of for being unknown.
    RegisterClass(TStringList::StaticClass());
  }
  static void TearDownTestSuite() {
    UnRegisterClass(TFormRoot::StaticClass());
    UnRegisterClass(TFormItem::StaticClass());
    UnRegisterClass(TStringList::StaticClass());
  }
  void SetUp() override {
    gLoaded.clear();
    gFailLoad.clear();
  }
  // Runs after the locals of the test body are destroyed, so trees held there are already gone.
  // SetUp() does not reset the count, so a leak also shows in the tests that follow.
  void TearDown() override { EXPECT_EQ(gLive, 0) << "a sample component leaked"; }

  // Reads without an owner, so the returned pointer is what frees the tree. The text's root object
  // must be a TFormRoot, as the cast relies on it. Errors of the reader pass through to the
  // caller.
  static std::unique_ptr<TFormRoot> Read(const std::string& Text) {
    TComponent* c = ReadComponentText(AnsiString(Text), nullptr);
    EXPECT_EQ(c->ClassType(), TFormRoot::StaticClass());
    return std::unique_ptr<TFormRoot>(static_cast<TFormRoot*>(c));
  }
};

// The value of a property as text, following dotted paths; "X.Strings" gives the list's text.
std::string PropText(const TObject* Obj, const std::string& Path) {
  std::string rest = Path;
  // Each turn steps into the object named before the first dot and keeps the remainder.
  // "Font.Size" moves Obj to the font and leaves "Size" to be looked up there.
  for (std::size_t dot; (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1))
    Obj = GetObjectProp(Obj, GetPropInfo(Obj, rest.substr(0, dot)));
  // Must come before the property lookup: here Obj is already the list itself, and its text is
  // taken directly.
  if (rest == "Strings") return static_cast<const TStrings*>(Obj)->GetText().str();
  const TPropInfo* p = GetPropInfo(Obj, rest);
  if (!p) return "<no property " + rest + ">";
  if (p->Kind == tkFloat) {
    // to_chars gives the shortest text that converts back to the same double, so equal texts mean
    // equal values. It writes no terminating zero, hence the string is bounded by the returned end
    // pointer.
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, GetFloatProp(Obj, p)).ptr);
  }
  if (p->Kind == tkLString) return GetStrProp(Obj, p).str();
  // Booleans, enums and sets come out as numbers: True gives "1", shDeep gives "2", and [opQuiet,
  // opBold] gives 4 + 1 = "5".
  return std::to_string(GetOrdProp(Obj, p));
}

TEST_F(TextForm, ReadsNestedObjectsOwnedByTheRootWithParentsAndLoadingProtocol) {
  auto root = Read(
      "object Query1: TFormRoot\n"
      "  Caption = 'examples/shop.db'\n"
      "  Lines.Strings = (\n"
      "    'select ID, AMOUNT from INVOICES')\n"
      "  object Query1AMOUNT: TFormItem\n"
      "    Link = 'AMOUNT'\n"
      "    Width = 4\n"
      "    object Query1Inner: TFormItem\n"
      "    end\n"
      "  end\n"
      "  object TFormItem\n"  // an unnamed component
      "  end\n"
      "end\n");
  EXPECT_EQ(root->GetName(), "Query1");
  EXPECT_EQ(root->GetOwner(), nullptr);
  EXPECT_EQ(PropText(root.get(), "Caption"), "examples/shop.db");
  EXPECT_EQ(root->GetLines()->GetText(), "select ID, AMOUNT from INVOICES\n");
  ASSERT_EQ(root->GetComponentCount(), 3);

  // The search starts at the root and finds the inner item as well, because ownership is flat: the
  // root owns each item however deep it is nested, and only the parent links follow the nesting.
  auto* amount = static_cast<TFormItem*>(root->FindComponent("Query1AMOUNT"));
  auto* inner = static_cast<TFormItem*>(root->FindComponent("Query1Inner"));
  ASSERT_TRUE(amount && inner);
  EXPECT_EQ(amount->GetOwner(), root.get());
  EXPECT_EQ(amount->GetParentComponent(), root.get());
  EXPECT_EQ(inner->GetOwner(), root.get());
  EXPECT_EQ(inner->GetParentComponent(), amount);
  EXPECT_EQ(amount->GetLink(), "AMOUNT");
  EXPECT_EQ(amount->GetWidth(), 4);
  EXPECT_TRUE(amount->LoadingWhenSet());
  // Components are indexed in the order of the text: Query1AMOUNT is 0, Query1Inner is 1 and the
  // unnamed one is 2.
  EXPECT_TRUE(root->GetComponent(2)->GetName().IsEmpty());

  // Loaded() runs on the root first and then on the others in the order of the text. The final
  // empty string is the unnamed component.
  EXPECT_EQ(gLoaded, (std::vector<std::string>{"Query1", "Query1AMOUNT", "Query1Inner", ""}));
  for (int i = 0; i < root->GetComponentCount(); ++i)
    EXPECT_FALSE(root->GetComponent(i)->GetComponentState().Contains(csLoading));
  EXPECT_FALSE(root->GetComponentState().Contains(csLoading));

  // With an owner, the root joins it.
  TComponent owner(nullptr);
  TComponent* owned = ReadComponentText("object Form2: TFormRoot\nend", &owner);
  EXPECT_EQ(owned->GetOwner(), &owner);
  // The lookup by name ignores case. The local owner frees Form2 at the end of the test, which the
  // count in TearDown() depends on.
  EXPECT_EQ(owner.FindComponent("form2"), owned);
}

// Each row is one property line put into an otherwise empty root. The long Ratio value has more
// digits than a double holds and comes back as the nearest one, 722 lower. The Caption with a zero
// byte gives its length explicitly, since a plain literal would end at that byte.
TEST_F(TextForm, ReadsEveryValueKind) {
  struct Case {
    const char* Property;
    const char* Path;
    std::string Expected;
  } cases[] = {
      {"Count = 12", "Count", "12"},
      {"Count = -2147483648", "Count", "-2147483648"},
      {"Count = +7", "Count", "7"},
      {"Count = $7FFFFFFF", "Count", "2147483647"},
      {"Count = -$10", "Count", "-16"},
      {"Scale = 0", "Scale", "0"},
      {"Active = TRUE", "Active", "1"},
      {"Shade = SHDEEP", "Shade", "2"},
      {"Options = [opQuiet, opBold]", "Options", "5"},
      {"Options = []", "Options", "0"},
      {"Ratio = 2.5", "Ratio", "2.5"},
      {"Ratio = -1.25E-3", "Ratio", "-0.00125"},
      {"Ratio = 3", "Ratio", "3"},
      {"Ratio = 12345678901234567890", "Ratio", "12345678901234567168"},
      {"Ratio = $10", "Ratio", "16"},
      {"Caption = 'it''s'", "Caption", "it's"},
      {"Caption = 'a'#13#10'b'", "Caption", "a\r\nb"},
      {"Caption = #$41#66#0", "Caption", std::string("AB\0", 3)},
      {"Caption = 'one' +\r\n    ' two' + #33", "Caption", "one two!"},
      {"Caption = Query2", "Caption", "Query2"},
      {"Caption = '\xcd\xe5\xef'", "Caption", "\xcd\xe5\xef"},
      {"Font.Size = 14", "Font.Size", "14"},
      {"Font.Face = 'Arial'", "Font.Face", "Arial"},
      {"Lines.Strings = ('a' 'b' + 'c'\n  '')", "Lines.Strings", "a\nbc\n\n"},
      {"Name = 'Renamed'", "Name", "Renamed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Property);
    auto root = Read(std::string("object R: TFormRoot\n  ") + c.Property + "\nend\n");
    EXPECT_EQ(PropText(root.get(), c.Path), c.Expected);
  }
}

TEST_F(TextForm, BadTextRaisesNamingTheLineAndLeavesNothingBehind) {
  // Tells which exception class a row expects. Inside this test the name Read means this value and
  // not the fixture's function.
  enum Kind { Read, NotFound };
  struct Case {
    const char* Body;  // follows "object R: TFormRoot\n"
    Kind Raises;
    const char* Message;
  } cases[] = {
      {"  Count = 1\n", Read, "Line 3: 'end' expected"},
      {"end\nend\n", Read, "Line 3: End of text expected after the root object"},
      {"  Count 1\nend", Read, "Line 2: '=' expected"},
      {"  Count = @\nend", Read, "Line 2: Invalid character '@'"},
      {"  Count = 12abc\nend", Read, "Line 2: Invalid number"},
      {"  Caption = 'abc\nend", Read, "Line 2: Unterminated string"},
      {"  Caption = #256\nend", Read, "Line 2: Character code out of range"},
      {"  Caption = 'a' +\n 5\nend", Read, "Line 3: String expected after '+'"},
      {"  Caption = {0A1\n B C}\nend", Read,
       "Line 3: Odd number of hexadecimal digits in binary value"},
      {"  Caption = {0A1B}\nend", Read, "Line 2: Invalid value for property R.Caption"},
      {"  Options = [opBold\nend", Read, "Line 3: ']' expected"},
      {"  Lines.Strings = ('a'\n", Read, "Line 3: ')' expected"},
      {"  Lines.Strings = ([x])\nend", Read, "Line 2: Invalid list item"},
      {"  Colour = 1\nend", Read, "Line 2: Property R.Colour does not exist"},
      {"  Font.Colour = 1\nend", Read, "Line 2: Property R.Font.Colour does not exist"},
      {"  Count.Size = 1\nend", Read, "Line 2: Property Count of R.Count.Size is not an object"},
      {"  Serial = 3\nend", Read, "Line 2: Property R.Serial is read-only"},
      {"  Scale = -1\nend", Read,
       "Line 2: Value -1 of property R.Scale is out of range (0..4294967295)"},
      {"  Count = 2147483648\nend", Read,
       "Line 2: Value 2147483648 of property R.Count is out of range (-2147483648..2147483647)"},
      {"  Count = 99999999999999999999\nend", Read,
       "Line 2: Value 99999999999999999999 of property R.Count is out of range "
       "(-2147483648..2147483647)"},
      {"  Count = 1.5\nend", Read, "Line 2: Invalid value for property R.Count"},
      {"  Count = 'x'\nend", Read, "Line 2: Invalid value for property R.Count"},
      {"  Ratio = 1e999\nend", Read, "Line 2: Value 1e999 of property R.Ratio is out of range"},
      {"  Shade = shPurple\nend", Read, "Line 2: shPurple is not a value of property R.Shade"},
      {"  Active = 1\nend", Read, "Line 2: Invalid value for property R.Active"},
      {"  Options = [opBold,\n opLoud]\nend", Read,
       "Line 3: opLoud is not an element of property R.Options"},
      {"  Lines.Strings = ('a'\n 5)\nend", Read,
       "Line 3: String expected in the list of R.Lines.Strings"},
      {"  Lines.Strings = 'a'\nend", Read,
       "Line 2: A list of strings expected for property R.Lines.Strings"},
      {"  object I: TFormItem\n  end\n  Count = 1\nend", Read, "Line 4: 'end' expected"},
      {"  inline I: TFormItem\n  end\nend", Read,
       "Line 2: Inherited and inline objects are not supported"},
      {"  object I: TFormItem\n    Width = 1\n  end\n  object X: TNoSuchClass\n  end\nend",
       NotFound, "Line 5: Class TNoSuchClass not found"},
      {"  object L: TStringList\n  end\nend", Read,
       "Line 2: Cannot create a component of class TStringList"},
  };
  // Shared by the rows, so a root left attached after a failed read would show in the owner's
  // component count.
  TComponent owner(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    const AnsiString text = AnsiString("object R: TFormRoot\n") + c.Body;
    try {
      ReadComponentText(text, &owner);
      ADD_FAILURE() << "no exception";
    } catch (const EClassNotFound& e) {
      // The two handlers tell the exception classes apart, and an exception of another kind
      // escapes both and fails the test.
      EXPECT_EQ(c.Raises, NotFound);
      EXPECT_EQ(e.Message, c.Message);
    } catch (const EReadError& e) {
      EXPECT_EQ(c.Raises, Read);
      EXPECT_EQ(e.Message, c.Message);
    }
    // The two checks cover different leftovers: the first finds a root still attached to the
    // owner, the second also finds sample components that nobody owns.
    EXPECT_EQ(owner.GetComponentCount(), 0);
    EXPECT_EQ(gLive, 0);
  }

  // Texts with no usable root: empty, blank, an inherited object, and a colon with no name before
  // it. Just the exception class is checked here.
  for (const char* text : {"", "  \n", "inherited R: TFormRoot\nend", "object : TFormRoot end"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ReadComponentText(text, nullptr), EReadError);
  }
}

// A property writer's error keeps its class and message, and says where the form sets it.
TEST_F(TextForm, ErrorsOfWritersNamesAndLoadedKeepTheirClassAfterTheTreeIsFreed) {
  struct Case {
    const char* Text;
    const char* Message;
    const std::type_info& Type;
    const char* FailLoad;
  } cases[] = {
      {"object R: TFormRoot\n  Scale = 7\nend", "Line 2: Property R.Scale: bad scale",
       typeid(Exception), ""},
      {"object R: TFormRoot\n  object A: TFormItem\n  end\n  object a: TFormItem\n  end\nend",
       "A component named a already exists", typeid(EComponentError), ""},
      {"object R: TFormRoot\n  object A: TFormItem\n  end\n  object B: TFormItem\n  end\nend",
       "load failed", typeid(Exception), "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Set anew for each row, so the failure asked for by the last row cannot reach the others.
    // There the tree is fully built and Loaded() of A raises, whereas in the second row the name a
    // clashes with A, case ignored, while the tree is still being read.
    gFailLoad = c.FailLoad;
    try {
      ReadComponentText(c.Text, nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // The handler also takes classes derived from Exception, so the dynamic type is compared to
      // prove that the original class was kept.
      EXPECT_EQ(typeid(e), c.Type);
      EXPECT_EQ(e.Message, c.Message);
    }
    EXPECT_EQ(gLive, 0);
  }
}

TEST_F(TextForm, HostileNestingIsRefusedWithoutDeepRecursion) {
  auto nested = [](int Depth) {
    std::string s;
    for (int i = 0; i < Depth; ++i) s += i ? "object TFormItem\n" : "object R: TFormRoot\n";
    for (int i = 0; i < Depth; ++i) s += "end\n";
    return s;
  };
  auto root = Read(nested(64));
  // 64 levels are the deepest form accepted: the root and 63 items inside it, all owned by the
  // root.
  EXPECT_EQ(root->GetComponentCount(), 63);
  EXPECT_EQ(Read(WriteComponentText(root.get()).str())->GetComponentCount(), 63);

  // The writer refuses what the reader would refuse.
  TComponent* last = root->GetComponent(62);
  // The root owns the new item and frees it. Its parent is the innermost item, index 62, which
  // puts it at level 65, one more than the limit.
  auto* deeper = new TFormItem(root.get());
  deeper->SetParentComponent(last);
  EXPECT_THROW(WriteComponentText(root.get()), EWriteError);

  for (int depth : {65, 200000}) {
    try {
      ReadComponentText(AnsiString(nested(depth)), nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message, "Line 65: Objects are nested more than 64 deep");
    }
  }
}

// A tree with every kind of value away from its default.
std::unique_ptr<TFormRoot> SampleTree() {
  auto root = std::make_unique<TFormRoot>(nullptr);
  root->SetName("Form1");
  root->SetCount(-5);
  root->SetScale(4);
  root->SetActive(true);
  root->SetShade(shDark);
  root->SetOptions(6);
  root->SetRatio(0.1);
  root->SetCaption("Shop's \"main\" form");
  root->GetLines()->Add("select ID, AMOUNT");
  root->GetLines()->Add("from INVOICES");
  root->GetFont()->SetSize(12);
  // The constructor hands each component to the root, so these raw pointers need no delete.
  auto* item = new TFormItem(root.get());
  item->SetName("Item1");
  item->SetParentComponent(root.get());
  item->SetWidth(8);
  item->SetLink("Form1");
  auto* inner = new TFormItem(root.get());
  inner->SetName("Item2");
  // Item2 is owned by the root but has Item1 as parent, so it is written inside Item1's block.
  inner->SetParentComponent(item);
  new TFormRoot(root.get());  // unnamed, no parent, everything at its default
  return root;
}

TEST_F(TextForm, WritesNonDefaultPropertiesInDeclarationOrder) {
  auto root = SampleTree();
  // Font.Face is left out because it is unchanged, and Serial because it cannot be read back. The
  // set value 6 is 2 + 4, so it is written as opWide and opQuiet. Single quotes are doubled in the
  // caption while double quotes stay as they are.
  EXPECT_EQ(WriteComponentText(root.get()),
            "object Form1: TFormRoot\n"
            "  Count = -5\n"
            "  Scale = 4\n"
            "  Active = True\n"
            "  Shade = shDark\n"
            "  Options = [opWide, opQuiet]\n"
            "  Ratio = 0.1\n"
            "  Caption = 'Shop''s \"main\" form'\n"
            "  Lines.Strings = (\n"
            "    'select ID, AMOUNT'\n"
            "    'from INVOICES')\n"
            "  Font.Size = 12\n"
            "  object Item1: TFormItem\n"
            "    Width = 8\n"
            "    Link = 'Form1'\n"
            "    object Item2: TFormItem\n"
            "    end\n"
            "  end\n"
            "  object TFormRoot\n"
            "  end\n"
            "end\n");
}

TEST_F(TextForm, WrittenTreeReadsBackToTheSameTree) {
  auto root = SampleTree();
  const AnsiString text = WriteComponentText(root.get());
  auto copy = Read(text.str());
  EXPECT_EQ(WriteComponentText(copy.get()), text);
  // Comparing the two texts is not enough: a property that the writer wrongly dropped would be
  // missing from both. Comparing the values with those of the first tree shows such a loss.
  for (const char* path : {"Count", "Scale", "Active", "Shade", "Options", "Ratio", "Caption",
                           "Lines.Strings", "Font.Size", "Font.Face"})
    EXPECT_EQ(PropText(copy.get(), path), PropText(root.get(), path)) << path;
  auto* item2 = copy->FindComponent("Item2");
  ASSERT_NE(item2, nullptr);
  EXPECT_EQ(item2->GetParentComponent(), copy->FindComponent("Item1"));
}

TEST_F(TextForm, StringsAndFloatsSurviveWritingExactly) {
  const std::string longText =
      "A line that is far longer than sixty-four characters, with 'quotes', a tab\t"
      "and \xcd\xe5\xef Cyrillic bytes, and then some more words to go past the width again.";
  // The run of 300 quotes doubles to 600 characters when written, so it tests splitting a long
  // string together with escaping it.
  for (const std::string& s : {std::string("it's"), std::string("\r\n"), std::string("\x7f"),
                               std::string("\xcd\xe5\xef"), longText, std::string(300, '\'')}) {
    SCOPED_TRACE(s);
    TFormRoot root(nullptr);
    root.SetCaption(AnsiString(s));
    root.GetLines()->Add(AnsiString(s));
    // An empty last entry must survive as well, which is why the list is expected to end in two
    // line feeds.
    root.GetLines()->Add("");
    const std::string text = WriteComponentText(&root).str();
    // Walks the text line by line; the length checked does not count the line feed.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      EXPECT_LE(end - start, 80u) << "line not split";
    auto copy = Read(text);
    EXPECT_EQ(PropText(copy.get(), "Caption"), s);
    EXPECT_EQ(PropText(copy.get(), "Lines.Strings"), s + "\n\n");
  }

  TFormRoot bytes(nullptr);
  bytes.SetCaption("\xcd\xe5\t\x7f");
  // Pos() counts from 1 and gives 0 when nothing is found. The high bytes stay inside the quotes,
  // while the tab and byte 127 are written as character codes.
  EXPECT_NE(WriteComponentText(&bytes).Pos("Caption = '\xcd\xe5'#9#127\n"), 0);

  // Includes fractions with no exact binary form, the smallest nonzero magnitude, and 2^52 + 1,
  // whose last digit would be lost if the writer kept 15 digits.
  for (double v : {0.1, -2.5, 1.0 / 3, 1e300, -5e-324, 123456789.125, 4503599627370497.0}) {
    SCOPED_TRACE(v);
    TFormRoot root(nullptr);
    root.SetRatio(v);
    auto copy = Read(WriteComponentText(&root).str());
    EXPECT_EQ(PropText(copy.get(), "Ratio"), PropText(&root, "Ratio"));
  }
}

TEST_F(TextForm, PropertyAccessorsCheckKindWriterAndRange) {
  TFormRoot root(nullptr);
  // Property names are matched without regard to case.
  const TPropInfo* scale = GetPropInfo(&root, "SCALE");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(GetPropInfo(&root, "Missing"), nullptr);
  EXPECT_THROW(SetOrdProp(&root, scale, -1), EPropertyError);
  // The names stop at ordinal 2, so 3 is the first value out of range.
  EXPECT_THROW(SetOrdProp(&root, GetPropInfo(&root, "Shade"), 3), EPropertyError);
  EXPECT_THROW(GetStrProp(&root, scale), EPropertyError);
  EXPECT_THROW(SetOrdProp(&root, GetPropInfo(&root, "Serial"), 1), EPropertyError);
  EXPECT_THROW(GetOrdProp(nullptr, scale), EPropertyError);
  // Within the range of the type and also within the setter's own limit of 4.
  SetOrdProp(&root, scale, 3);
  EXPECT_EQ(GetOrdProp(&root, scale), 3);

  const TPropInfo* shade = GetPropInfo(&root, "Shade");
  EXPECT_EQ(GetEnumName(shade, 2), "shDeep");
  // Unknown values are answered and not raised: an ordinal without a name gives an empty string,
  // and a name that is not in the list gives -1.
  EXPECT_EQ(GetEnumName(shade, 3), "");
  EXPECT_EQ(GetEnumValue(shade, "SHDARK"), 1);
  EXPECT_EQ(GetEnumValue(shade, "shPurple"), -1);
}

TEST_F(TextForm, ValuesTheTextFormCannotHoldRaiseWriteError) {
  EXPECT_THROW(WriteComponentText(nullptr), EWriteError);
  TFormRoot root(nullptr);
  root.SetRatio(std::numeric_limits<double>::quiet_NaN());
  EXPECT_THROW(WriteComponentText(&root), EWriteError);
  root.SetRatio(-std::numeric_limits<double>::infinity());
  EXPECT_THROW(WriteComponentText(&root), EWriteError);
  // Each bad value is put back before the next is tried, so that a throw can come only from the
  // property under test.
  root.SetRatio(0);
  // The fixed underlying type lets TShade hold 7, for which there is no name to write.
  root.SetShade(static_cast<TShade>(7));
  EXPECT_THROW(WriteComponentText(&root), EWriteError);
  root.SetShade(shLight);
  // 8 is the fourth bit, one past the three named elements.
  root.SetOptions(8);
  EXPECT_THROW(WriteComponentText(&root), EWriteError);
}

}  // namespace
