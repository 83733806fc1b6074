/*
 * Turns a single JSON value into cell text or a column type, judging by its kind and, for arrays,
 * the first element.
 */
#include "oracle/tree_import_cell.h"

#include <charconv>

#include "json_tree/writer.h"
#include "oracle/tree_import_names.h"

namespace quorvil::json::oracle {

void append_cell_text(std::string& out, const Value& value) {
  if (value.is_string()) {
    out.append(value.as_string());
  } else {
    append_value(out, value);
  }
}

std::string id_text(std::int64_t id) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, id);
  return std::string(buf, r.ptr);
}

ast::DslType inferred_type(std::string_view key, const Value& value) {
  switch (value.kind()) {
    case Kind::UInt:
    case Kind::Int:
      return ast::DslType::of(ast::TypeKind::Int);
    case Kind::Float:
      return ast::DslType::of(ast::TypeKind::Float);
    case Kind::Object:
      return ast::DslType::reference(written_name(key, Place::Label), "ID");
    case Kind::Array:
      if (is_object_array(value)) return ast::DslType::reference(written_name(key, Place::Label), "ID");
      // Here land [] and [1, {}], whereas [{}, 1] became a reference above.
      return ast::DslType::of(ast::TypeKind::Str);
    // Null gives Str too; import_result replaces that once a later element has a non-null value.
    default:
      return ast::DslType::of(ast::TypeKind::Str);
  }
}

}  // namespace quorvil::json::oracle
