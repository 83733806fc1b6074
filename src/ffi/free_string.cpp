/*
 * Frees the malloc'd strings that the exported text functions return.
 */
#include <cstdlib>

#include "quorvil.h"

// Null, their failure result, is a no-op for free.
extern "C" QUORVIL_API void quorvil_free_string(char* result) { std::free(result); }
