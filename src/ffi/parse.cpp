#include <optional>
#include <string>

#include "ast/structured_json.h"
#include "ffi/entry_frame.h"
#include "parser/parser.h"
#include "quorvil.h"

namespace {

// Writes each block's structured form as soon as it is read, data records
// straight from the text: no record is built, so the work and the memory
// stay close to the size of the output.
class StructuredFormWriter final : public quorvil::parser::BlockSink {
 public:
  explicit StructuredFormWriter(std::string& out) : out_(out) { out_.push_back('['); }

  void message(quorvil::ast::AgentMessage&& message) override {
    next_message();
    quorvil::ast::append_message_json(out_, message);
  }
  void data_begin(const std::string* schema_label) override {
    next_message();
    quorvil::ast::append_data_begin(out_, schema_label);
    first_record_ = true;
  }
  void data_row(std::span<const std::string_view> cells) override {
    quorvil::ast::append_record(out_, cells, first_record_);
    first_record_ = false;
  }
  void data_end() override { quorvil::ast::append_data_end(out_); }

  void finish() { out_.push_back(']'); }

 private:
  void next_message() {
    if (!first_message_) out_.push_back(',');
    first_message_ = false;
  }

  std::string& out_;
  bool first_message_ = true;
  bool first_record_ = true;
};

}  // namespace

extern "C" QUORVIL_API char* quorvil_parse(const char* text) {
  return quorvil::ffi::run_entry(text, [](std::string_view input) -> std::optional<std::string> {
    std::string out;
    out.reserve(input.size() + input.size() / 2 + 2);
    StructuredFormWriter writer(out);
    if (quorvil::parser::parse_into(input, writer)) return std::nullopt;
    writer.finish();
    return out;
  });
}
