/*
 * Walks the text line by line and hands each recognised block to the reader for its kind, then
 * passes the outcome to a sink. The main loop takes only header lines and skipped lines; the block
 * readers advance the same cursor through the body. A schema block leaves its label and width
 * behind for later data blocks. The list-returning entry point runs the same loop with a sink that
 * collects messages.
 */
#include "parser/parser.h"

#include <utility>

#include "parser/block_readers.h"
#include "parser/line_cursor.h"
#include "parser/record_reader.h"

namespace quorvil::parser {

namespace {

// Moves a block reader's outcome into the sink; the error otherwise.
template <typename Block>
Result<void, Error> deliver(Result<Block, Error>& block, BlockSink& sink) {
  if (!block) return fail(std::move(block).error());
  sink.message(std::move(block).value());
  return {};
}

// Collects the blocks as messages, the rows of a data block as records.
class MessageList final : public BlockSink {
 public:
  void message(ast::AgentMessage&& message) override { messages.push_back(std::move(message)); }
  void data_begin(const std::string* schema_label) override {
    // The previous data block was moved out by data_end, so each block has to start from a fresh
    // value.
    data = ast::DataBlock{};
    if (schema_label != nullptr) data.schema_label = *schema_label;
  }
  void data_row(std::string_view, std::span<const std::string_view> cells) override {
    ast::Record& record = data.records.emplace_back();
    record.reserve(cells.size());
    // The cells are views valid only during this call, so they are copied; an empty view becomes
    // an empty string.
    for (std::string_view cell : cells) record.emplace_back(cell);
  }
  void data_end() override { messages.emplace_back(std::move(data)); }

  Messages messages;

 private:
  ast::DataBlock data;
};

}  // namespace

// `width` only sizes the vector: the count returned is what the line really held, so the caller
// can compare the two.
std::size_t BlockSink::data_line(std::string_view line, std::size_t width) {
  std::vector<std::string_view> cells;
  cells.reserve(width);
  cut_record(line, cells);
  data_row(line, cells);
  return cells.size();
}

Result<void, Error> Parser::parse_into(std::string_view text, BlockSink& sink) {
  LineCursor lines(text);
  std::vector<std::string_view> cells;
  while (auto peeked = lines.peek()) {
    std::string_view line = *peeked;
    // Taken before dispatch, so that a block reader starts on the line after the header. `line`
    // stays usable because it views the text, not the cursor.
    lines.next();
    // Every header begins with "["; anything else outside a block is skipped.
    if (line.empty() || line.front() != '[') continue;

    // Stays a success for a schema block and for a bracketed line that matches no branch, such as
    // "[OTHER]", which is thereby skipped.
    Result<void, Error> read;
    if (line.starts_with("[SCHEMA:")) {
      auto block = read_schema_block(line, lines);
      if (!block) return fail(std::move(block).error());
      // These stay in force until the next schema block, so several data blocks can follow one
      // schema. They are set only once the block was read without error.
      current_label_ = block.value().label;
      current_width_ = block.value().field_count;
      sink.schema(block.value());
    } else if (line == "[DATA]") {
      read = read_data_block(lines, current_label_ ? &*current_label_ : nullptr, current_width_, sink, cells);
    } else if (line == "[FUNCTIONS]") {
      auto block = read_functions_block(lines);
      read = deliver(block, sink);
    } else if (line == "[CALL]") {
      auto block = read_call_block(lines);
      read = deliver(block, sink);
    } else if (line == "[RESULT]") {
      auto block = read_result_block(lines);
      read = deliver(block, sink);
    }
    if (!read) return read;
  }
  return {};
}

Result<Messages, Error> Parser::parse_internal(std::string_view text) {
  MessageList list;
  // On failure the messages collected so far are dropped with the list.
  if (auto read = parse_into(text, list); !read) return fail(std::move(read).error());
  return std::move(list.messages);
}

Result<Messages, Error> parse(std::string_view text) { return Parser{}.parse_internal(text); }

Result<void, Error> parse_into(std::string_view text, BlockSink& sink) {
  return Parser{}.parse_into(text, sink);
}

}  // namespace quorvil::parser
