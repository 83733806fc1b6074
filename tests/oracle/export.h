#pragma once
// The tree-based export as it stood before the document was written through
// sinks, kept as the oracle of the differential tests: it builds the whole
// document as a value tree, charging the work budget in build order (fields
// in key order, then child arrays, result rows last).

#include <cstdint>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json_tree/value.h"

namespace quorvil::json::oracle {

// What the work budget saw: a document whose spent work stayed below the
// budget had no reference or child cut short by it.
struct WorkReport {
  std::uint64_t spent = 0;
  std::uint64_t budget = 0;
  bool within_budget() const { return spent < budget; }
};

// Never fails; the top is always an object, with every object sorted by key.
Value to_json(const std::vector<ast::AgentMessage>& messages, WorkReport* work = nullptr);

// One cell string to the JSON value it reads as, or the text itself as a string.
Value parse_value_string(std::string_view text);

}  // namespace quorvil::json::oracle
