// TDataSet: opening and closing, field creation and binding, navigation, editing and the
// record access behind every field.
#include <algorithm>
#include <cstring>

#include "DataSetPrivate.h"
#include "engine/Values.h"

namespace Db {

namespace {

// Integer types of different widths may stand in for each other: DoOpen lets a declared integer
// field set its slot's width, and BindFields accepts the pair.
bool IsIntegerType(TFieldType Type) noexcept {
  return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftAutoInc ||
         Type == ftLargeint;
}

// DoOpen asks this only for columns marked Untyped, where a declared numeric field decides the
// slot's type in place of the guessed one.
bool IsNumericType(TFieldType Type) noexcept {
  return IsIntegerType(Type) || Type == ftFloat || Type == ftCurrency || Type == ftBCD;
}

// Raises DataSet's error on the field named Name: "Field 'Name'" followed by Rest.
[[noreturn]] void FieldError(const AnsiString& Name, const AnsiString& Rest,
                             const TDataSet* DataSet) {
  DatabaseError("Field '" + Name + "'" + Rest, DataSet);
}

// Makes a deferred value's record before its bytes are read. Only a dataset's own records defer
// values, and making the record changes no value.
void SettleBcd(const Engine::TSlot& Slot, const Engine::TRecordBuffer& Record) noexcept {
  if (Engine::IsDeferredBcd(Slot, Record))
    Engine::SettleBcd(Slot, const_cast<Engine::TRecordBuffer&>(Record));
}

// CheckBrowseMode where a move finds its dataset not browsing: out of line, so that a move's
// common path keeps no frame for the error it may raise.
[[gnu::noinline]] void LeaveEditing(TDataSet& DataSet) {
  DataSet.CheckBrowseMode();
}

}  // namespace

// Makes row Index current by way of Records.Load and returns whether a row was found. The current
// row travels along as anchor, with npos standing for -1, and is read back afterwards because rows
// dropped from the list shift its index.
bool TDataSet::TPrivate::SeatInWindow(int Index, bool Backward) {
  constexpr std::size_t none = Engine::TRecordCache::npos;
  // In this mode the open cursor is run to its end before a row that is no longer held is loaded;
  // FetchNext frees the cursor when no row is left.
  if (RereadAfterLastRow && Cursor && !Records.Holds(static_cast<std::size_t>(Index)))
    while (FetchNext(false)) {
    }
  std::size_t anchor = Current < 0 ? none : static_cast<std::size_t>(Current);
  std::size_t at = none;
  try {
    at = Records.Load(static_cast<std::size_t>(Index), Backward, Active, anchor);
  } catch (...) {
    // Rows found gone before the failure have left the list: the current row's index moved.
    Current = anchor == none ? -1 : static_cast<int>(anchor);
    Position = Current + 1;
    throw;
  }
  // When no row is found the anchor stays current: an anchor of 4 gives Current 4 and Position 5,
  // and no anchor gives -1 and 0.
  Current = at != none ? static_cast<int>(at) : anchor == none ? -1 : static_cast<int>(anchor);
  Position = Current + 1;
  return at != none;
}

VCL_IMPLEMENT_CLASS(TDataSet, Classes::TComponent) {
  d.Property("Active", &TDataSet::GetActive, &TDataSet::SetActive, false)
      .Property("UniDirectional", &TDataSet::FUniDirectional, &TDataSet::SetUniDirectional, false);
}

TDataSet::TDataSet(Classes::TComponent* AOwner)
    : Classes::TComponent(AOwner),
      FPrivate(std::make_unique<TPrivate>()),
      FFieldDefs(std::make_unique<TFieldDefs>()),
      FFields(std::make_unique<TFields>(this)) {}

TDataSet::~TDataSet() {
  FComponentState.Include(Classes::csDestroying);
  // DoClose instead of Close, so that no BeforeClose or AfterClose handler runs during
  // destruction.
  DoClose();
  // Persistent fields owned elsewhere outlive the dataset; those it owns are freed by the
  // component destructor after this, and must not reach back.
  for (TField* f : FFields->FItems) f->FDataSet = nullptr;
  FFields->FItems.clear();
}

void TDataSet::CheckActive() const {
  if (FState == dsInactive)
    DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (FState != dsInactive) DatabaseError("Cannot perform this operation on an open dataset", this);
}

void TDataSet::CheckUniDirectional(const char* Operation) const {
  if (FUniDirectional)
    DatabaseError(AnsiString(Operation) + " is not allowed on a unidirectional dataset", this);
}

void TDataSet::CheckCanModify() const {
  if (CanModify()) return;
  const AnsiString reason = ReadOnlyReason();
  DatabaseError("Cannot modify a read-only dataset" + (reason.IsEmpty() ? "" : " (" + reason + ")"),
                this);
}

// Allowed only while closed, because the two modes keep rows differently: a unidirectional dataset
// holds just the row in Active, the others a list in Records.
void TDataSet::SetUniDirectional(bool Value) {
  CheckInactive();
  FUniDirectional = Value;
}

// While the component is being loaded the value is only remembered; Loaded opens the dataset once
// loading is over.
void TDataSet::SetActive(bool Value) {
  if (FComponentState.Contains(Classes::csLoading)) {
    FStreamedActive = Value;
    return;
  }
  if (Value)
    Open();
  else
    Close();
}

void TDataSet::Loaded() {
  Classes::TComponent::Loaded();
  if (FStreamedActive) {
    // Cleared before Open, so that a failed open is not tried again by a later call of Loaded.
    FStreamedActive = false;
    Open();
  }
}

// Does nothing when already open. If DoOpen throws, the dataset is closed again and AfterOpen does
// not fire.
void TDataSet::Open() {
  if (GetActive()) return;
  Fire(BeforeOpen);
  DoOpen();
  Fire(AfterOpen);
}

void TDataSet::Close() {
  if (!GetActive()) return;
  Fire(BeforeClose);
  DoClose();
  Fire(AfterClose);
}

// Builds everything from the new cursor in a fixed order: slots and field definitions from its
// columns, then the fields' binding, then the first row. CreateCursor reports through hasRow that
// the cursor already stands on a row, which is why that row is read without calling Next. An
// exception at any step ends in DoClose, so no half-open state remains.
void TDataSet::DoOpen() {
  TPrivate& p = *FPrivate;
  try {
    bool hasRow = false;
    std::unique_ptr<Engine::TCursor> cursor = CreateCursor(hasRow);
    p.Hidden = HiddenColumns();
    p.Layout.Clear();
    p.Layout.SetKeepsOriginals(KeepsOriginalValues());
    FFieldDefs->Clear();
    const int columns = cursor->ColumnCount();
    for (int c = 0; c < columns; ++c) {
      const Engine::TColumnDesc desc = cursor->Describe(c);
      // A name a column before took ("select a.ID, b.ID") becomes ID_1, so that each column has
      // its own field instead of showing the first one's value.
      AnsiString name = desc.Name;
      const auto taken = [&](const AnsiString& Name) {
        for (int d = 0; d < FFieldDefs->GetCount(); ++d)
          if (FFieldDefs->GetItem(d).GetName() == Name) return true;
        return false;
      };
      // The suffix rises until the name is free: columns ID, ID_1, ID give the third one the name
      // ID_2. Hidden columns get no field and keep their names.
      if (c >= p.Hidden)
        for (int k = 1; taken(name); ++k)
          name = AnsiString(desc.Name) + "_" + Sysutils::IntToStr(k);
      // A declared integer field narrower than its column reads the column at its own width;
      // a value it cannot hold is an error of that row, not of the whole open.
      // So does a declared date-time or time field on a column of times with a zone, and a
      // declared numeric field on a column whose type the engine guessed from its first value.
      TFieldType slotType = desc.DataType;
      if (const TField* declared = c >= p.Hidden ? FFields->FindField(name) : nullptr)
        if ((IsIntegerType(declared->GetDataType()) && IsIntegerType(desc.DataType)) ||
            (desc.ZonedAs != ftUnknown && declared->GetDataType() == desc.ZonedAs) ||
            (desc.Untyped && IsNumericType(declared->GetDataType())))
          slotType = declared->GetDataType();
      // The slot takes the type chosen above, while the field definition keeps the column's own
      // type; BindFields needs both. Hidden columns get a slot too, so slot indexes match cursor
      // columns, but field numbers start at 1 after them.
      p.Layout.Add(slotType, desc.Name);
      if (c >= p.Hidden)
        FFieldDefs->Add(TFieldDef(name, desc.DataType, desc.Size, desc.Precision, desc.Required,
                                  c - p.Hidden + 1));
    }
    // CreateDefaultFields ends by calling BindFields itself, so the fields are bound on both
    // paths.
    if (FFields->GetCount() == 0)
      CreateDefaultFields();
    else
      BindFields();
    p.Records.Clear();
    if (!FUniDirectional) {
      bool afterLastRow = false;
      // A count of zero means no window, and rows are then not read again through RefetchCursor.
      if (const std::size_t records = WindowRecords(afterLastRow)) {
        p.Records.Window([this] { return RefetchCursor(); }, p.Layout, records);
        p.RereadAfterLastRow = afterLastRow;
      }
    }
    p.HasRow = false;
    p.Current = -1;
    p.Position = 0;
    // Handed over only now: until this point the cursor is a local, freed by unwinding if a column
    // or field is refused.
    p.Cursor = std::move(cursor);
    if (hasRow) {
      // A unidirectional dataset reads straight into Active, its only row. Otherwise the row is
      // read into Scratch, appended to Records and seated from there.
      if (FUniDirectional) {
        p.Layout.Init(p.Active);
        Engine::ReadRow(*p.Cursor, p.Layout, p.Active, true);
        p.HasRow = true;
      } else {
        p.Layout.Init(p.Scratch);
        Engine::ReadRow(*p.Cursor, p.Layout, p.Scratch);
        p.Records.Append(p.Scratch);
      }
      p.Seat(FUniDirectional, 0);
      p.Position = 1;
    } else {
      p.Cursor.reset();
    }
    FState = dsBrowse;
    FBof = true;
    // An empty result has both FBof and FEof true; with a row, only FBof.
    FEof = p.Held(FUniDirectional) == 0;
    FModified = false;
  } catch (...) {
    DoClose();
    throw;
  }
}

// Serves Close, the destructor and a failed DoOpen, so it must work from any half-built state and
// raise nothing. FState goes first: from then on ActiveRecord returns nullptr and fields read as
// null while the buffers are emptied.
void TDataSet::DoClose() noexcept {
  TPrivate& p = *FPrivate;
  FState = dsInactive;
  p.Cursor.reset();
  p.Records.Clear();
  p.Active = Engine::TRecordBuffer();
  p.HasRow = false;
  p.Edit = Engine::TRecordBuffer();
  p.Scratch = Engine::TRecordBuffer();
  p.Current = -1;
  p.Position = 0;
  // Fields made by CreateDefaultFields last for one opening only; declared fields stay and merely
  // lose their column.
  if (FDefaultFields)
    DestroyDefaultFields();
  else
    UnbindFields();
  p.Layout.Clear();
  FBof = FEof = true;
  FModified = false;
  CursorClosed();
}

// nullptr means that no field class serves the type; CreateDefaultFields turns it into an error
// naming the column.
TFieldClass TDataSet::GetFieldClass(TFieldType FieldType) const {
  switch (FieldType) {
    case ftString:
      return TStringField::StaticClass();
    case ftSmallint:
      return TSmallintField::StaticClass();
    case ftInteger:
      return TIntegerField::StaticClass();
    case ftLargeint:
      return TLargeintField::StaticClass();
    case ftBoolean:
      return TBooleanField::StaticClass();
    case ftFloat:
      return TFloatField::StaticClass();
    case ftCurrency:
      return TCurrencyField::StaticClass();
    case ftBCD:
      return TBCDField::StaticClass();
    case ftDate:
      return TDateField::StaticClass();
    case ftTime:
      return TTimeField::StaticClass();
    case ftDateTime:
      return TDateTimeField::StaticClass();
    case ftBlob:
      return TBlobField::StaticClass();
    case ftMemo:
      return TMemoField::StaticClass();
    default:
      return nullptr;
  }
}

void TDataSet::CreateDefaultFields() {
  // Set before the loop, so that when a column is refused halfway DoClose destroys the fields
  // already made instead of keeping them as declared ones.
  FDefaultFields = true;
  for (int i = 0; i < FFieldDefs->GetCount(); ++i) {
    const TFieldDef& def = FFieldDefs->GetItem(i);
    TFieldClass cls = GetFieldClass(def.GetDataType());
    if (!cls)
      DatabaseError("Column '" + def.GetName() + "' is of a type no field class serves (" +
                        FieldTypeName(def.GetDataType()) + ")",
                    this);
    Classes::TComponent* made = cls->Create(this);
    TField* field = dynamic_cast<TField*>(made);
    if (!field) {
      delete made;
      DatabaseError("Class " + cls->ClassName() + " is not a field class", this);
    }
    field->SetFieldName(def.GetName());
    if (field->GetDataType() == ftString || field->GetDataType() == ftBCD)
      field->SetSize(def.GetSize());
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->SetPrecision(def.GetPrecision());
    field->SetRequired(def.GetRequired());
    field->SetDataSet(this);
  }
  BindFields();
}

// Gives each field its column number, or raises when the column is missing or the types disagree.
// A field passes if its type equals the column's, equals the slot's, or if field and column are
// both integers. For example, an ftCurrency field on an Untyped column guessed as ftInteger passes
// by its slot, which DoOpen made ftCurrency.
void TDataSet::BindFields() {
  for (TField* field : FFields->FItems) {
    const TFieldDef* def = FFieldDefs->Find(field->GetFieldName());
    if (!def) FieldError(field->GetFieldName(), " not found", this);
    // Field numbers count from 1 after the hidden columns: with one hidden column, field number 2
    // lies in slot 1 + 2 - 1 = 2.
    const TFieldType slotType = FPrivate->Layout[FPrivate->Hidden + def->GetFieldNo() - 1].DataType;
    if (def->GetDataType() != field->GetDataType() && slotType != field->GetDataType() &&
        !(IsIntegerType(def->GetDataType()) && IsIntegerType(field->GetDataType())))
      DatabaseError("Type mismatch for field '" + field->GetFieldName() +
                        "', expecting: " + FieldTypeName(field->GetDataType()) +
                        " actual: " + FieldTypeName(def->GetDataType()),
                    this);
    field->FFieldNo = def->GetFieldNo();
  }
}

// Number 0 marks a field as unbound: reads then give null and CheckFieldWritable raises.
void TDataSet::UnbindFields() noexcept {
  for (TField* field : FFields->FItems) field->FFieldNo = 0;
}

void TDataSet::DestroyDefaultFields() noexcept {
  FDefaultFields = false;
  // A copy is walked because each delete removes the field from FItems, which would upset a loop
  // over the list itself. Fields with another owner are only unbound.
  std::vector<TField*> fields = FFields->FItems;
  for (TField* field : fields) {
    if (field->GetOwner() == this)
      delete field;  // leaves Fields through RemoveField
    else
      field->FFieldNo = 0;
  }
}

void TDataSet::AddField(TField* Field) {
  FFields->FItems.push_back(Field);
  Field->FDataSet = this;
}

void TDataSet::RemoveField(TField* Field) noexcept {
  auto& items = FFields->FItems;
  items.erase(std::remove(items.begin(), items.end(), Field), items.end());
  Field->FDataSet = nullptr;
  Field->FFieldNo = 0;
}

TField* TDataSet::FindField(const AnsiString& FieldName) const noexcept {
  return FFields->FindField(FieldName);
}

TField* TDataSet::FieldByName(const AnsiString& FieldName) const {
  TField* f = FFields->FindField(FieldName);
  if (!f) FieldError(FieldName, " not found", this);
  return f;
}

// Default fields are made anew at each opening, so they are not reported; of the declared ones,
// only those that Root owns are.
void TDataSet::GetChildren(std::vector<Classes::TComponent*>& Children,
                           const Classes::TComponent* Root) const {
  if (FDefaultFields) return;
  for (TField* f : FFields->FItems)
    if (f->GetOwner() == Root) Children.push_back(f);
}

bool TDataSet::FetchNext() {
  return FPrivate->FetchNext(FUniDirectional);
}

// Appends the next row to Records without moving the current row, and returns false at the end.
// The cursor is gone from then on, so further calls return at once.
bool TDataSet::TPrivate::FetchNext(bool UniDirectional) {
  if (UniDirectional) return FetchForward();
  if (!Cursor) return false;
  if (!Cursor->Next()) {
    Cursor.reset();  // frees the statement (and the engine's read snapshot)
    return false;
  }
  // Every column's Read writes its slot whole, so a buffer of the right shape is reused as is.
  if (!Layout.Fits(Scratch)) Layout.Init(Scratch);
  Engine::ReadRow(*Cursor, Layout, Scratch);
  Records.Append(Scratch);
  return true;
}

// Leaves neither cursor nor row. With Current at -1, ActiveRecord has nothing to return while
// browsing, so fields read as null instead of showing a partly read row.
void TDataSet::TPrivate::DropTornRow() noexcept {
  Cursor.reset();
  HasRow = false;
  Current = -1;
}

void TDataSet::FetchAll() {
  while (FetchNext()) {
  }
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  TPrivate& p = *FPrivate;
  // A unidirectional dataset may call First only while it still stands on its first row, or has
  // none; from Position 2 on this raises.
  if (FUniDirectional && p.Position > 1) CheckUniDirectional("Moving back");
  Fire(BeforeScroll);
  bool found;
  if (FUniDirectional) {
    found = p.HasRow;
    p.Seat(true, found ? 0 : -1);
    if (found) p.Position = 1;
  } else {
    // Rows read again and found gone are passed over; when none is left, the next fetched.
    found = (!p.Records.Empty() && p.Seat(false, 0)) || (FetchNext() && p.Seat(false, 0));
    if (!found) p.Seat(false, -1);
  }
  FBof = true;
  FEof = !found;
  Fire(AfterScroll);
}

void TDataSet::Next() {
  if (FState != dsBrowse) LeaveEditing(*this);  // raises when closed, posts or cancels an edit
  // At the end nothing happens, and no scroll event fires.
  if (FEof) return;
  TPrivate& p = *FPrivate;
  Fire(BeforeScroll);
  bool moved;
  if (FUniDirectional) {
    moved = p.FetchForward();
    if (moved) {
      p.Seat(true, 0);
      ++p.Position;
    }
  } else {
    // When every row fetched after the current one is found gone, the next one is fetched.
    moved = (p.Current + 1 < static_cast<int>(p.Records.Size()) && p.Seat(false, p.Current + 1)) ||
            (FetchNext() && p.Seat(false, p.Current + 1));
  }
  // The end shows only when a move fails, and the last row then stays current: with three rows,
  // two calls reach row 3 and a third sets FEof there.
  if (moved)
    FBof = false;
  else
    FEof = true;
  Fire(AfterScroll);
}

void TDataSet::Prior() {
  CheckActive();
  // Checked before CheckBrowseMode, so that a refused move does not first post or cancel an open
  // edit.
  CheckUniDirectional("Prior");
  CheckBrowseMode();
  if (FBof) return;
  TPrivate& p = *FPrivate;
  Fire(BeforeScroll);
  // The last argument asks for a search backward, since a row read again may turn out to be gone.
  // A failed move sets FBof and keeps a current row.
  if (p.Current > 0 && p.Seat(false, p.Current - 1, true))
    FEof = false;
  else
    FBof = true;
  Fire(AfterScroll);
}

// Reads every remaining row to find the last one. FEof is set at once, unlike in Next, which sets
// it only on a move past the last row.
void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  TPrivate& p = *FPrivate;
  Fire(BeforeScroll);
  bool found;
  if (FUniDirectional) {
    while (FetchNext()) ++p.Position;
    found = p.HasRow;
    p.Seat(true, found ? 0 : -1);
  } else {
    FetchAll();
    const int held = p.Held(false);
    found = held > 0 && p.Seat(false, held - 1, true);
    if (!found) p.Seat(false, -1);
  }
  FEof = true;
  FBof = !found;
  Fire(AfterScroll);
}

// Returns the rows really moved, negative for backward. The step that runs into an end is not
// counted: from row 2 of 4, MoveBy(5) reaches row 4, fails once and returns 2. Each step goes
// through Next or Prior, with their events and checks.
int TDataSet::MoveBy(int Distance) {
  int moved = 0;
  for (; Distance > 0 && !FEof; --Distance) {
    Next();
    if (!FEof) ++moved;
  }
  for (; Distance < 0 && !FBof; ++Distance) {
    Prior();
    if (!FBof) --moved;
  }
  return moved;
}

// A record being inserted counts, even before it is posted.
bool TDataSet::IsEmpty() const {
  return FPrivate->Held(FUniDirectional) == 0 && FState != dsInsert;
}

int TDataSet::GetRecordCount() const {
  CheckActive();
  CheckUniDirectional("RecordCount");
  // The count is known only after all rows are fetched, so this can be slow on a large result. The
  // current row does not move.
  const_cast<TDataSet*>(this)->FetchAll();
  return static_cast<int>(FPrivate->Records.Size());
}

// Counts from 1; zero means closed, inserting or no current row.
int TDataSet::GetRecNo() const {
  if (FState == dsInactive || FState == dsInsert) return 0;
  return FPrivate->Current < 0 ? 0 : FPrivate->Position;
}

void TDataSet::SetRecNo(int Value) {
  CheckActive();
  CheckUniDirectional("Setting RecNo");
  CheckBrowseMode();
  TPrivate& p = *FPrivate;
  // Fetches only as far as the wanted row. A number outside 1 to the row count then returns
  // quietly: no event fires and the current row stays.
  while (static_cast<int>(p.Records.Size()) < Value && FetchNext()) {
  }
  if (Value < 1 || Value > static_cast<int>(p.Records.Size())) return;
  Fire(BeforeScroll);
  // A row found gone gives its place to the next one, or the last one before it.
  const bool found =
      p.Seat(false, Value - 1) ||
      (!p.Records.Empty() && p.Seat(false, static_cast<int>(p.Records.Size()) - 1, true));
  if (!found) p.Seat(false, -1);
  // Both flags are cleared even on the first or last row; they are set together only when no row
  // is left.
  FBof = FEof = !found;
  Fire(AfterScroll);
}

// Every move passes through here, so leaving a record posts it if a field was set and otherwise
// drops it; an untouched insert vanishes without being written.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) {
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  CheckCanModify();
  TPrivate& p = *FPrivate;
  // With no current row, editing starts an insert. This comes before the unidirectional check,
  // which would refuse.
  if (p.Current < 0) return Insert();
  CheckUniDirectional("Edit");
  Fire(BeforeEdit);
  // Deferred values are settled before the copy. Field writes then go to Edit alone, so Active
  // keeps the old values and cancelling has nothing to restore.
  Engine::SettleRow(p.Layout, p.Active);
  p.Edit = p.Active;
  FState = dsEdit;
  FModified = false;
  Fire(AfterEdit);
}

void TDataSet::Insert() {
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  TPrivate& p = *FPrivate;
  Fire(BeforeInsert);
  // Kept for DiscardEdit, which puts the current row and both flags back if the insert is given
  // up.
  p.SavedCurrent = p.Current;
  p.SavedBof = FBof;
  p.SavedEof = FEof;
  // The new row goes before the current one: with Current 2 it takes index 2 and the old row moves
  // to 3. Without a current row it goes to the end.
  p.InsertAt = p.Current < 0 ? p.Held(FUniDirectional) : p.Current;
  p.Layout.Init(p.Edit);
  FState = dsInsert;
  FModified = false;
  // Called once FState is dsInsert, because CheckFieldWritable would refuse the values that an
  // OnNewRecord handler sets.
  NewRecord();
  Fire(AfterInsert);
}

void TDataSet::Append() {
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  TPrivate& p = *FPrivate;
  // The end of the list is known only when all rows are in, so they are fetched before InsertAt is
  // taken. A unidirectional dataset skips this and its rows stay unread.
  if (!FUniDirectional) FetchAll();
  Fire(BeforeInsert);
  p.SavedCurrent = p.Current;
  p.SavedBof = FBof;
  p.SavedEof = FEof;
  p.InsertAt = p.Held(FUniDirectional);
  p.Layout.Init(p.Edit);
  FState = dsInsert;
  FModified = false;
  NewRecord();
  Fire(AfterInsert);
}

void TDataSet::NewRecord() {
  try {
    Fire(OnNewRecord);
  } catch (...) {
    // A handler that fails leaves no half-made record behind for a later Post to write.
    DiscardEdit();
    throw;
  }
}

// During an edit fields read from Edit, so this tests the new values. Post calls it before
// writing, and an error leaves the edit open.
void TDataSet::CheckRequiredFields() const {
  for (TField* f : FFields->FItems)
    if (f->GetRequired() && f->IsNull()) FieldError(f->GetFieldName(), " must have a value", this);
}

// Writes Edit through InternalPost, then makes it the current row. BeforePost runs ahead of the
// required-field check, so a handler may still fill such fields. If the write throws, FState and
// Edit are untouched and the user can correct the record and post again.
void TDataSet::Post() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert)
    DatabaseError("Dataset not in edit or insert mode", this);
  TPrivate& p = *FPrivate;
  Fire(BeforePost);
  CheckRequiredFields();
  // An engine may refuse to write while this dataset's own read is still open on an older
  // snapshot (SQLite in WAL mode does), so the rows are fetched first; a forward-only
  // dataset's scan ends instead, which keeps an append from reading the rows.
  if (FUniDirectional)
    p.Cursor.reset();
  else
    FetchAll();
  if (FState == dsInsert) {
    InternalPost(true);
    if (FUniDirectional) {
      p.HasRow = true;
      p.Current = 0;
    } else {
      // The list may put the row at another index than the one asked for, so Current is taken from
      // the result, as it is after Replace.
      p.Current = static_cast<int>(p.Records.Insert(static_cast<std::size_t>(p.InsertAt), p.Edit));
      p.Position = p.Current + 1;
    }
  } else {
    InternalPost(false);
    p.Current = static_cast<int>(p.Records.Replace(static_cast<std::size_t>(p.Current), p.Edit));
    p.Position = p.Current + 1;
  }
  // Moved only after Insert or Replace has taken the row, since the move empties Edit.
  p.Active = std::move(p.Edit);
  p.Edit = Engine::TRecordBuffer();
  FState = dsBrowse;
  FModified = false;
  FBof = FEof = false;
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) return;
  Fire(BeforeCancel);
  DiscardEdit();
  Fire(AfterCancel);
}

// Ends an edit or insert without events and without throwing, so NewRecord can call it while
// handling an exception. Only an insert has a position to restore.
void TDataSet::DiscardEdit() noexcept {
  TPrivate& p = *FPrivate;
  if (FState == dsInsert) {
    p.Current = p.SavedCurrent;
    FBof = p.SavedBof;
    FEof = p.SavedEof;
  }
  p.Edit = Engine::TRecordBuffer();
  FState = dsBrowse;
  FModified = false;
}

void TDataSet::Delete() {
  CheckActive();
  // A record not yet posted exists nowhere but in Edit, so deleting it is just a cancel.
  if (FState == dsInsert) return Cancel();
  TPrivate& p = *FPrivate;
  if (p.Current < 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  CheckCanModify();
  CheckUniDirectional("Delete");
  Fire(BeforeDelete);
  if (!FUniDirectional) FetchAll();
  // Runs before the list is touched: if it throws, the row is still there and still current.
  InternalDelete();
  p.Edit = Engine::TRecordBuffer();
  FState = dsBrowse;
  FModified = false;
  p.Records.Erase(static_cast<std::size_t>(p.Current));
  // The next row takes the deleted one's place; after the last, the one before it does.
  const int at = p.Current;
  // The index now belongs to another row, so seating must not take it for the current one.
  p.Current = -1;
  // Deleting index 1 of three rows seats the old third row at index 1. Deleting index 2 leaves two
  // rows, so FEof is set and index 1 is seated instead.
  FEof = !(at < static_cast<int>(p.Records.Size()) && p.Seat(false, at));
  const bool found =
      !FEof || (!p.Records.Empty() && p.Seat(false, static_cast<int>(p.Records.Size()) - 1, true));
  if (!found) {
    p.Seat(false, -1);
    FBof = true;
  }
  Fire(AfterDelete);
}

// By default there is no window, so DoOpen does not ask for rows to be read again.
std::size_t TDataSet::WindowRecords(bool&) const {
  return 0;
}

std::unique_ptr<Engine::TCursor> TDataSet::RefetchCursor() {
  return nullptr;
}

// A dataset that can write must override this and InternalDelete; the default refuses.
void TDataSet::InternalPost(bool) {
  DatabaseError("Cannot modify a read-only dataset", this);
}

void TDataSet::InternalDelete() {
  DatabaseError("Cannot modify a read-only dataset", this);
}

// The record that field reads use: Edit while editing or inserting, so values not yet posted are
// visible, and Active otherwise. nullptr means closed or no current row.
const Engine::TRecordBuffer* TDataSet::ActiveRecord() const noexcept {
  const TPrivate& p = *FPrivate;
  if (FState == dsInactive) return nullptr;
  if (FState == dsEdit || FState == dsInsert) return &p.Edit;
  return p.Current < 0 ? nullptr : &p.Active;
}

// Tells null, overflow and unreadable apart without raising, where the reading methods raise for
// the last two. An unbound field or a missing record counts as null.
TValueState TDataSet::FieldValueState(const TField* Field) const noexcept {
  const Engine::TRecordBuffer* rec = ActiveRecord();
  if (!rec || Field->FFieldNo == 0) return vsNull;
  switch (Engine::GetSlotState(FPrivate->SlotOf(Field), *rec)) {
    case Engine::ssNull:
      return vsNull;
    case Engine::ssValue:
      return vsValue;
    case Engine::ssOverflow:
      return vsOverflow;
    case Engine::ssUnreadable:
      break;
  }
  return vsUnreadable;
}

// Always raises; it only picks the message that fits the slot's state.
void TDataSet::NoValueError(const TField* Field) const {
  if (FieldValueState(Field) == vsOverflow)
    FieldError(Field->GetFieldName(), " holds a number too large for a BCD field (BCD overflow)",
               this);
  // A form's integer field narrower than its column: most likely a value beyond its range.
  const TFieldDef* def = FFieldDefs->Find(Field->GetFieldName());
  // For example, 70000 in an ftInteger column cannot be held by an ftSmallint field, whose largest
  // value is 32767. The message then names both types.
  if (def && def->GetDataType() != Field->GetDataType() && IsIntegerType(def->GetDataType()) &&
      IsIntegerType(Field->GetDataType()))
    FieldError(Field->GetFieldName(),
               " holds a stored value its " + FieldTypeName(Field->GetDataType()) +
                   " field cannot hold (the column is " + FieldTypeName(def->GetDataType()) + ")",
               this);
  FieldError(Field->GetFieldName(), " holds a stored value that cannot be read", this);
}

bool TDataSet::GetFieldData(const TField* Field, void* Buffer) const {
  const Engine::TRecordBuffer* rec = ActiveRecord();
  if (!rec || Field->FFieldNo == 0) return false;
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  const Engine::TSlotState state = Engine::GetSlotState(slot, *rec);
  if (state == Engine::ssNull) return false;
  // Without a buffer the call only asks whether the field is non-null, so a value that cannot be
  // read answers true here instead of raising.
  if (!Buffer) return true;
  if (state != Engine::ssValue) NoValueError(Field);
  SettleBcd(slot, *rec);
  if (slot.StringIndex >= 0) {
    const std::string& s = Engine::SlotString(slot, *rec);
    std::size_t n = s.size();
    // Text is cut to the field's Size and closed with a zero byte, so Buffer needs Size + 1 bytes:
    // with Size 5, "Hamburg" gives "Hambu". For a memo or Size 0 the whole text is copied, and
    // Buffer must hold all of it plus one byte.
    if (slot.DataType == ftString && Field->GetSize() > 0)
      n = std::min(n, static_cast<std::size_t>(Field->GetSize()));
    std::memcpy(Buffer, s.data(), n);
    static_cast<char*>(Buffer)[n] = '\0';
  } else if (slot.DataType == ftCurrency) {
    // The slot keeps the Currency's raw integer, in ten-thousandths (12.34 is 123400), while
    // callers of this method receive a double.
    const double value =
        static_cast<double>(Currency::FromRaw(Engine::GetSlot<std::int64_t>(slot, *rec)));
    std::memcpy(Buffer, &value, sizeof value);
  } else {
    std::memcpy(Buffer, Engine::SlotBytes(slot, *rec),
                static_cast<std::size_t>(Engine::ValueSize(slot.DataType)));
  }
  return true;
}

// Points into the record itself and saves a copy, so the pointer must not be kept past a move, an
// edit or a close. Strings give nullptr, as null does. A Currency is seen here as its raw integer,
// not as the double GetFieldData gives.
const void* TDataSet::FieldDataPointer(const TField* Field) const {
  const Engine::TRecordBuffer* rec = ActiveRecord();
  if (!rec || Field->FFieldNo == 0) return nullptr;
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  if (slot.StringIndex >= 0) return nullptr;
  const Engine::TSlotState state = Engine::GetSlotState(slot, *rec);
  if (state != Engine::ssValue) {
    if (state == Engine::ssNull) return nullptr;
    NoValueError(Field);
  }
  SettleBcd(slot, *rec);
  return Engine::SlotBytes(slot, *rec);
}

// Answers in one of two ways: a deferred value sets Raw and makes Bcd nullptr, any other value
// points Bcd into the record. Callers must test Bcd before using either. The slot's type is not
// tested, so the field must be a BCD one.
bool TDataSet::FieldBcd(const TField* Field, const Bde::FMTBcd*& Bcd, std::int64_t& Raw) const {
  const Engine::TRecordBuffer* rec = ActiveRecord();
  if (!rec || Field->FFieldNo == 0) return false;
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  // A deferred value first: a forward-only read asks for nothing else.
  if (Engine::DeferredBcdRaw(slot, *rec, Raw)) {
    Bcd = nullptr;
    return true;
  }
  if (slot.StringIndex >= 0) return false;
  const Engine::TSlotState state = Engine::GetSlotState(slot, *rec);
  if (state != Engine::ssValue) {
    if (state == Engine::ssNull) return false;
    NoValueError(Field);
  }
  Bcd = reinterpret_cast<const Bde::FMTBcd*>(Engine::SlotBytes(slot, *rec));
  return true;
}

// Every setter that marks the dataset modified checks here first, so a refused write changes
// neither Edit nor FModified.
void TDataSet::CheckFieldWritable(const TField* Field) const {
  if (FState != dsEdit && FState != dsInsert)
    DatabaseError("Dataset not in edit or insert mode", this);
  if (Field->GetReadOnly()) FieldError(Field->GetFieldName(), " cannot be modified", this);
  if (Field->FFieldNo == 0) FieldError(Field->GetFieldName(), " is not bound to a column", this);
}

void TDataSet::SetFieldCurrency(TField* Field, Currency Value) {
  CheckFieldWritable(Field);
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  if (slot.DataType != ftCurrency) {
    const double d = static_cast<double>(Value);
    return SetFieldData(Field, &d);
  }
  // The raw integer is stored as it is, with no detour through double that could round it.
  // SetFieldData sends its values for such slots here.
  Engine::PutSlot(slot, FPrivate->Edit, Value.Val);
  FModified = true;
}

// A null Buffer stores null. Text is read up to its first zero byte, so text that may contain one
// must go through SetFieldString.
void TDataSet::SetFieldData(TField* Field, const void* Buffer) {
  CheckFieldWritable(Field);
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  Engine::TRecordBuffer& rec = FPrivate->Edit;
  if (!Buffer) {
    Engine::SetSlotNull(slot, rec);
  } else if (slot.StringIndex >= 0) {
    Engine::SlotString(slot, rec).assign(static_cast<const char*>(Buffer));
    // This byte holds the slot's state. Writing 1 marks a value as present and also drops the
    // text-loss flags of the old text, which FieldTextLoss reads from the same byte.
    rec.Data[slot.Offset] = 1;
  } else if (slot.DataType == ftCurrency) {
    double value;
    std::memcpy(&value, Buffer, sizeof value);
    Currency money;
    try {
      money = Currency(value);
    } catch (const Sysutils::EInvalidOp&) {
      FieldError(Field->GetFieldName(), ": the value does not fit a Currency", this);
    }
    return SetFieldCurrency(Field, money);
  } else {
    // Tested before the copy, so a malformed BCD leaves the old value in place.
    if (slot.DataType == ftBCD && !Bde::IsValidFMTBcd(*static_cast<const Bde::FMTBcd*>(Buffer)))
      DatabaseError("Invalid BCD value for field '" + Field->GetFieldName() + "'", this);
    std::memcpy(Engine::SlotBytes(slot, rec), Buffer,
                static_cast<std::size_t>(Engine::ValueSize(slot.DataType)));
    rec.Data[slot.Offset] = 1;
  }
  FModified = true;
}

// Gives the whole text, with no cut at the field's Size and with zero bytes kept, unlike
// GetFieldData. Null and slots that hold no string return false; an unreadable value raises.
bool TDataSet::GetFieldString(const TField* Field, std::string& Value) const {
  const Engine::TRecordBuffer* rec = ActiveRecord();
  if (!rec || Field->FFieldNo == 0) return false;
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  const Engine::TSlotState state = Engine::GetSlotState(slot, *rec);
  if (state == Engine::ssNull || slot.StringIndex < 0) return false;
  if (state != Engine::ssValue) NoValueError(Field);
  Value = Engine::SlotString(slot, *rec);
  return true;
}

// For fields whose slot holds a string. A null pointer stores null, while an empty string is
// stored as a value.
void TDataSet::SetFieldString(TField* Field, const std::string* Value) {
  CheckFieldWritable(Field);
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  Engine::TRecordBuffer& rec = FPrivate->Edit;
  if (!Value) {
    Engine::SetSlotNull(slot, rec);
  } else {
    Engine::SlotString(slot, rec) = *Value;
    rec.Data[slot.Offset] = 1;
  }
  FModified = true;
}

// Adds the engine's UTF-8 text to a value already in Edit, so it must follow the call that set the
// value. It neither checks the state nor sets FModified, and returns false when the slot is null
// or holds no string.
bool TDataSet::SetFieldEngineText(TField* Field, const std::string& Utf8) {
  const Engine::TSlot& slot = FPrivate->SlotOf(Field);
  Engine::TRecordBuffer& rec = FPrivate->Edit;
  if (slot.StringIndex < 0 || Engine::SlotIsNull(slot, rec)) return false;
  Engine::KeepEngineText(slot, rec, Utf8);
  return true;
}

// False also when the value has no separate engine text; the caller then has only the field's own
// string.
bool TDataSet::FieldEngineText(const TField* Field, std::string& Utf8) const {
  const Engine::TRecordBuffer* rec = ActiveRecord();
  if (!rec || Field->FFieldNo == 0) return false;
  const std::string* text = Engine::SlotEngineText(FPrivate->SlotOf(Field), *rec);
  if (!text) return false;
  Utf8 = *text;
  return true;
}

Sysutils::TTextLoss TDataSet::FieldTextLoss(const TField* Field) const noexcept {
  const Engine::TRecordBuffer* rec = ActiveRecord();
  if (!rec || Field->FFieldNo == 0) return Sysutils::tlNone;
  const std::uint8_t flags = rec->Data[FPrivate->SlotOf(Field).Offset];
  // If both flags are set, text that is not UTF-8 is the loss reported.
  return flags & Engine::kTextNotUtf8            ? Sysutils::tlNotUtf8
         : flags & Engine::kTextMissingCharacter ? Sysutils::tlMissingCharacter
                                                 : Sysutils::tlNone;
}

// Copies the text to measure it. Null gives 0, just as an empty string does, and an unreadable
// value raises.
std::size_t TDataSet::FieldStringLength(const TField* Field) const {
  std::string s;
  return GetFieldString(Field, s) ? s.size() : 0;
}

}  // namespace Db
