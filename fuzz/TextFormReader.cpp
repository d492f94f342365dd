// Fuzzes the text-form reader: any input either builds a tree or raises an Exception, and a tree
// that was read writes out to a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace {

enum TFuzzMode { fmOff, fmOn, fmAuto };

class TFuzzStyle : public TPersistent {
  VCL_DECLARE_CLASS(TFuzzStyle)
 public:
  void SetSize(int Value) { FSize = Value; }
  void SetFace(const AnsiString& Value) { FFace = Value; }

 private:
  int FSize = 10;
  AnsiString FFace;
};
// The last argument of Size repeats the initial value of FSize, so change the two together.
VCL_IMPLEMENT_CLASS(TFuzzStyle, TPersistent) {
  d.Property("Size", &TFuzzStyle::FSize, &TFuzzStyle::SetSize, 10)
      .Property("Face", &TFuzzStyle::FFace, &TFuzzStyle::SetFace);
}

class TFuzzRoot : public TComponent {
  VCL_DECLARE_CLASS(TFuzzRoot)
 public:
  explicit TFuzzRoot(TComponent* AOwner) : TComponent(AOwner) {}
  void SetCount(int Value) { FCount = Value; }
  void SetLimit(unsigned int Value) {
    // Lets an assignment fail in the middle of a read: 4 is stored, while 5 raises before FLimit
    // changes, and the entry point accepts that as a rejected input.
    if (Value > 4) throw Exception("limit above 4");
    FLimit = Value;
  }
  void SetActive(bool Value) { FActive = Value; }
  void SetMode(TFuzzMode Value) { FMode = Value; }
  void SetFlags(unsigned int Value) { FFlags = Value; }
  void SetRatio(double Value) { FRatio = Value; }
  void SetCaption(const AnsiString& Value) { FCaption = Value; }
  // A constant registered with nullptr in place of a setter, so the set includes a property that
  // has no way to be assigned.
  int GetSerial() const { return 7; }
  TStrings* GetLines() const { return FLines.get(); }
  TFuzzStyle* GetStyle() const { return FStyle.get(); }

 private:
  int FCount = 0;
  unsigned int FLimit = 2;
  bool FActive = false;
  TFuzzMode FMode = fmOff;
  unsigned int FFlags = 0;
  double FRatio = 0;
  AnsiString FCaption;
  // Both objects exist from construction and are owned here. The getters lend plain pointers that
  // callers must not delete.
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
  std::unique_ptr<TFuzzStyle> FStyle = std::make_unique<TFuzzStyle>();
};
VCL_IMPLEMENT_CLASS(TFuzzRoot, TComponent) {
  // The defaults given here match the members' initial values (0, 2, false, fmOff, 0), and the
  // names of Mode follow the order of the enumerators. Keep both in step when either side changes.
  d.Property("Count", &TFuzzRoot::FCount, &TFuzzRoot::SetCount, 0)
      .Property("Limit", &TFuzzRoot::FLimit, &TFuzzRoot::SetLimit, 2u)
      .Property("Active", &TFuzzRoot::FActive, &TFuzzRoot::SetActive, false)
      .EnumProperty("Mode", "TFuzzMode", &TFuzzRoot::FMode, &TFuzzRoot::SetMode,
                    {"fmOff", "fmOn", "fmAuto"}, fmOff)
      .SetProperty("Flags", "TFuzzFlags", &TFuzzRoot::FFlags, &TFuzzRoot::SetFlags,
                   {"ffA", "ffB", "ffC"}, 0u)
      .Property("Ratio", &TFuzzRoot::FRatio, &TFuzzRoot::SetRatio)
      .Property("Caption", &TFuzzRoot::FCaption, &TFuzzRoot::SetCaption)
      .Property("Serial", &TFuzzRoot::GetSerial, nullptr)
      .ObjectProperty("Lines", &TFuzzRoot::GetLines)
      .ObjectProperty("Style", &TFuzzRoot::GetStyle);
}

// Nests inside its enclosing object, as a field does inside its dataset.
class TFuzzItem : public TFuzzRoot {
  VCL_DECLARE_CLASS(TFuzzItem)
 public:
  explicit TFuzzItem(TComponent* AOwner) : TFuzzRoot(AOwner) {}
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParent; }
  // Stores a borrowed pointer only. The parent keeps no list, so GetChildren has to search for its
  // children.
  void SetParentComponent(TComponent* Value) override { FParent = Value; }
  void GetChildren(std::vector<TComponent*>& Children, const TComponent* Root) const override {
    // Scans everything Root owns and keeps the components whose parent is this one, in Root's
    // order. If the root owns A and B, and B's parent is A, A lists B and the form lists only A.
    // Root must not be null.
    for (int i = 0; i < Root->GetComponentCount(); ++i)
      if (Root->GetComponent(i)->GetParentComponent() == this)
        Children.push_back(Root->GetComponent(i));
  }

 private:
  TComponent* FParent = nullptr;
};
VCL_IMPLEMENT_CLASS(TFuzzItem, TFuzzRoot) {}

// The root lists what it owns that has no parent or has the root as its parent.
class TFuzzForm : public TFuzzRoot {
  VCL_DECLARE_CLASS(TFuzzForm)
 public:
  explicit TFuzzForm(TComponent* AOwner) : TFuzzRoot(AOwner) {}
  void GetChildren(std::vector<TComponent*>& Children, const TComponent*) const override {
    for (int i = 0; i < GetComponentCount(); ++i) {
      TComponent* c = GetComponent(i);
      if (!c->HasParent() || c->GetParentComponent() == this) Children.push_back(c);
    }
  }
};
VCL_IMPLEMENT_CLASS(TFuzzForm, TFuzzRoot) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzer calls this function many times in one process; the static initializer registers the
  // classes once, before the first read.
  static const bool registered = [] {
    RegisterClass(TFuzzForm::StaticClass());
    RegisterClass(TFuzzItem::StaticClass());
    RegisterClass(TStringList::StaticClass());
    return true;
  }();
  (void)registered;

  // The explicit length keeps zero bytes inside the input from ending the text early.
  const AnsiString text(std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<TComponent> root;
  try {
    root.reset(ReadComponentText(text, nullptr));
  } catch (const Exception&) {
    // Rejecting malformed text is a valid outcome, so the run ends quietly.
    return 0;
  }
  // Whatever was read can be written, and the written text reads back to itself.
  const AnsiString first = WriteComponentText(root.get());
  std::unique_ptr<TComponent> copy(ReadComponentText(first, nullptr));
  // Compares with the first written text, not the input, whose layout may differ from what the
  // writer produces.
  if (WriteComponentText(copy.get()) != first) __builtin_trap();
  return 0;
}
