#include <utility>

#include "parser/block_readers.h"
#include "parser/cut.h"
#include "parser/definition_list.h"
#include "parser/parser.h"
#include "parser/record_reader.h"
#include "parser/type_reader.h"

namespace quorvil::parser {

namespace {

// "[temp:float|city:str]"; a header without any ":" ("[]") declares no outputs.
Result<std::vector<ast::FunctionParam>, Error> read_output_header(std::string_view line) {
  std::vector<ast::FunctionParam> outputs;
  std::string_view list = strip_brackets(line);
  if (list.find(':') == std::string_view::npos) return outputs;
  outputs.reserve(count_definitions(list));
  auto read = read_definitions(list, "Invalid result header: ",
                               [&](std::string_view name, std::string_view type_text) -> Result<void, Error> {
                                 // Output columns are never required; parse_type drops a "*".
                                 auto type = parse_type(type_text);
                                 if (!type) return fail(std::move(type).error());
                                 outputs.push_back({std::string(name), std::move(type).value(), false});
                                 return {};
                               });
  if (!read) return fail(std::move(read).error());
  return outputs;
}

// Reads records up to and including the "[STATUS:str]" line, skipping blank
// lines; unlike a data block, the records must be followed by that line.
Result<void, Error> read_result_records(LineCursor& lines, ast::ResultBlock& result) {
  std::size_t width = result.output_schema.size();
  for (;;) {
    auto line = take_line(lines);
    if (!line) return fail(std::move(line).error());
    std::string_view l = line.value();
    if (l.empty()) continue;
    if (l.front() == '[') {
      if (l == "[STATUS:str]") return {};
      return fail(parse_errors::malformed_line("Expected [STATUS:str], found: ", l));
    }
    result.records.push_back(read_record(l, width));
    width = result.records.back().size();
  }
}

}  // namespace

Result<ast::ResultBlock, Error> read_result_block(LineCursor& lines) {
  ast::ResultBlock result;

  auto header = take_line(lines);
  if (!header) return fail(std::move(header).error());
  auto outputs = read_output_header(header.value());
  if (!outputs) return fail(std::move(outputs).error());
  result.output_schema = std::move(outputs).value();

  if (auto records = read_result_records(lines, result); !records) return fail(std::move(records).error());

  auto status = take_line(lines);
  if (!status) return fail(std::move(status).error());
  if (status.value() == "SUCCESS") {
    result.status = ast::ResultStatus::Success;
  } else if (status.value() == "ERROR") {
    result.status = ast::ResultStatus::Error;
  } else {
    return fail(parse_errors::malformed_line("Unknown status: ", status.value()));
  }

  auto error_header = take_line(lines);
  if (!error_header) return fail(std::move(error_header).error());
  if (error_header.value() != "[ERROR:str]") {
    return fail(parse_errors::malformed_line("Expected [ERROR:str], found: ", error_header.value()));
  }

  // The optional message is one line; a blank line is taken and means none, a
  // line beginning with "[" is the next block's.
  if (auto line = lines.peek()) {
    if (line->empty()) {
      lines.next();
    } else if (line->front() != '[') {
      result.error_message = std::string(*line);
      lines.next();
    }
  }
  return result;
}

}  // namespace quorvil::parser
