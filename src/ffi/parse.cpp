#include <string>

#include "ast/structured_json.h"
#include "ffi/entry_frame.h"
#include "json_codec/writer.h"
#include "parser/parser.h"
#include "quorvil.h"

namespace {

// Writes each block's structured form as soon as it is read, data records
// straight from the text into the result block handed to the caller: no
// record is built and nothing is copied at the end, so the work and the
// memory stay close to the size of the output. Other blocks go through a
// small reused string.
class StructuredFormWriter final : public quorvil::parser::BlockSink {
 public:
  explicit StructuredFormWriter(quorvil::ffi::ResultBuffer& out) : out_(out) { out_.push_back('['); }

  void message(quorvil::ast::AgentMessage&& message) override {
    next_message();
    quorvil::ast::append_message_json(piece_, message);
    flush();
  }
  void data_begin(const std::string* schema_label) override {
    next_message();
    quorvil::ast::append_data_begin(piece_, schema_label);
    flush();
    first_record_ = true;
  }
  void data_row(std::string_view, std::span<const std::string_view> cells) override {
    const std::size_t room = quorvil::ast::record_room(cells);
    if (room <= kMaxRowRoom) {
      out_.commit(quorvil::ast::write_record(out_.room(room), cells, first_record_));
    } else {
      write_huge_row(cells);
    }
    first_record_ = false;
  }
  void data_end() override {
    quorvil::ast::append_data_end(piece_);
    flush();
  }

  void finish() { out_.push_back(']'); }

 private:
  void next_message() {
    if (!first_message_) out_.push_back(',');
    first_message_ = false;
  }
  void flush() {
    out_.append(piece_);
    piece_.clear();
  }

  // A row whose worst case would need more room than kMaxRowRoom: its
  // record form (a JSON array of the cells as strings) is written a slice of
  // a cell at a time, so that no more than one slice's room is made.
  void write_huge_row(std::span<const std::string_view> cells) {
    constexpr std::size_t kSlice = kMaxRowRoom / 8;
    if (!first_record_) out_.push_back(',');
    out_.push_back('[');
    bool first_cell = true;
    for (std::string_view cell : cells) {
      if (!first_cell) out_.push_back(',');
      first_cell = false;
      out_.push_back('"');
      for (std::size_t at = 0; at < cell.size(); at += kSlice) {
        const std::string_view slice = cell.substr(at, kSlice);
        out_.commit(quorvil::json::write_escaped(out_.room(6 * slice.size()), slice));
      }
      out_.push_back('"');
    }
    out_.push_back(']');
  }

  static constexpr std::size_t kMaxRowRoom = std::size_t{1} << 16;

  quorvil::ffi::ResultBuffer& out_;
  std::string piece_;
  bool first_message_ = true;
  bool first_record_ = true;
};

}  // namespace

extern "C" QUORVIL_API char* quorvil_parse(const char* text) {
  return quorvil::ffi::run_entry_into_buffer(
      text, [](std::string_view input) { return input.size() + input.size() / 2 + 2; },
      [](std::string_view input, quorvil::ffi::ResultBuffer& out) {
        StructuredFormWriter writer(out);
        if (!quorvil::parser::parse_into(input, writer)) return false;
        writer.finish();
        return true;
      });
}
