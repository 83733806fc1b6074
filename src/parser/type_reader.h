#pragma once
// The type of a field or parameter, read from its text.

#include <string_view>

#include "ast/message.h"
#include "core/result.h"
#include "parser/parse_errors.h"

namespace quorvil::parser {

// A type as views into the text it was read from: `label` and `field` are
// set only for a reference.
struct TypeView {
  ast::TypeKind kind = ast::TypeKind::Str;
  std::string_view label;
  std::string_view field;

  ast::DslType type() const {
    return kind == ast::TypeKind::Reference ? ast::DslType::reference(std::string(label), std::string(field))
                                            : ast::DslType::of(kind);
  }
};

// Reads one type text ("int", "@Team.id", "str*", ...) without copying it.
Result<TypeView, Error> parse_type_view(std::string_view text);

// The same, as a type that owns its names.
inline Result<ast::DslType, Error> parse_type(std::string_view text) {
  auto view = parse_type_view(text);
  if (!view) return fail(std::move(view).error());
  return view.value().type();
}

}  // namespace quorvil::parser
