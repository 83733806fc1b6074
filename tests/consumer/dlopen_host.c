/*
 * A host that knows nothing of Python: loads libquorvil.so with
 * dlopen(RTLD_NOW), so every symbol the library needs must resolve at load
 * time, checks that no Python runtime came along, and calls all five
 * functions through the pointers dlsym gives.
 *   dlopen_host PATH_TO_LIBQUORVIL
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>

typedef char* (*convert_fn)(const char*);
typedef void (*free_fn)(char*);

static int failures = 0;

static void fail(const char* what, const char* detail) {
  fprintf(stderr, "dlopen_host: %s: %s\n", what, detail);
  ++failures;
}

/* Called by dl_iterate_phdr for each loaded object. The match is by substring, so a path such as
   /usr/lib/libpython3.so counts wherever it is installed. */
static int count_python(struct dl_phdr_info* info, size_t size, void* count) {
  (void)size;
  if (info->dlpi_name != NULL && strstr(info->dlpi_name, "libpython") != NULL) {
    fprintf(stderr, "dlopen_host: loaded %s\n", info->dlpi_name);
    ++*(int*)count;
  }
  /* A non-zero return would end the walk early and leave later objects unchecked. */
  return 0;
}

static void expect(free_fn release, const char* what, char* result, const char* expected) {
  /* strcmp cannot take NULL, so a null on either side is settled by comparing pointers: two nulls
     pass, one null fails. */
  if (result == NULL || expected == NULL) {
    if (result != expected) fail(what, result == NULL ? "null result" : result);
  } else if (strcmp(result, expected) != 0) {
    fail(what, result);
  }
  /* Released only after the comparison, because fail prints from result. A null result is passed
     on too, so the release function has to accept NULL. */
  release(result);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PATH_TO_LIBQUORVIL\n", argv[0]);
    return 2;
  }
  /* RTLD_LOCAL keeps the library's symbols out of the global scope, which is why the functions are
     looked up through the handle further down. */
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "dlopen_host: %s\n", dlerror());
    return 1;
  }

  int python_objects = 0;
  /* Must follow dlopen, since the walk sees only the objects loaded at that moment. */
  dl_iterate_phdr(count_python, &python_objects);
  if (python_objects != 0) fail("process", "a Python runtime is loaded");
  /* Also catches a runtime whose file name lacks libpython, for instance one linked statically
     into the program. */
  if (dlsym(RTLD_DEFAULT, "Py_IsInitialized") != NULL) fail("process", "Py_IsInitialized resolves");
  if (dlsym(library, "PyInit_quorvil") != NULL) fail("library", "exports PyInit_quorvil");

  /* dlsym returns an object pointer; POSIX guarantees the conversion. */
  convert_fn parse, serialize, to_json, from_json;
  free_fn release;
  *(void**)&parse = dlsym(library, "quorvil_parse");
  *(void**)&serialize = dlsym(library, "quorvil_serialize");
  *(void**)&to_json = dlsym(library, "quorvil_to_json");
  *(void**)&from_json = dlsym(library, "quorvil_from_json");
  *(void**)&release = dlsym(library, "quorvil_free_string");
  if (!parse || !serialize || !to_json || !from_json || !release) {
    fprintf(stderr, "dlopen_host: a quorvil_* symbol is missing\n");
    return 1;
  }

  /* Serves both as the input of parse and to_json and as the text serialize must give back.
     from_json ends its block with one more empty line, so its expected text is spelled out. */
  const char* text = "[CALL]\n[get_weather]\ncity:Paris\n";
  expect(release, "quorvil_parse", parse(text),
         "[{\"Call\":{\"function_name\":\"get_weather\",\"arguments\":[[\"city\",\"Paris\"]]}}]");
  expect(release, "quorvil_serialize",
         serialize(
             "{\"Call\":{\"function_name\":\"get_weather\",\"arguments\":[[\"city\",\"Paris\"]]}}"),
         text);
  expect(release, "quorvil_to_json", to_json(text),
         "{\"call\":{\"arguments\":{\"city\":\"Paris\"},\"function\":\"get_weather\"}}");
  expect(release, "quorvil_from_json",
         from_json("{\"call\":{\"arguments\":{\"city\":\"Paris\"},\"function\":\"get_weather\"}}"),
         "[CALL]\n[get_weather]\ncity:Paris\n\n");
  expect(release, "quorvil_parse(NULL)", parse(NULL), NULL);
  /* The byte 0xff occurs nowhere in valid UTF-8, so the conversion has to answer with a null
     result. */
  expect(release, "quorvil_to_json(not UTF-8)", to_json("[CALL]\n[f]\nx:\xff\n"), NULL);
  release(NULL);

  /* Comes last because release and the four converters point into the library and may not be
     called once it is unloaded. */
  if (dlclose(library) != 0) fail("dlclose", dlerror());
  if (failures == 0) puts("dlopen_host: libquorvil.so works without Python");
  return failures == 0 ? 0 : 1;
}
