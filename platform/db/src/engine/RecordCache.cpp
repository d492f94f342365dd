// The window is two parts, each a run of up to half the records: the part being read and the one
// read before it, so that moving to and fro across the edge between them reads nothing again.
#include "RecordCache.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "Values.h"

namespace Db::Engine {

namespace {

// Keys this close share one range read: the rows between them that are not the list's (added by
// others) are read and passed over, a few at most, instead of a read of their own for each key.
constexpr std::uint64_t kRangeGap = 16;

}  // namespace

void TRecordCache::Window(std::function<std::unique_ptr<TCursor>()> Refetch,
                          const TRecordLayout& Layout, std::size_t Records) {
  if (!Empty() || !Refetch || Layout.GetCount() == 0) return;
  const TFieldType key = Layout[0].DataType;
  if (key != ftLargeint && key != ftInteger && key != ftSmallint) return;
  FPrepare = std::move(Refetch);
  FWindowed = true;
  FLayout = &Layout;
  FPartSize = std::max<std::size_t>(Records / 2, 1);
}

void TRecordCache::Clear() noexcept {
  FAll.Clear();
  FRefetch.reset();
  FPrepare = nullptr;
  FWindowed = false;
  FLayout = nullptr;
  FKeys = std::deque<std::int64_t>();
  for (TPart& part : FParts) part = TPart();
  FClock = 0;
  FHighestKey = std::numeric_limits<std::int64_t>::min();
  FScratch = TRecordBuffer();
}

std::int64_t TRecordCache::KeyOf(const TRecordBuffer& Record) const {
  const TSlot& slot = (*FLayout)[0];
  if (GetSlotState(slot, Record) != ssValue)
    DatabaseError("A record without its row's key cannot be kept");
  switch (slot.DataType) {
    case ftSmallint:
      return GetSlot<std::int16_t>(slot, Record);
    case ftInteger:
      return GetSlot<std::int32_t>(slot, Record);
    default:
      return GetSlot<std::int64_t>(slot, Record);
  }
}

TRecordCache::TPart* TRecordCache::PartOf(std::size_t Index) noexcept {
  for (TPart& part : FParts)
    if (part.Holds(Index)) return &part;
  return nullptr;
}

TRecordCache::TPart& TRecordCache::Victim() noexcept {
  TPart& a = FParts[0];
  TPart& b = FParts[1];
  if (a.Records.Empty()) return a;
  if (b.Records.Empty()) return b;
  return a.Used <= b.Used ? a : b;
}

void TRecordCache::AppendToWindow(const TRecordBuffer& Record) {
  const std::size_t index = FKeys.size();
  const std::int64_t key = KeyOf(Record);
  FKeys.push_back(key);
  FHighestKey = std::max(FHighestKey, key);
  try {
    for (TPart& part : FParts)
      if (!part.Records.Empty() && part.End() == index && part.Records.Size() < FPartSize) {
        part.Records.Append(Record);
        part.Used = ++FClock;
        return;
      }
    StartPart(index, Record);
  } catch (...) {
    FKeys.pop_back();
    throw;
  }
}

void TRecordCache::StartPart(std::size_t Start, const TRecordBuffer& Record) {
  TPart& part = Victim();
  part.Records.Clear();
  part.Start = Start;
  part.Records.Append(Record);
  part.Used = ++FClock;
}

void TRecordCache::DropOthers(std::int64_t Key, std::size_t& Index) {
  // A key above every one the list has held is new (SQLite gives the highest rowid plus one).
  if (Key > FHighestKey) {
    FHighestKey = Key;
    return;
  }
  for (std::size_t i = 0; i < FKeys.size(); ++i) {
    if (i == Index || FKeys[i] != Key) continue;
    Erase(i);
    if (i < Index) --Index;
    return;  // the list holds a key once
  }
}

std::size_t TRecordCache::Insert(std::size_t Index, const TRecordBuffer& Record) {
  if (!FWindowed) {
    FAll.Insert(Index, Record);
    return Index;
  }
  const std::int64_t key = KeyOf(Record);
  std::size_t at = Index;
  DropOthers(key, at);
  at = std::min(at, FKeys.size());
  FKeys.insert(FKeys.begin() + static_cast<std::ptrdiff_t>(at), key);
  bool kept = false;
  for (TPart& part : FParts) {
    if (part.Records.Empty()) continue;
    if (!kept && at >= part.Start && at <= part.End()) {
      part.Records.Insert(at - part.Start, Record);
      part.Used = ++FClock;
      kept = true;
    } else if (part.Start >= at) {
      ++part.Start;
    }
  }
  if (!kept) StartPart(at, Record);
  return at;
}

std::size_t TRecordCache::Replace(std::size_t Index, const TRecordBuffer& Record) {
  if (!FWindowed) {
    FAll.Replace(Index, Record);
    return Index;
  }
  // A write may give the row another key (an SQLite table's INTEGER PRIMARY KEY is its rowid).
  const std::int64_t key = KeyOf(Record);
  std::size_t at = Index;
  if (FKeys[at] != key) {
    DropOthers(key, at);
    FKeys[at] = key;
  }
  if (TPart* part = PartOf(at)) part->Records.Replace(at - part->Start, Record);
  return at;
}

void TRecordCache::Erase(std::size_t Index) {
  if (!FWindowed) return FAll.Erase(Index);
  FKeys.erase(FKeys.begin() + static_cast<std::ptrdiff_t>(Index));
  for (TPart& part : FParts) {
    if (part.Holds(Index))
      part.Records.Erase(Index - part.Start);
    else if (!part.Records.Empty() && part.Start > Index)
      --part.Start;
  }
}

std::size_t TRecordCache::Load(std::size_t Index, bool Backward, TRecordBuffer& Record,
                               std::size_t& Anchor) {
  if (!FWindowed) {
    Load(Index, Record);
    return Index;
  }
  for (;;) {
    if (Index >= FKeys.size()) return npos;
    if (TPart* part = PartOf(Index)) {
      part->Records.Load(Index - part->Start, Record);
      part->Used = ++FClock;
      return Index;
    }
    // The part not read last takes the range, which stops at the other one.
    TPart& part = Victim();
    const TPart& other = &part == &FParts[0] ? FParts[1] : FParts[0];
    std::size_t from, to;
    if (Backward) {
      to = Index + 1;
      from = to > FPartSize ? to - FPartSize : 0;
      if (!other.Records.Empty() && other.End() <= Index) from = std::max(from, other.End());
    } else {
      from = Index;
      to = std::min(Index + FPartSize, FKeys.size());
      if (!other.Records.Empty() && other.Start > Index) to = std::min(to, other.Start);
    }
    const std::size_t left = Reread(part, from, to, Anchor);
    if (Backward) {
      if (left > 0)
        Index = from + left - 1;
      else if (from == 0)
        return npos;
      else
        Index = from - 1;
    }
    // Forward, the records left start at Index, or the one after the range now has it.
  }
}

void TRecordCache::CheckColumns() const {
  // SQLite prepares the statement again for a changed table, and its "*" follows the change.
  bool same = FRefetch->ColumnCount() == FLayout->GetCount();
  for (int c = 0; same && c < FLayout->GetCount(); ++c)
    same = FRefetch->Describe(c).Name == (*FLayout)[c].Name;
  if (!same)
    DatabaseError(
        "The table's columns changed since the dataset was opened; close and open it again");
}

std::size_t TRecordCache::Reread(TPart& Part, std::size_t From, std::size_t To,
                                 std::size_t& Anchor) {
  const std::size_t count = To - From;
  // The range's keys in key order, each with its place in the range.
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  order.reserve(count);
  for (std::size_t i = 0; i < count; ++i) order.emplace_back(FKeys[From + i], i);
  std::sort(order.begin(), order.end());
  TRecordStore read;
  read.Resize(count);
  std::vector<bool> found(count, false);
  if (!FRefetch) FRefetch = FPrepare();
  TBindValue first, last;
  first.Kind = last.Kind = TBindValue::bkInteger;
  for (std::size_t run = 0; run < count;) {
    std::size_t end = run + 1;
    while (end < count && static_cast<std::uint64_t>(order[end].first) -
                                  static_cast<std::uint64_t>(order[end - 1].first) <=
                              kRangeGap)
      ++end;
    first.Int = order[run].first;
    last.Int = order[end - 1].first;
    FRefetch->Bind(0, first);
    FRefetch->Bind(1, last);
    std::size_t next = run;
    bool row = FRefetch->Execute();
    if (run == 0) CheckColumns();
    for (; row; row = FRefetch->Next()) {
      if (!FLayout->Fits(FScratch)) FLayout->Init(FScratch);
      ReadRow(*FRefetch, *FLayout, FScratch);
      const std::int64_t key = KeyOf(FScratch);
      while (next < end && order[next].first < key) ++next;
      if (next < end && order[next].first == key) {
        read.Replace(order[next].second, FScratch);
        found[order[next].second] = true;
        ++next;
      }
    }
    run = end;
  }
  // The records the database no longer has leave the list; the rest keep their order.
  std::size_t left = 0, dropped = 0, droppedBefore = 0;
  bool anchorDropped = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (found[i]) {
      FKeys[From + left++] = FKeys[From + i];
      continue;
    }
    ++dropped;
    if (Anchor != npos && From + i < Anchor) ++droppedBefore;
    if (From + i == Anchor) anchorDropped = true;
  }
  if (dropped) {
    for (std::size_t i = count; i-- > 0;)
      if (!found[i]) read.Erase(i);
    FKeys.erase(FKeys.begin() + static_cast<std::ptrdiff_t>(From + left),
                FKeys.begin() + static_cast<std::ptrdiff_t>(To));
    for (TPart& other : FParts)
      if (&other != &Part && !other.Records.Empty() && other.Start >= To) other.Start -= dropped;
    if (Anchor != npos) Anchor = anchorDropped ? npos : Anchor - droppedBefore;
  }
  Part.Records = std::move(read);
  Part.Start = From;
  Part.Used = ++FClock;
  return left;
}

}  // namespace Db::Engine
