#pragma once
// Record groups of a data document: an array of objects found under the root
// (or one level down) becomes the records of one label, linked to a parent
// record made of the root's scalar members.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/growing.h"
#include "json/import_registry.h"
#include "json_codec/tape.h"

namespace quorvil::json {

// The root's scalar members, which every group's parent record copies,
// gathered once per document with their cell texts.
class RootScalars {
 public:
  // `keys`: the root's key nodes in key order.
  RootScalars(const Tape& tape, const std::uint32_t* keys, std::size_t count);

  std::size_t size() const { return keys_.size(); }
  std::string_view key(std::size_t i) const { return tape_.text(keys_[i]); }
  std::uint32_t value(std::size_t i) const { return keys_[i] + 1; }
  std::string_view cell(std::size_t i) const { return text_.view(ends_[i] - lengths_[i], lengths_[i]); }
  // What all of them take as row text.
  std::size_t cost() const { return cost_; }
  const Tape& tape() const { return tape_; }
  // The room it takes.
  std::size_t held_bytes() const {
    return keys_.capacity() * sizeof(std::uint32_t) + (ends_.capacity() + lengths_.capacity()) * sizeof(std::size_t) +
           text_.capacity();
  }

 private:
  const Tape& tape_;
  std::vector<std::uint32_t> keys_;  // in key order
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> lengths_;
  GrowingText text_;
  std::size_t cost_ = 0;
};

// `array` is an array of objects (its first element is an object) in
// `tape`; `group_key` is the root member it was found in.
void import_record_group(ImportRegistry& registry, std::string_view label, const Tape& tape, std::uint32_t array,
                         std::string_view group_key, const RootScalars& scalars);

}  // namespace quorvil::json
