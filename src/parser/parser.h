#pragma once
// Reads a text in the notation into messages, one per block, in text order.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "parser/cut.h"
#include "parser/parse_errors.h"
#include "parser/type_reader.h"

namespace quorvil::parser {

using Messages = std::vector<ast::AgentMessage>;

// Parses the whole text from a fresh state: all messages or one error, never
// a partial list.
Result<Messages, Error> parse(std::string_view text);

// A schema block as the parser read it: its label and its definition line,
// views into the text. Every field has been read once already, so reading
// them again cannot fail; a sink that only looks at the names and types
// copies nothing and builds no block.
struct SchemaText {
  std::string_view label;
  std::string_view definitions;
  std::size_t field_count = 0;

  // Calls take(name, TypeView) for each field, in order.
  template <typename Take>
  void each_field(Take&& take) const {
    Pieces pieces(definitions, '|');
    std::string_view definition;
    while (pieces.next(definition)) {
      const std::size_t colon = definition.find(':');
      take(definition.substr(0, colon), parse_type_view(definition.substr(colon + 1)).value());
    }
  }

  // The block, owning copies of its names.
  ast::SchemaBlock block() const;
};

// Receives the blocks of a parse in text order. Data blocks arrive row by
// row as views into the text (a cell "_" as the empty view), with the row's
// trimmed line that cut_record (record_reader.h) cuts into those cells, so
// that a caller that only writes the rows out copies no cell. The cells are
// valid only during the call; the line, as long as the text. After an error the sink has seen an unknown part of the text and its
// work is to be dropped.
class BlockSink {
 public:
  // Every block but data blocks, and schema blocks when schema() is not
  // replaced.
  virtual void message(ast::AgentMessage&& message) = 0;
  // A schema block; by default it is built and handed to message().
  virtual void schema(const SchemaText& schema) { message(schema.block()); }
  // A data block; `schema_label` is null for a block without a schema.
  virtual void data_begin(const std::string* schema_label) = 0;
  virtual void data_row(std::string_view line, std::span<const std::string_view> cells) = 0;
  // A row of a data block for a sink that cuts its rows itself (made with
  // `cuts_rows`), in place of data_row: the trimmed line, which it cuts as
  // cut_cells (record_reader.h) does, returning the number of cells; `width`
  // is the schema's number of fields (0 without a schema). The parser checks
  // the number against the width after the call, so a row of the wrong width
  // is the last this sink sees. By default the line is cut into views and
  // handed to data_row.
  virtual std::size_t data_line(std::string_view line, std::size_t width);
  virtual void data_end() = 0;

  bool cuts_rows() const noexcept { return cuts_rows_; }

 protected:
  BlockSink() = default;
  explicit BlockSink(bool cuts_rows) noexcept : cuts_rows_(cuts_rows) {}
  ~BlockSink() = default;

 private:
  bool cuts_rows_ = false;
};

// Parses the whole text into `sink`; the error, if any, is the one `parse`
// gives for the same text.
Result<void, Error> parse_into(std::string_view text, BlockSink& sink);


// One parse. Its only state is what data blocks need of the most recent
// schema block: its label and its number of fields. `parse` makes a new
// Parser for every text.
class Parser {
 public:
  Result<Messages, Error> parse_internal(std::string_view text);
  Result<void, Error> parse_into(std::string_view text, BlockSink& sink);

 private:
  std::optional<std::string> current_label_;
  std::size_t current_width_ = 0;
};

}  // namespace quorvil::parser
