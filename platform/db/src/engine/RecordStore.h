// The fetched records of a dataset, each packed into one run of bytes in large shared blocks:
// a row costs its value bytes, its texts and a few bytes of lengths, with no allocation of its
// own. A record is read back into a TRecordBuffer to be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Engine.h"

namespace Db::Engine {

class TRecordStore {
 public:
  std::size_t Size() const noexcept { return FIndex.size(); }
  bool Empty() const noexcept { return FIndex.empty(); }
  // Frees every block.
  void Clear() noexcept;
  void Append(const TRecordBuffer& Record);
  // Before the record at Index (Size() appends).
  void Insert(std::size_t Index, const TRecordBuffer& Record);
  // The record at Index becomes Record; the bytes of the old one stay unused until Clear.
  void Replace(std::size_t Index, const TRecordBuffer& Record);
  void Erase(std::size_t Index);
  // Count records: those past the old size are places to Replace before they are loaded.
  void Resize(std::size_t Count);
  // Record becomes the one at Index, reusing its storage.
  void Load(std::size_t Index, TRecordBuffer& Record) const;

 private:
  struct TPlace {
    std::uint32_t Block;
    std::uint32_t Offset;
  };
  TPlace Pack(const TRecordBuffer& Record);

  std::deque<TPlace> FIndex;  // no copy of the whole index as it grows
  std::vector<std::unique_ptr<std::uint8_t[]>> FBlocks;
  std::size_t FBlockSize = 0;  // of the last block
  std::size_t FUsed = 0;       // bytes taken in the last block
};

}  // namespace Db::Engine
