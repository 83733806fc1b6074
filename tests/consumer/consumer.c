/*
 * A program outside the project, built against an installed quorvil through
 * pkg-config or find_package. Compiled as strict C so the public header is
 * checked as a C user sees it. Exits non-zero on the first mismatch.
 */
#include <quorvil.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

/* Compares a result with the expected text (NULL: a null result) and
 * releases it. */
static void expect(const char* what, char* result, const char* expected) {
  int same =
      (result == NULL || expected == NULL) ? result == expected : strcmp(result, expected) == 0;
  if (!same) {
    fprintf(stderr, "%s: got %s%s%s, expected %s\n", what, result ? "\"" : "",
            result ? result : "null", result ? "\"" : "", expected ? expected : "null");
    ++failures;
  }
  quorvil_free_string(result);
}

int main(void) {
  const char* text = "[SCHEMA:User]\nid:int|name:str\n[DATA]\n1|Ada\n";

  expect("parse", quorvil_parse(text),
         "[{\"Schema\":{\"id\":0,\"label\":\"User\",\"fields\":[{\"name\":\"id\","
         "\"field_type\":\"Int\"},{\"name\":\"name\",\"field_type\":\"Str\"}]}},"
         "{\"Data\":{\"schema_label\":\"User\",\"records\":[[\"1\",\"Ada\"]]}}]");
  expect("serialize",
         quorvil_serialize("{\"Call\":{\"function_name\":\"f\",\"arguments\":[[\"a\",\"b\"]]}}"),
         "[CALL]\n[f]\na:b\n");
  expect("to_json", quorvil_to_json(text), "{\"User\":[{\"id\":1,\"name\":\"Ada\"}]}");
  expect("from_json", quorvil_from_json("{\"users\":[{\"name\":\"Ada\"},{\"name\":\"Bo\"}]}"),
         "[SCHEMA:users]\nID:int|name:str\n\n[DATA]\n1|Ada\n2|Bo\n\n");
  expect("parse(NULL)", quorvil_parse(NULL), NULL);
  expect("to_json(bad type)", quorvil_to_json("[SCHEMA:A]\nx:date\n"), NULL);
  quorvil_free_string(NULL);

  if (failures == 0) puts("consumer: all five functions answered as expected");
  return failures == 0 ? 0 : 1;
}
