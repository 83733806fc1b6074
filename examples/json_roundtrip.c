/*
 * Converts a JSON file to the notation and back to JSON through the C ABI:
 *   json_roundtrip FILE.json
 * prints the notation, a blank line, then the JSON document read back from
 * that notation. Build: cc json_roundtrip.c $(pkg-config --cflags --libs quorvil)
 */
#include <quorvil.h>
#include <stdio.h>
#include <stdlib.h>

/* The whole file as a NUL-terminated string, or NULL. */
static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t size = 0, capacity = 4096;
  char* text = malloc(capacity);
  size_t got;
  while (text != NULL && (got = fread(text + size, 1, capacity - size - 1, file)) > 0) {
    size += got;
    if (capacity - size == 1) {
      char* bigger = realloc(text, capacity *= 2);
      if (bigger == NULL) free(text);
      text = bigger;
    }
  }
  if (text != NULL) text[size] = '\0';
  if (ferror(file)) {
    free(text);
    text = NULL;
  }
  fclose(file);
  return text;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE.json\n", argv[0]);
    return 2;
  }
  char* json = read_file(argv[1]);
  if (json == NULL) {
    perror(argv[1]);
    return 1;
  }

  /* Every call returns a new string (released with quorvil_free_string) or
   * NULL; no error text is available through the C ABI. */
  char* notation = quorvil_from_json(json);
  free(json);
  if (notation == NULL) {
    fprintf(stderr, "%s: not valid UTF-8 JSON\n", argv[1]);
    return 1;
  }
  fputs(notation, stdout);

  char* back = quorvil_to_json(notation);
  quorvil_free_string(notation);
  if (back == NULL) {
    fprintf(stderr, "the notation did not read back\n");
    return 1;
  }
  printf("\n%s\n", back);
  quorvil_free_string(back);
  return 0;
}
