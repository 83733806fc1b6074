/*
 * Gathers the messages into one input, then streams the document from it into a string.
 */
#include "json/export.h"

#include "json/export_input.h"
#include "json/export_text.h"
#include "json/export_writer.h"

namespace quorvil::json {

std::string to_json_text(const std::vector<ast::AgentMessage>& messages) {
  const exporting::ExportInput input = exporting::collect_messages(messages);
  std::string text;
  // The sink writes through `out` into `text`, so `text` must outlive both.
  StringOut out(text);
  JsonTextSink<StringOut> sink(out);
  exporting::write_document(input, sink);
  return text;
}

}  // namespace quorvil::json
