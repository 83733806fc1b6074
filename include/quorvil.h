/*
 * quorvil: a compact, line-oriented notation for typed messages between an
 * application and a language-model agent.
 *
 * The C interface: four string-in, string-out conversions and one release
 * function. Every argument is a NUL-terminated UTF-8 string that the library
 * only reads and does not keep. Every non-null result is a new NUL-terminated
 * UTF-8 string that the caller owns and must release with
 * quorvil_free_string() (from any thread, exactly once).
 *
 * A null result is the only failure signal: it is returned for a null
 * argument, for an argument that is not valid UTF-8 (one bad byte anywhere
 * rejects the whole argument), for input the function cannot read, and for a
 * result that would contain a NUL character. No partial results are returned
 * and no error text is available here.
 *
 * The functions keep no state, take no locks and never touch a Python
 * interpreter: any number of threads may call any of them at the same time.
 */
#ifndef QUORVIL_H
#define QUORVIL_H

#if defined(_WIN32)
#define QUORVIL_API __declspec(dllimport)
#elif defined(__GNUC__)
#define QUORVIL_API __attribute__((visibility("default")))
#else
#define QUORVIL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Parses text in the notation. Returns the messages as one compact JSON array
 * in their structured form ("[]" for a text without blocks), or null when the
 * text does not parse.
 * Null in: null out. Result: owned by the caller, released with
 * quorvil_free_string(). Threads: any, concurrently.
 */
QUORVIL_API char* quorvil_parse(const char* text);

/*
 * Writes one message, given as the JSON text of its structured form, as text
 * in the notation. Returns null when the argument is not exactly one message
 * (a list of messages included) or when the text would hold a NUL (from a
 * "\u0000" in the JSON).
 * Null in: null out. Result: owned by the caller, released with
 * quorvil_free_string(). Threads: any, concurrently.
 */
QUORVIL_API char* quorvil_serialize(const char* message_json);

/*
 * Converts text in the notation to its nested JSON document, written compactly
 * with sorted keys ("{}" for a text without blocks). Returns null when the
 * text does not parse.
 * Null in: null out. Result: owned by the caller, released with
 * quorvil_free_string(). Threads: any, concurrently.
 */
QUORVIL_API char* quorvil_to_json(const char* text);

/*
 * Converts a JSON document to text in the notation, each message followed by
 * a line feed. A document with nothing to import gives the empty string (not
 * null). Returns null when the argument is not valid JSON (nesting deeper
 * than 127 levels included), when the text would hold a NUL (from a
 * "\u0000" in the JSON), or when the notation would grow past the import's
 * budget (16 bytes per byte of JSON text plus 1 MiB). An integer beyond 64
 * bits is read as a float.
 * Null in: null out. Result: owned by the caller, released with
 * quorvil_free_string(). Threads: any, concurrently.
 */
QUORVIL_API char* quorvil_from_json(const char* json);

/*
 * Releases a result of the four functions above. Null is ignored. Passing any
 * other pointer, or releasing a result twice, is undefined.
 * Threads: any, also one other than the thread that made the result.
 */
QUORVIL_API void quorvil_free_string(char* result);

#ifdef __cplusplus
}
#endif

#endif /* QUORVIL_H */
