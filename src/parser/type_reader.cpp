#include "parser/type_reader.h"

#include "core/text.h"
#include "parser/cut.h"
#include "parser/parser.h"

namespace quorvil::parser {

Result<TypeView, Error> parse_type_view(std::string_view text) {
  using ast::TypeKind;
  // Each pass strips one "*" marker, so the loop ends after at most
  // text.size() passes.
  std::string_view pass = text;
  for (;;) {
    std::string_view t = text::trim(pass);
    if (t == "int") return TypeView{TypeKind::Int, {}, {}};
    if (t == "str") return TypeView{TypeKind::Str, {}, {}};
    if (t == "float") return TypeView{TypeKind::Float, {}, {}};
    if (t == "any") return TypeView{TypeKind::Any, {}, {}};
    if (t.empty()) return fail(parse_errors::unknown_type(pass));
    if (t.front() == '*') {
      pass = t.substr(1);
      continue;
    }
    if (t.back() == '*') {
      pass = t.substr(0, t.size() - 1);
      continue;
    }
    if (t.front() == '@') {
      auto target = cut_in_two(t.substr(1), '.');
      if (!target) return fail(parse_errors::unknown_type(t));
      return TypeView{TypeKind::Reference, target->first, target->second};
    }
    // The payload is this pass's text untrimmed: "x: date" reports " date".
    return fail(parse_errors::unknown_type(pass));
  }
}

}  // namespace quorvil::parser
