#pragma once
// Finds the number stored under a text: open addressing with linear probing
// over slots of eight bytes (32 bits of the hash and the number), and nothing
// else. The table keeps no copy or view of its texts: the caller stores each
// number's text where it is anyway (a label's name, a record's cell) and
// hands the table a way to read it back (`text_of(number)`), which is asked
// only when 32 bits of the hash agree. The slots are at most two thirds
// full; a table told how many texts it will hold is made at that size once,
// and one that is not grows by doubling, so it stays small when many records
// share a few texts (child records keyed by their parent). The export builds
// one per looked-up table and drops it with the call. The texts come from
// the input, so the hash is keyed by the process's secret: no chosen set of
// texts can share one probe sequence.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/keyed_hash.h"

namespace quorvil::json::exporting {

class CellTable {
 public:
  static constexpr std::uint32_t kAbsent = static_cast<std::uint32_t>(-1);

  // Room for `expected` texts without growing.
  explicit CellTable(std::size_t expected = 0) : slots_(slots_for(expected)) {}

  // The number stored under `text`; when there is none, `number` is stored
  // under it and returned.
  template <typename TextOf>
  std::uint32_t insert(std::string_view text, std::uint32_t number, TextOf&& text_of) {
    const std::uint32_t hash = hash_of(text);
    Slot& slot = slots_[probe(text, hash, text_of)];
    if (slot.number != kAbsent) return slot.number;
    slot = Slot{hash, number};
    if (3 * ++size_ > 2 * slots_.size()) grow();
    return number;
  }

  // The number stored under `text`, or kAbsent.
  template <typename TextOf>
  std::uint32_t find(std::string_view text, TextOf&& text_of) const {
    return slots_[probe(text, hash_of(text), text_of)].number;
  }

  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = kAbsent;
  };

  static std::size_t slots_for(std::size_t texts) {
    const std::size_t slots = texts + texts / 2 + 1;
    return slots < 16 ? 16 : slots;
  }

  std::uint32_t hash_of(std::string_view text) const {
    const std::uint64_t hash = hashing::siphash13(key_, text);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }

  // The first slot of a hash: its place in [0, slots) by a multiplication,
  // so that the table can have any size.
  std::size_t home(std::uint32_t hash) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * slots_.size()) >> 32);
  }

  // The slot holding `text`, or the empty slot where it would go.
  template <typename TextOf>
  std::size_t probe(std::string_view text, std::uint32_t hash, TextOf& text_of) const {
    const std::size_t count = slots_.size();
    for (std::size_t i = home(hash);; i = i + 1 == count ? 0 : i + 1) {
      const Slot& slot = slots_[i];
      if (slot.number == kAbsent || (slot.hash == hash && text_of(slot.number) == text)) return i;
    }
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    const std::size_t count = slots_.size();
    for (const Slot& slot : old) {
      if (slot.number == kAbsent) continue;
      std::size_t i = home(slot.hash);
      while (slots_[i].number != kAbsent) i = i + 1 == count ? 0 : i + 1;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  hashing::Key key_ = hashing::process_key();
};

}  // namespace quorvil::json::exporting
