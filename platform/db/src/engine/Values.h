// Moving values between record slots, bind values and text: shared by the engines and datasets,
// so every engine converts the same way. Every conversion is exact or raises EDatabaseError
// naming the column; none is silently rounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Engine.h"

namespace Db::Engine {

// The byte ahead of each value: null, a value, or a stored value the slot cannot hold, kept as
// a state so that one such value never stops a read of the others.
enum TSlotState : std::uint8_t {
  ssNull = 0,
  ssValue = 1,
  ssOverflow = 2,    // a number with more integer digits than a BCD record holds
  ssUnreadable = 3,  // NaN, an infinity, an impossible date, text that is no value of the type
};

// Bits above the state of a text value that an engine handed out with '?' in place of what the
// framework's code page lacks, or of malformed UTF-8. Such a text reads as any other; the bits
// tell the field, and a record that still has them was not assigned, so a write (which compares
// the whole byte) leaves the stored text alone.
constexpr std::uint8_t kSlotStateMask = 0x0F;
constexpr std::uint8_t kTextMissingCharacter = 0x10;
constexpr std::uint8_t kTextNotUtf8 = 0x20;
// A BCD value of a forward-only read whose record is not made yet: the slot holds a
// TDeferredBcd instead of the FMTBcd, which SettleBcd makes when the record's bytes are asked for.
constexpr std::uint8_t kBcdDeferred = 0x40;

// A BCD value that is exactly Raw ten-thousandths (|Raw| < 10^15), and how its engine makes the
// record an ordinary read would have written (places and precision as the engine's text has
// them; Form is the engine's own note for that). Make never fails on a value its engine deferred.
struct TDeferredBcd {
  std::int64_t Raw;
  bool (*Make)(const TDeferredBcd& Value, Bde::FMTBcd& Bcd) noexcept;
  std::uint8_t Form;
};

inline TSlotState GetSlotState(const TSlot& Slot, const TRecordBuffer& Record) noexcept {
  return static_cast<TSlotState>(Record.Data[Slot.Offset] & kSlotStateMask);
}

inline bool SlotIsNull(const TSlot& Slot, const TRecordBuffer& Record) noexcept {
  return Record.Data[Slot.Offset] == ssNull;
}
// Null, or with a state other than ssValue: the value itself is gone.
inline void SetSlotState(const TSlot& Slot, TRecordBuffer& Record, TSlotState State) noexcept {
  Record.Data[Slot.Offset] = State;
  if (Slot.StringIndex >= 0) Record.Strings[static_cast<std::size_t>(Slot.StringIndex)].clear();
}
inline void SetSlotNull(const TSlot& Slot, TRecordBuffer& Record) noexcept {
  SetSlotState(Slot, Record, ssNull);
}
// The value bytes of a fixed-size slot (after the null flag).
inline const std::uint8_t* SlotBytes(const TSlot& Slot, const TRecordBuffer& Record) noexcept {
  return Record.Data.data() + Slot.Offset + 1;
}
inline std::uint8_t* SlotBytes(const TSlot& Slot, TRecordBuffer& Record) noexcept {
  return Record.Data.data() + Slot.Offset + 1;
}
template <class T>
T GetSlot(const TSlot& Slot, const TRecordBuffer& Record) noexcept {
  T v;
  std::memcpy(&v, SlotBytes(Slot, Record), sizeof v);
  return v;
}
template <class T>
void PutSlot(const TSlot& Slot, TRecordBuffer& Record, const T& Value) noexcept {
  std::memcpy(SlotBytes(Slot, Record), &Value, sizeof Value);
  Record.Data[Slot.Offset] = ssValue;
}
inline void PutDeferredBcd(const TSlot& Slot, TRecordBuffer& Record,
                           const TDeferredBcd& Value) noexcept {
  static_assert(sizeof(TDeferredBcd) <= sizeof(Bde::FMTBcd), "a deferred value fits the slot");
  // Member by member: the padding is never read, and the value goes without a copy on the stack.
  std::uint8_t* const at = SlotBytes(Slot, Record);
  std::memcpy(at + offsetof(TDeferredBcd, Raw), &Value.Raw, sizeof Value.Raw);
  std::memcpy(at + offsetof(TDeferredBcd, Make), &Value.Make, sizeof Value.Make);
  std::memcpy(at + offsetof(TDeferredBcd, Form), &Value.Form, sizeof Value.Form);
  Record.Data[Slot.Offset] = ssValue | kBcdDeferred;
}
inline bool IsDeferredBcd(const TSlot& Slot, const TRecordBuffer& Record) noexcept {
  return (Record.Data[Slot.Offset] & kBcdDeferred) != 0;
}
// The deferred value's ten-thousandths; false when the slot holds no deferred value.
inline bool DeferredBcdRaw(const TSlot& Slot, const TRecordBuffer& Record,
                           std::int64_t& Raw) noexcept {
  if (!IsDeferredBcd(Slot, Record)) return false;
  std::memcpy(&Raw, SlotBytes(Slot, Record), sizeof Raw);
  return true;
}
// Makes a deferred value's record in its slot; nothing for any other slot.
void SettleBcd(const TSlot& Slot, TRecordBuffer& Record) noexcept;
// SettleBcd for every slot of Record.
void SettleRow(const TRecordLayout& Layout, TRecordBuffer& Record) noexcept;

inline std::string& SlotString(const TSlot& Slot, TRecordBuffer& Record) noexcept {
  return Record.Strings[static_cast<std::size_t>(Slot.StringIndex)];
}
inline const std::string& SlotString(const TSlot& Slot, const TRecordBuffer& Record) noexcept {
  return Record.Strings[static_cast<std::size_t>(Slot.StringIndex)];
}

// An engine's native values into a slot of any type.
void StoreInt64(const TSlot& Slot, TRecordBuffer& Record, std::int64_t Value);
void StoreDouble(const TSlot& Slot, TRecordBuffer& Record, double Value);
// Text as engines hand it out: numbers with '.', Booleans as t/f/true/false/1/0, dates and
// times in ISO 8601. A text that is no value of the slot's type raises EDatabaseError.
void StoreText(const TSlot& Slot, TRecordBuffer& Record, std::string_view Text);
void StoreBcd(const TSlot& Slot, TRecordBuffer& Record, const Bde::FMTBcd& Value);
// Text in UTF-8 from an engine that speaks it. A character column's value is put in the
// framework's code page, '?' standing for each character it lacks and each malformed sequence,
// and the slot is flagged as replaced; never an error. Other slots read the text as StoreText
// does (numbers and dates are ASCII; blobs keep their bytes).
void StoreUtf8Text(const TSlot& Slot, TRecordBuffer& Record, std::string_view Text);

// Marks a text slot as holding Text (the engine's UTF-8) with '?' for what the code page lacks.
void KeepEngineText(const TSlot& Slot, TRecordBuffer& Record, std::string_view Text);
// The engine's UTF-8 text of a character slot that still holds it with '?' for characters the
// framework's code page lacks; null otherwise.
const std::string* SlotEngineText(const TSlot& Slot, const TRecordBuffer& Record) noexcept;

// Every column of the cursor's current row into Record. A value the cursor cannot read into its
// slot marks that slot ssUnreadable; the other values are read as usual. Forward (a record that
// is read in place and never kept, copied or written back) lets the cursor defer BCD values.
void ReadRow(const TCursor& Cursor, const TRecordLayout& Layout, TRecordBuffer& Record,
             bool Forward = false);
// TCursor::NextForward for cursors of class C.
template <class C>
bool NextForwardOf(C& Cursor, const TRecordLayout& Layout, TRecordBuffer& Record) {
  if (!Cursor.Next()) return false;
  try {
    Cursor.ReadRowForward(Layout, Record);
  } catch (...) {
    Record = TRecordBuffer();
    throw;
  }
  return true;
}
// ReadRow's loop for cursors of class C: a final C has its reads called directly.
template <bool Forward, class C>
[[gnu::always_inline]] inline void ReadRowOf(const C& Cursor, const TRecordLayout& Layout,
                                             TRecordBuffer& Record) {
  Record.EngineTexts.clear();
  int c = 0;
  for (const TSlot& slot : Layout) {
    try {
      if constexpr (Forward)
        Cursor.ReadForward(c, slot, Record);
      else
        Cursor.Read(c, slot, Record);
    } catch (const EDatabaseError&) {
      SetSlotState(slot, Record, ssUnreadable);
    }
    ++c;
  }
  if (std::string* originals = Layout.Originals(Record)) {
    originals->clear();
    Cursor.ReadOriginals(*originals);
  }
}

// The slot's value for writing it back; EDatabaseError for a slot holding no readable value.
TBindValue SlotBindValue(const TSlot& Slot, const TRecordBuffer& Record);
// Same state and, for values, same value bytes.
bool SameSlotValue(const TSlot& Slot, const TRecordBuffer& A, const TRecordBuffer& B) noexcept;
// Text of a bind value in the forms StoreText reads (numbers with '.', ISO dates); bkNull is "".
std::string BindValueText(const TBindValue& Value);

// A row's values exactly as the engine handed them out, kept beside a record to find the row
// again: one entry per column, appended in column order. An integer or a double keeps its bits,
// text its bytes in the engine's own encoding with the form it is compared in, a blob its
// bytes; a value nothing can find again (beyond 4 GiB) is kept as incomparable.
void AppendOriginalNull(std::string& Row);
void AppendOriginalInteger(std::string& Row, std::int64_t Value);
void AppendOriginalFloat(std::string& Row, double Value);
void AppendOriginalText(std::string& Row, std::string_view Text, TCompareForm Form = cfCollated);
void AppendOriginalBlob(std::string& Row, std::string_view Bytes);
void AppendOriginalIncomparable(std::string& Row);
// Entry Column of Row as a bind value (bkNull, bkInteger, bkFloat, bkEngineText or bkBlob) and
// the form it is compared in; false when it is incomparable or Row has no such entry.
bool OriginalBindValue(const std::string& Row, int Column, TBindValue& Value,
                       TCompareForm* Form = nullptr);

[[noreturn]] void ColumnError(const TSlot& Slot, const std::string& Message);

}  // namespace Db::Engine
