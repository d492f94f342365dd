// The records of a bidirectional dataset: every row fetched, or, where the engine can read rows
// again by an integer key, the keys of all of them beside a bounded window of whole records, the
// others read again from the database when the dataset moves onto them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>

#include "Engine.h"
#include "RecordStore.h"

namespace Db::Engine {

class TRecordCache {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // From now on holds at most about Records whole records (at least two). Refetch prepares, when
  // a record is first read again, the statement that reads rows again: its two parameters are the
  // first and the last key of a range, and it returns the rows in that range in the order of their
  // keys, each row's key in Layout's slot 0, an integer one (else the cache keeps every record, as
  // before). Only while empty; Layout must outlive the cache's use of it.
  void Window(std::function<std::unique_ptr<TCursor>()> Refetch, const TRecordLayout& Layout,
              std::size_t Records);
  bool Windowed() const noexcept { return FWindowed; }
  // Whether the record at Index is in memory (every one without a window).
  bool Holds(std::size_t Index) noexcept { return !FWindowed || PartOf(Index); }

  std::size_t Size() const noexcept { return FWindowed ? FKeys.size() : FAll.Size(); }
  bool Empty() const noexcept { return Size() == 0; }
  // Frees every record and key and ends the window.
  void Clear() noexcept;
  void Append(const TRecordBuffer& Record) {
    if (FWindowed)
      AppendToWindow(Record);
    else
      FAll.Append(Record);
  }
  // Insert and Replace return where the record is then: a windowed record's key found on
  // another entry (a row gone since it was read, whose key the database gave again) drops that
  // entry first.
  std::size_t Insert(std::size_t Index, const TRecordBuffer& Record);
  std::size_t Replace(std::size_t Index, const TRecordBuffer& Record);
  void Erase(std::size_t Index);
  // Record becomes the record at Index and the index is returned. A windowed record outside the
  // window is read again with the records around it; those the database no longer has leave the
  // list, and Record then becomes the nearest one after Index (Backward: before it) that is
  // still there, or npos is returned when none is left that way. Anchor, an index the caller
  // keeps (or npos), follows its record as records before it leave (npos when it left).
  std::size_t Load(std::size_t Index, bool Backward, TRecordBuffer& Record, std::size_t& Anchor);
  // Without a window: Record becomes the record at Index.
  void Load(std::size_t Index, TRecordBuffer& Record) const { FAll.Load(Index, Record); }

 private:
  // A run of consecutive records of the list.
  struct TPart {
    std::size_t Start = 0;
    TRecordStore Records;
    std::uint64_t Used = 0;  // when it was last read or written, by FClock
    std::size_t End() const noexcept { return Start + Records.Size(); }
    bool Holds(std::size_t Index) const noexcept {
      return Index >= Start && Index - Start < Records.Size();
    }
  };

  void AppendToWindow(const TRecordBuffer& Record);
  std::int64_t KeyOf(const TRecordBuffer& Record) const;
  TPart* PartOf(std::size_t Index) noexcept;
  // The part to reuse: an empty one, else the one used least recently.
  TPart& Victim() noexcept;
  // The victim becomes a run of the one record at Start.
  void StartPart(std::size_t Start, const TRecordBuffer& Record);
  // Drops the entries other than Index that hold Key; Index follows its entry.
  void DropOthers(std::int64_t Key, std::size_t& Index);
  // EDatabaseError when the statement reading rows again no longer has the layout's columns.
  void CheckColumns() const;
  // Reads the records From..To (exclusive) again into Part and drops those the database no
  // longer has; returns how many are left.
  std::size_t Reread(TPart& Part, std::size_t From, std::size_t To, std::size_t& Anchor);

  TRecordStore FAll;  // every record, when there is no window
  bool FWindowed = false;
  std::function<std::unique_ptr<TCursor>()> FPrepare;
  std::unique_ptr<TCursor> FRefetch;  // once prepared
  const TRecordLayout* FLayout = nullptr;
  std::size_t FPartSize = 0;
  std::deque<std::int64_t> FKeys;  // of every record, in the list's order
  std::int64_t FHighestKey = std::numeric_limits<std::int64_t>::min();  // ever in FKeys
  TPart FParts[2];
  std::uint64_t FClock = 0;
  TRecordBuffer FScratch;
};

}  // namespace Db::Engine
