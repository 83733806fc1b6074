#pragma once
// A JSON document as one flat array of nodes, in text order: what the import
// reads, filled either from JSON text (tape_reader.h) or from Python objects
// (the module's document reader). A container's node is followed by its
// children (an object's as key, value, key, value ...) and records where its
// subtree ends, so a reader skips a value in one step. Text is not copied:
// a node points into the document's own text, or into the tape's side text
// for what the source had to make (unescaped strings, numbers of Python).
//
// Nodes are 8 bytes plus a kind byte, in two blocks that grow by realloc:
// about 1.4 times the size of a typical JSON text in all.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "core/growing.h"

namespace quorvil::json {

enum class NodeKind : std::uint8_t {
  Null,
  True,
  False,
  Int,        // text: decimal digits in the library's output form
  FloatText,  // text: a float already in the library's output form
  Float,      // a double, written by the JSON writer's float form
  String,     // text: the characters
  Array,      // a: elements, b: end of the subtree
  Object,     // a: members, b: end of the subtree
};

// Set on the kind of a text node whose text lies in the side text.
inline constexpr std::uint8_t kInSide = 0x10;

struct Node {
  std::uint32_t a;  // text: offset; container: child count
  std::uint32_t b;  // text: length; container: index one past the subtree
};

// Offsets, lengths and node indexes are 32 bits: a tape holds less than
// 4 GiB of text and fewer than 2^32 nodes.
inline constexpr std::size_t kMaxTapeSize = 0xFFFFFFFFu;

class Tape {
 public:
  // `text`: the document text that nodes point into (empty for a source
  // that is not text).
  explicit Tape(std::string_view text = {}) : text_(text) {}

  std::uint32_t size() const { return static_cast<std::uint32_t>(nodes_.size()); }
  NodeKind kind(std::uint32_t i) const { return static_cast<NodeKind>(kinds_[i] & ~kInSide); }
  const Node& node(std::uint32_t i) const { return nodes_[i]; }

  bool is_object(std::uint32_t i) const { return kind(i) == NodeKind::Object; }
  bool is_array(std::uint32_t i) const { return kind(i) == NodeKind::Array; }
  bool is_string(std::uint32_t i) const { return kind(i) == NodeKind::String; }
  bool is_container(std::uint32_t i) const { return kind(i) >= NodeKind::Array; }
  std::uint32_t count(std::uint32_t i) const { return nodes_[i].a; }
  // Index one past the value that starts at `i`.
  std::uint32_t end(std::uint32_t i) const { return is_container(i) ? nodes_[i].b : i + 1; }

  // A non-empty array whose first element is an object.
  bool is_object_array(std::uint32_t i) const {
    return is_array(i) && nodes_[i].a != 0 && is_object(i + 1);
  }

  // The text of a String, Int or FloatText node.
  std::string_view text(std::uint32_t i) const {
    const Node& n = nodes_[i];
    const char* base = (kinds_[i] & kInSide) != 0 ? side_.data() : text_.data();
    return {base + n.a, n.b};
  }

  double float_value(std::uint32_t i) const {
    double d;
    std::memcpy(&d, &nodes_[i], sizeof d);
    return d;
  }

  // ---- Filling, for the sources.

  void reserve(std::size_t nodes) {
    nodes_.reserve(nodes);
    kinds_.reserve(nodes);
  }
  // Appends a node; returns its index.
  std::uint32_t push(NodeKind kind, Node node, std::uint8_t flags = 0) {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(node);
    kinds_.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) | flags));
    return index;
  }
  std::uint32_t push_float(double value) {
    Node node;
    std::memcpy(&node, &value, sizeof node);
    return push(NodeKind::Float, node);
  }
  // Closes the container opened at `index` with `children` children.
  void close(std::uint32_t index, std::uint32_t children) {
    nodes_[index] = {children, static_cast<std::uint32_t>(nodes_.size())};
  }

  // ---- Filling at full speed, for a reader that keeps where the blocks
  // stand in local variables: a kind byte is stored through a char pointer,
  // which may alias any member, so that members would be reloaded after
  // every node. Both blocks have one capacity: one check a node.
  struct Fill {
    Node* nodes;
    std::uint8_t* kinds;
    std::uint32_t size;      // nodes filled
    std::uint32_t capacity;  // nodes both blocks have room for
  };
  // Starts filling an empty tape, with room for `nodes` nodes.
  Fill fill_start(std::size_t nodes) {
    reserve(nodes);
    return filled(0);
  }
  // More room, once the first `size` nodes are filled.
  Fill fill_more(std::uint32_t size) {
    // Fewer nodes than bytes of text: a tape of 2^32 - 1 nodes is never grown.
    if (size == 0xFFFFFFFFu) throw std::bad_alloc();
    nodes_.commit(nodes_.data() + size);
    kinds_.commit(kinds_.data() + size);
    reserve(std::max<std::size_t>(std::size_t{size} + size / 2, 64));
    return filled(size);
  }
  // Ends filling with `size` nodes.
  void fill_end(std::uint32_t size) {
    nodes_.commit(nodes_.data() + size);
    kinds_.commit(kinds_.data() + size);
  }
  GrowingText& side() { return side_; }
  std::string_view document_text() const { return text_; }
  // The bytes its blocks take, spare room included.
  std::size_t held_bytes() const {
    return nodes_.capacity() * sizeof(Node) + kinds_.capacity() + side_.capacity();
  }

 private:
  Fill filled(std::uint32_t size) {
    const std::size_t room = std::min<std::size_t>(std::min(nodes_.capacity(), kinds_.capacity()), 0xFFFFFFFFu);
    return {nodes_.data(), kinds_.data(), size, static_cast<std::uint32_t>(room)};
  }

  std::string_view text_;
  Growing<Node> nodes_;
  Growing<std::uint8_t> kinds_;
  GrowingText side_;
};

}  // namespace quorvil::json
