#pragma once
// The message model: plain values that own their strings and lists. Every part
// of the library passes these around; callers only ever see their structured form.
// A message read only to be written once (serialize) keeps its record cells
// as views of its input instead (InputMessage), which is most of its text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvil::ast {

enum class TypeKind : std::uint8_t { Int, Str, Float, Any, Reference };

// The value type of a field or parameter. `label` and `field` are used only by
// Reference; they stay empty for the other kinds.
struct DslType {
  TypeKind kind = TypeKind::Str;
  std::string label;
  std::string field;

  static DslType of(TypeKind k) { return DslType{k, {}, {}}; }
  static DslType reference(std::string label, std::string field) {
    return DslType{TypeKind::Reference, std::move(label), std::move(field)};
  }
  bool operator==(const DslType&) const = default;
};

struct SchemaField {
  std::string name;
  DslType field_type;
  bool operator==(const SchemaField&) const = default;
};

struct SchemaBlock {
  std::int32_t id = 0;
  std::string label;
  std::vector<SchemaField> fields;
  bool operator==(const SchemaBlock&) const = default;
};

// One row: untyped cell strings, cell i belonging to field i of its schema.
using Record = std::vector<std::string>;

// Rows of cells, each cell a view of text that outlives the rows (the input
// of the one call that reads and writes them). All rows share one array of
// cells, so a row costs no allocation of its own.
//
// The arrays of a table that goes away are kept for the next one made on the
// same thread (up to kKeptCells cells): a call that reads a large message
// then reuses memory already in place, instead of taking fresh pages (which
// the allocator maps and returns whole, a page fault each) every time.
class CellRows {
 public:
  using Row = std::span<const std::string_view>;

  static constexpr std::size_t kKeptCells = std::size_t{1} << 18;

  CellRows() { spare().lend(cells_, ends_); }
  CellRows(const CellRows&) = default;
  CellRows(CellRows&&) noexcept = default;
  CellRows& operator=(const CellRows&) = default;
  CellRows& operator=(CellRows&&) noexcept = default;
  ~CellRows() { spare().keep(cells_, ends_); }

  std::size_t size() const { return ends_.size(); }
  Row operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return Row(cells_.data() + begin, ends_[i] - begin);
  }

  void clear() {
    cells_.clear();
    ends_.clear();
  }
  void reserve(std::size_t rows) { ends_.reserve(rows); }
  // Adds a cell to the row being read; end_row() closes it.
  void add(std::string_view cell) { cells_.push_back(cell); }
  void end_row() { ends_.push_back(cells_.size()); }

  bool operator==(const CellRows&) const = default;

 private:
  struct Spare {
    std::vector<std::string_view> cells;
    std::vector<std::size_t> ends;
    void lend(std::vector<std::string_view>& to_cells, std::vector<std::size_t>& to_ends) noexcept {
      to_cells.swap(cells);
      to_ends.swap(ends);
    }
    void keep(std::vector<std::string_view>& from_cells, std::vector<std::size_t>& from_ends) noexcept {
      if (cells.capacity() != 0 || from_cells.capacity() > kKeptCells || from_ends.capacity() > kKeptCells) return;
      from_cells.clear();
      from_ends.clear();
      cells.swap(from_cells);
      ends.swap(from_ends);
    }
  };
  static Spare& spare() noexcept {
    thread_local Spare kept;
    return kept;
  }

  std::vector<std::string_view> cells_;
  std::vector<std::size_t> ends_;  // one past the last cell of each row
};

// The blocks that hold records are written once for each way of holding
// them: std::vector<Record> (owned) or CellRows (views).
template <class Rows>
struct BasicDataBlock {
  std::optional<std::string> schema_label;
  Rows records;
  bool operator==(const BasicDataBlock&) const = default;
};
using DataBlock = BasicDataBlock<std::vector<Record>>;

struct FunctionParam {
  std::string name;
  DslType param_type;
  bool required = false;
  bool operator==(const FunctionParam&) const = default;
};

struct FunctionDef {
  std::string name;
  std::string description;
  std::vector<FunctionParam> inputs;
  std::vector<FunctionParam> outputs;
  bool operator==(const FunctionDef&) const = default;
};

struct FunctionsBlock {
  std::vector<FunctionDef> functions;
  bool operator==(const FunctionsBlock&) const = default;
};

using Argument = std::pair<std::string, std::string>;

struct CallBlock {
  std::string function_name;
  std::vector<Argument> arguments;
  bool operator==(const CallBlock&) const = default;
};

enum class ResultStatus : std::uint8_t { Success, Error };

// A status an application gives as text: "ERROR" in any ASCII letter case
// marks a failure, any other text a success.
constexpr ResultStatus status_from_text(std::string_view text) {
  constexpr std::string_view kError = "ERROR";
  if (text.size() != kError.size()) return ResultStatus::Success;
  for (std::size_t i = 0; i < kError.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kError[i]) return ResultStatus::Success;
  }
  return ResultStatus::Error;
}

template <class Rows>
struct BasicResultBlock {
  std::vector<FunctionParam> output_schema;
  Rows records;
  ResultStatus status = ResultStatus::Success;
  std::optional<std::string> error_message;
  bool operator==(const BasicResultBlock&) const = default;
};
using ResultBlock = BasicResultBlock<std::vector<Record>>;

// Alternative order is the variant order of the structured form:
// Schema, Data, Functions, Call, Result.
template <class Rows>
using BasicAgentMessage = std::variant<SchemaBlock, BasicDataBlock<Rows>, FunctionsBlock, CallBlock,
                                       BasicResultBlock<Rows>>;
using AgentMessage = BasicAgentMessage<std::vector<Record>>;
// A message whose cells are views of the input it was read from: valid
// while that input is.
using InputMessage = BasicAgentMessage<CellRows>;

enum class MessageKind : std::uint8_t { Schema, Data, Functions, Call, Result };

inline MessageKind kind_of(const AgentMessage& m) { return static_cast<MessageKind>(m.index()); }

}  // namespace quorvil::ast
