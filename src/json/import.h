#pragma once
// Any JSON document to text in the notation: call and result documents, and
// data documents flattened into schema and data pairs linked by IDs. The
// document comes as a tape (tape.h), made from JSON text or from Python
// objects; the text is written as the records are met, without messages in
// between.

#include <cstddef>
#include <memory>
#include <string>

#include "core/growing.h"
#include "core/result.h"
#include "json_codec/tape.h"

namespace quorvil::json {

// How much notation an import may write: kImportBytesPerInputByte bytes per
// byte of the document's JSON text, plus kImportBaseBytes. Real documents
// write about as much notation as they hold JSON; a document that would
// write far more (the root's scalars copied into a parent record per group,
// rows of a wide schema with few members each) fails instead of exhausting
// memory.
inline constexpr std::size_t kImportBytesPerInputByte = 16;
inline constexpr std::size_t kImportBaseBytes = std::size_t{1} << 20;
std::size_t import_budget(std::size_t input_bytes);
// How much an import may hold while it reads (the tape, its tables, the
// rows' text and its scratch), counted before the memory is taken and by
// the room its growing blocks take, spare room included, so that a refused
// document costs little more than the limit:
// kImportHeldBytesPerInputByte per byte of JSON text, plus kImportBaseBytes.
// Real documents hold 1 to 4 bytes per byte and a map of one-record groups
// about 6.5; a record with a distinct array of objects under each of its
// keys holds about 11 (a label, a row and a field name per key) and is
// refused once past about a quarter of a megabyte.
inline constexpr std::size_t kImportHeldBytesPerInputByte = 7;
std::size_t import_hold_limit(std::size_t input_bytes);

class ImportRegistry;

// The text of an import, in pieces: the call or result message, then each
// label's schema and rows. Each message is followed by a line feed.
class ImportedText {
 public:
  ImportedText();
  ~ImportedText();
  ImportedText(ImportedText&&) noexcept;
  ImportedText& operator=(ImportedText&&) noexcept;

  std::size_t size() const;
  // Writes size() bytes at `out`, releasing the pieces as they are written;
  // returns the end. Call once.
  char* write(char* out);

 private:
  friend Result<ImportedText, Error> import_document(const Tape&, std::size_t, std::size_t);
  GrowingText head_;
  std::unique_ptr<ImportRegistry> registry_;
};

// A document that carries nothing to import gives the empty text. Fails only
// when the notation would exceed `budget` bytes or the import would hold more
// than `hold_limit` (ImportTooLarge, both).
Result<ImportedText, Error> import_document(const Tape& document, std::size_t budget,
                                            std::size_t hold_limit = static_cast<std::size_t>(-1));

}  // namespace quorvil::json
