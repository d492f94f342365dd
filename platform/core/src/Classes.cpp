// TPersistent, TComponent (ownership, names, loading) and the string lists.
#include "vcl/Classes.h"

#include <algorithm>

namespace Classes {

// Keeps the tree of owned components and implements string lists that report their changes. Owner
// and owned point at each other, through FComponents and FOwner, and InsertComponent and
// RemoveComponent keep the two sides in step for the constructor, the destructor and
// DestroyComponents. TStrings builds its bulk operations on Insert, Get and Clear, which
// TStringList supplies over FItems. BeginUpdate and EndUpdate nest through FUpdateCount, so
// OnChange waits for the outermost EndUpdate.
VCL_IMPLEMENT_CLASS(TPersistent, System::TObject) {}

// The destination hands the copy to the source's AssignTo, whose version here only throws. With a
// null Source the object calls its own AssignTo, so the message names this class and "nil".
void TPersistent::Assign(const TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignTo(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  const AnsiString target = Dest ? Dest->ClassName() : AnsiString("nil");
  throw Sysutils::EConvertError("Cannot assign a " + ClassName() + " to a " + target);
}

VCL_IMPLEMENT_CLASS(TComponent, TPersistent) {
  d.Property("Name", &TComponent::GetName, &TComponent::SetName);
  d.Property("Tag", &TComponent::FTag, &TComponent::SetTag, 0);
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set before anything is torn down, so code run by the removals below can see that this
  // component is going away.
  FComponentState.Include(csDestroying);
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

namespace {

bool IsValidIdent(const AnsiString& Name) {
  const std::string& s = Name.str();
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

void TComponent::SetName(const AnsiString& NewName) {
  // An unchanged name returns before any check. An empty name skips both checks, so several
  // components of one owner may be unnamed.
  if (NewName == FName) return;
  if (!NewName.IsEmpty() && !IsValidIdent(NewName))
    throw EComponentError("Component name \"" + NewName + "\" is not a valid identifier");
  if (FOwner && !NewName.IsEmpty()) {
    TComponent* other = FOwner->FindComponent(NewName);
    // The lookup ignores case and can find this very component: renaming Edit1 to EDIT1 is allowed
    // because other is this.
    if (other && other != this)
      throw EComponentError("A component named " + NewName + " already exists");
  }
  FName = NewName;
}

TComponent* TComponent::GetComponent(int Index) const {
  if (Index < 0 || Index >= GetComponentCount())
    throw EListError("List index out of bounds (" + Sysutils::IntToStr(Index) + ")");
  return FComponents[static_cast<std::size_t>(Index)];
}

// Gives -1 without an owner; otherwise a linear search of the owner's list, so the result shifts
// when earlier siblings leave.
int TComponent::GetComponentIndex() const {
  if (!FOwner) return -1;
  const auto& list = FOwner->FComponents;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
  // Without this, an empty name would match the first unnamed component.
  if (AName.IsEmpty()) return nullptr;
  for (TComponent* c : FComponents)
    if (Sysutils::SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Checked before the old owner lets go, so a name clash leaves both owners unchanged.
  if (!AComponent->FName.IsEmpty() && FindComponent(AComponent->FName))
    throw EComponentError("A component named " + AComponent->FName + " already exists");
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  // Sent while the component is still linked, so the handler can still reach its owner.
  Notification(AComponent, opRemove);
  // Searched again because Notification may have changed the list, which would make the earlier
  // iterator invalid.
  FComponents.erase(std::find(FComponents.begin(), FComponents.end(), AComponent));
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // Each child is unlinked before its delete, so its destructor finds no owner to call back.
  // Testing the list afresh each round allows for a destructor that frees siblings too.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    RemoveComponent(last);
    delete last;
  }
}

void TComponent::Loaded() {
  FComponentState.Exclude(csLoading);
}

void TComponent::SetDesigning(bool Value) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  for (TComponent* c : FComponents) c->SetDesigning(Value);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::GetChildren(std::vector<TComponent*>& Children, const TComponent* Root) const {
  // Only the root lists components here, and only those without a parent.
  if (Root != this) return;
  for (TComponent* c : FComponents)
    if (!c->HasParent()) Children.push_back(c);
}

VCL_IMPLEMENT_CLASS(TStrings, TPersistent) {}

int TStrings::Add(const AnsiString& S) {
  const int at = Count();
  Insert(at, S);
  return at;
}

int TStrings::IndexOf(const AnsiString& S) const {
  for (int i = 0; i < Count(); ++i)
    if (Sysutils::SameText(Get(i), S)) return i;
  return -1;
}

void TStrings::AddStrings(const TStrings* Strings) {
  if (!Strings) return;
  BeginUpdate();
  try {
    for (int i = 0; i < Strings->Count(); ++i) Add(Strings->Get(i));
  } catch (...) {
    // Balances BeginUpdate on failure; otherwise the count would never return to zero and change
    // reports would stop.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Each line, the last included, gets a line feed: "a" and "b" give "a\nb\n", which SetText splits
// into the same two lines.
AnsiString TStrings::GetText() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    const AnsiString line = Get(i);
    if (i == 0) out.reserve(static_cast<std::size_t>(line.Length()) + 1);
    out += line.str();
    out += '\n';
  }
  return AnsiString(std::move(out));
}

void TStrings::SetText(const AnsiString& Value) {
  BeginUpdate();
  try {
    Clear();
    const std::string& s = Value.str();
    std::size_t start = 0;
    // The next of each line end, found once each (find_first_of asks memchr about every byte).
    std::size_t cr = s.find('\r'), lf = s.find('\n');
    while (start < s.size()) {
      // For "a\r\nb", cr is 1 and lf is 2, so "a" is added and start becomes 3. Both positions now
      // lie behind start and are searched again; neither is found, and "b" runs to the end. A
      // missing line end is npos, never below start, so it is not searched for twice.
      if (cr < start) cr = s.find('\r', start);
      if (lf < start) lf = s.find('\n', start);
      std::size_t end = std::min({cr, lf, s.size()});
      Add(AnsiString(s.substr(start, end - start)));
      if (end < s.size() && s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ++end;
      start = end + 1;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TPersistent* Source) {
  if (Source && Source->InheritsFrom(TStrings::StaticClass())) {
    const auto* src = static_cast<const TStrings*>(Source);
    // Clearing first would empty the source as well when a list is assigned to itself.
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

VCL_IMPLEMENT_CLASS(TStringList, TStrings) {}

// Limit is the highest index allowed: Count() - 1 for existing items, but Count() for Insert,
// which may append.
void TStringList::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index > Limit)
    throw EStringListError("List index out of bounds (" + Sysutils::IntToStr(Index) + ")");
}

AnsiString TStringList::Get(int Index) const {
  CheckIndex(Index, Count() - 1);
  return FItems[static_cast<std::size_t>(Index)];
}

void TStringList::Put(int Index, const AnsiString& S) {
  CheckIndex(Index, Count() - 1);
  FItems[static_cast<std::size_t>(Index)] = S;
  Changed();
}

void TStringList::Insert(int Index, const AnsiString& S) {
  CheckIndex(Index, Count());
  FItems.insert(FItems.begin() + Index, S);
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index, Count() - 1);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

}  // namespace Classes
