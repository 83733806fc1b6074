#pragma once
// Reads a text in the notation into messages, one per block, in text order.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "parser/parse_errors.h"

namespace quorvil::parser {

using Messages = std::vector<ast::AgentMessage>;

// Parses the whole text from a fresh state: all messages or one error, never
// a partial list.
Result<Messages, Error> parse(std::string_view text);

// Receives the blocks of a parse in text order. Data blocks arrive row by
// row as views into the text (a cell "_" as the empty view), with the row's
// trimmed line that cut_record (record_reader.h) cuts into those cells, so
// that a caller that only writes the rows out copies no cell. The cells are
// valid only during the call; the line, as long as the text. After an error the sink has seen an unknown part of the text and its
// work is to be dropped.
class BlockSink {
 public:
  // Every block but data blocks.
  virtual void message(ast::AgentMessage&& message) = 0;
  // A data block; `schema_label` is null for a block without a schema.
  virtual void data_begin(const std::string* schema_label) = 0;
  virtual void data_row(std::string_view line, std::span<const std::string_view> cells) = 0;
  virtual void data_end() = 0;

 protected:
  ~BlockSink() = default;
};

// Parses the whole text into `sink`; the error, if any, is the one `parse`
// gives for the same text.
Result<void, Error> parse_into(std::string_view text, BlockSink& sink);


// One parse. Its only state is the most recent schema block, which data
// blocks belong to; `parse` makes a new Parser for every text.
class Parser {
 public:
  Result<Messages, Error> parse_internal(std::string_view text);
  Result<void, Error> parse_into(std::string_view text, BlockSink& sink);

 private:
  std::optional<ast::SchemaBlock> current_schema_;
};

}  // namespace quorvil::parser
