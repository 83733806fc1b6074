#pragma once
// Numbers the distinct cell texts it is given, 0, 1, 2, ... in order of
// first insertion, and finds a text's number again. Open addressing with
// linear probing over slots of eight bytes (hash and number); the texts sit
// in one vector by number. The slots double when half full, so the table
// stays small when many records share a few texts (child records keyed by
// their parent). The export builds one per looked-up table and drops it with
// the call. The cells come from the input, so the hash is keyed by the
// process's secret: no chosen set of cells can share one probe sequence.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/keyed_hash.h"

namespace quorvil::json::exporting {

class CellTable {
 public:
  static constexpr std::uint32_t kAbsent = static_cast<std::uint32_t>(-1);

  CellTable() : slots_(16), mask_(15) {}
  // The number of `cell`, which is the next number when it is new.
  std::uint32_t insert(std::string_view cell) {
    const std::uint32_t hash = hash_of(cell);
    Slot& slot = slots_[probe(cell, hash)];
    if (slot.number != kAbsent) return slot.number;
    slot = Slot{hash, static_cast<std::uint32_t>(cells_.size())};
    cells_.push_back(cell);
    if (2 * cells_.size() > slots_.size()) grow();
    return static_cast<std::uint32_t>(cells_.size() - 1);
  }

  std::uint32_t find(std::string_view cell) const {
    return slots_[probe(cell, hash_of(cell))].number;
  }

  std::size_t size() const { return cells_.size(); }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = kAbsent;
  };

  std::uint32_t hash_of(std::string_view cell) const {
    const std::uint64_t hash = hashing::siphash13(key_, cell);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }

  // The slot holding `cell`, or the empty slot where it would go.
  std::size_t probe(std::string_view cell, std::uint32_t hash) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.number == kAbsent || (slot.hash == hash && cells_[slot.number] == cell)) return i;
    }
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.number == kAbsent) continue;
      std::size_t i = slot.hash & mask_;
      while (slots_[i].number != kAbsent) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::string_view> cells_;  // by number
  std::size_t mask_;
  hashing::Key key_ = hashing::process_key();
};

}  // namespace quorvil::json::exporting
