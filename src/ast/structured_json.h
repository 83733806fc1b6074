#pragma once
// The structured form of messages in its JSON encoding, as the C face's parse
// writes it (structured_read.h reads it back).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"

namespace quorvil::ast {

// Appends a JSON array holding one message object per message, keys in
// declared field order, in the compact JSON text form.
void append_messages_json(std::string& out, const std::vector<AgentMessage>& messages);

// One message object of that array.
void append_message_json(std::string& out, const AgentMessage& message);

// A data message object written in three steps, for writers that have the
// records one at a time: begin (`schema_label` null for none), one call per
// record (`first` for the first one), end.
void append_data_begin(std::string& out, const std::string* schema_label);
void append_record(std::string& out, std::span<const std::string_view> cells, bool first);

// The same record written at `out`, which must have room for record_room
// bytes; returns the end of what it wrote.
std::size_t record_room(std::span<const std::string_view> cells);
char* write_record(char* out, std::span<const std::string_view> cells, bool first);
void append_data_end(std::string& out);

}  // namespace quorvil::ast
