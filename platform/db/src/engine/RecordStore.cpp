// Records packed as: the value bytes' length and bytes, the texts' count and each text's length
// and bytes, then the engine texts' count and each one's index, length and bytes; every length
// and count as a base-128 variable-length number.
#include "RecordStore.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace Db::Engine {

namespace {

// A mebibyte is the least size of a block, so many small records share one allocation.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// The bytes PutVar takes for Value, seven bits to a byte: 127 takes one, 128 takes two. Pack
// reserves room by this count, so the two functions have to agree.
std::size_t VarSize(std::size_t Value) noexcept {
  std::size_t n = 1;
  for (; Value >= 0x80; Value >>= 7) ++n;
  return n;
}

std::uint8_t* PutVar(std::uint8_t* To, std::size_t Value) noexcept {
  // The low seven bits go first, and a set top bit says that more follow: 300 is written as 0xAC
  // 0x02.
  for (; Value >= 0x80; Value >>= 7) *To++ = static_cast<std::uint8_t>(Value | 0x80);
  *To++ = static_cast<std::uint8_t>(Value);
  return To;
}

// Leaves From just past the number. The number's own last byte is what ends the loop, so From must
// stand where PutVar wrote one.
std::size_t GetVar(const std::uint8_t*& From) noexcept {
  std::size_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = *From++;
    value |= static_cast<std::size_t>(b & 0x7f) << shift;
    if (b < 0x80) return value;
  }
}

std::uint8_t* PutBytes(std::uint8_t* To, const void* Bytes, std::size_t Size) noexcept {
  To = PutVar(To, Size);
  // An empty vector's data() may be null, which memcpy does not allow even for no bytes.
  if (Size) std::memcpy(To, Bytes, Size);
  return To + Size;
}

void GetText(const std::uint8_t*& From, std::string& Text) {
  const std::size_t size = GetVar(From);
  Text.assign(reinterpret_cast<const char*>(From), size);
  From += size;
}

}  // namespace

void TRecordStore::Clear() noexcept {
  // New containers are assigned because clear() on a vector would keep its capacity.
  FIndex = std::deque<TPlace>();
  FBlocks = std::vector<std::unique_ptr<std::uint8_t[]>>();
  FBlockSize = FUsed = 0;
}

// Measures the record, finds room, then writes. A change of layout has to be made in the sum, in
// the writes and in Load together.
TRecordStore::TPlace TRecordStore::Pack(const TRecordBuffer& Record) {
  std::size_t size = VarSize(Record.Data.size()) + Record.Data.size() +
                     VarSize(Record.Strings.size()) + VarSize(Record.EngineTexts.size());
  for (const std::string& s : Record.Strings) size += VarSize(s.size()) + s.size();
  // The cast keeps a negative index to five bytes; widened straight to std::size_t it would take
  // ten. Load casts it back.
  for (const auto& [index, text] : Record.EngineTexts)
    size += VarSize(static_cast<std::uint32_t>(index)) + VarSize(text.size()) + text.size();
  // The free end of the last block is given up when the record does not fit, since new records go
  // to the last block alone.
  if (FBlocks.empty() || FBlockSize - FUsed < size) {
    // A record larger than a block gets a block of its own size.
    const std::size_t blockSize = size > kBlockSize ? size : kBlockSize;
    // TPlace holds the block's number in 32 bits.
    if (FBlocks.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    FBlocks.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[blockSize]));
    FBlockSize = blockSize;
    FUsed = 0;
  }
  const TPlace place{static_cast<std::uint32_t>(FBlocks.size() - 1),
                     static_cast<std::uint32_t>(FUsed)};
  std::uint8_t* to = FBlocks.back().get() + FUsed;
  to = PutBytes(to, Record.Data.data(), Record.Data.size());
  to = PutVar(to, Record.Strings.size());
  for (const std::string& s : Record.Strings) to = PutBytes(to, s.data(), s.size());
  to = PutVar(to, Record.EngineTexts.size());
  for (const auto& [index, text] : Record.EngineTexts) {
    to = PutVar(to, static_cast<std::uint32_t>(index));
    to = PutBytes(to, text.data(), text.size());
  }
  FUsed += size;  // a block of one record holds it at offset 0, whatever its size
  return place;
}

void TRecordStore::Append(const TRecordBuffer& Record) {
  FIndex.push_back(Pack(Record));
}

void TRecordStore::Insert(std::size_t Index, const TRecordBuffer& Record) {
  // Only the eight-byte places shift; the packed bytes stay where they are.
  FIndex.insert(FIndex.begin() + static_cast<std::ptrdiff_t>(Index), Pack(Record));
}

void TRecordStore::Replace(std::size_t Index, const TRecordBuffer& Record) {
  // The record is packed anew because the old one's room may be too small for it.
  FIndex[Index] = Pack(Record);
}

void TRecordStore::Erase(std::size_t Index) {
  // The erased record's bytes stay in their block until Clear.
  FIndex.erase(FIndex.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TRecordStore::Resize(std::size_t Count) {
  // The filler place points at the start of block 0, which may hold another row's record or not
  // exist yet.
  FIndex.resize(Count, TPlace{0, 0});
}

void TRecordStore::Load(std::size_t Index, TRecordBuffer& Record) const {
  const TPlace place = FIndex[Index];
  const std::uint8_t* from = FBlocks[place.Block].get() + place.Offset;
  const std::size_t dataSize = GetVar(from);
  Record.Data.assign(from, from + dataSize);
  from += dataSize;
  Record.Strings.resize(GetVar(from));
  for (std::string& s : Record.Strings) GetText(from, s);
  Record.EngineTexts.resize(GetVar(from));
  for (auto& [index, text] : Record.EngineTexts) {
    index = static_cast<std::int32_t>(GetVar(from));
    GetText(from, text);
  }
}

}  // namespace Db::Engine
