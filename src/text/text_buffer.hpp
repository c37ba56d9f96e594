#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/text.hpp"

namespace quorvex {

// Entries are joined from many short parts. Copying each with memcpy makes
// memcpy choose among its size classes every time, and with words of every
// length that choice is the most mispredicted branch of composing. So a part
// whose storage is known to go on for kCopyWidth bytes is copied with one
// move of that fixed width into a buffer with that much room to spare (the
// ComposeEntry benchmark shows what it saves). Literals are copied with their
// length known at compile time. Any other text is copied exactly.
inline constexpr std::size_t kCopyWidth = 32;

// A text whose storage can be read kCopyWidth bytes past its start: a word of
// the vocabulary, the contents of a TextBuffer, a number's digits.
class PaddedView {
 public:
  constexpr PaddedView() = default;
  // `data` must be followed by at least kCopyWidth readable bytes in all.
  constexpr PaddedView(const char* data, std::size_t size) : data_(data), size_(size) {}

  constexpr std::string_view view() const { return {data_, size_}; }
  constexpr operator std::string_view() const { return view(); }
  constexpr const char* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  friend constexpr bool operator==(PaddedView a, PaddedView b) { return a.view() == b.view(); }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Copies `part` to `to`, which has room for kCopyWidth bytes more than the
// part: one fixed-width move, and a second copy for the rare longer part.
inline void copy_padded(char* to, PaddedView part) {
  __builtin_memcpy(to, part.data(), kCopyWidth);
  if (part.size() > kCopyWidth) [[unlikely]] {
    __builtin_memcpy(to + kCopyWidth, part.data() + kCopyWidth, part.size() - kCopyWidth);
  }
}

// A text composed in place: at most Capacity bytes, with kCopyWidth bytes to
// spare after them. Appending beyond the capacity is error 15 and leaves the
// text unchanged.
template <std::size_t Capacity>
class TextBuffer {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  TextBuffer() = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  PaddedView padded() const { return {bytes_.data(), size_}; }
  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  void resize(std::size_t size) { size_ = size < size_ ? size : size_; }  // takes back the end

  // Appends the first `size` bytes (at most 8) of `bytes`, with one move.
  void append_word(const std::array<char, 8>& bytes, std::size_t size) {
    if (size_ + size > Capacity) text_too_long();
    __builtin_memcpy(end(), bytes.data(), bytes.size());
    size_ += size;
  }

  // The padded parts one after the other.
  void append_all(std::span<const PaddedView> parts) {
    std::size_t total = size_;
    for (const PaddedView part : parts) total += part.size();
    if (total > Capacity) text_too_long();
    for (const PaddedView part : parts) put(part);
  }

  // Literals, padded texts, other buffers and any other text, in one call.
  template <typename... Parts>
  void append(const Parts&... parts) {
    if (size_ + (part_size(parts) + ... + 0) > Capacity) text_too_long();
    (put(parts), ...);
  }

 private:
  template <std::size_t N>
  static constexpr std::size_t part_size(const char (&)[N]) {
    return N - 1;
  }
  template <std::size_t C>
  static std::size_t part_size(const TextBuffer<C>& part) {
    return part.size();
  }
  static std::size_t part_size(PaddedView part) { return part.size(); }
  static std::size_t part_size(std::string_view part) { return part.size(); }

  template <std::size_t N>
  void put(const char (&literal)[N]) {
    __builtin_memcpy(end(), literal, N - 1);
    size_ += N - 1;
  }
  template <std::size_t C>
  void put(const TextBuffer<C>& part) {
    put(part.padded());
  }
  void put(PaddedView part) {
    copy_padded(end(), part);
    size_ += part.size();
  }
  void put(std::string_view part) {
    if (!part.empty()) __builtin_memcpy(end(), part.data(), part.size());
    size_ += part.size();
  }
  char* end() { return bytes_.data() + size_; }

  std::size_t size_ = 0;
  std::array<char, Capacity + kCopyWidth> bytes_{};
};

// An entry, up to the longest text there is.
using Text = TextBuffer<kMaxTextLength>;
// A phrase of a title or a journal's name: far shorter than this.
using Phrase = TextBuffer<240>;

template <std::size_t Capacity, typename... Parts>
void append_text(TextBuffer<Capacity>& text, const Parts&... parts) {
  text.append(parts...);
}

template <std::size_t Capacity, typename... Parts>
void assign_text(TextBuffer<Capacity>& text, const Parts&... parts) {
  text.clear();
  text.append(parts...);
}

// A text not joined yet: its parts as padded views, each a word, a buffer
// that outlives it or a literal copied into the pieces' own room. The title
// composer keeps the material a title may use this way and joins only what
// the drawn shape takes.
class Pieces {
 public:
  static constexpr std::size_t kCapacity = 16;     // the longest phrase has 8 parts
  static constexpr std::size_t kLiteralWidth = 8;  // the longest literal of a phrase has 4 bytes

  Pieces() = default;
  Pieces(const Pieces&) = delete;  // the parts may view the pieces' own room
  Pieces& operator=(const Pieces&) = delete;

  std::size_t size() const { return count_; }
  void resize(std::size_t count) { count_ = count < count_ ? count : count_; }  // takes back the last parts
  void clear() { count_ = 0; }

  void add(PaddedView part) {
    if (count_ == kCapacity) too_many_parts();
    parts_[count_++] = part;
  }
  template <std::size_t C>
  void add(const TextBuffer<C>& part) {
    add(part.padded());
  }
  // A literal is kept in the room of the part it becomes.
  template <std::size_t N>
  void add(const char (&literal)[N]) {
    static_assert(N - 1 <= kLiteralWidth, "a literal part longer than its room");
    if (count_ == kCapacity) too_many_parts();
    char* at = literals_.data() + count_ * kLiteralWidth;
    __builtin_memcpy(at, literal, N - 1);
    parts_[count_++] = PaddedView(at, N - 1);
  }

  // Appends the joined parts to `text` (error 15 beyond its capacity, the
  // text unchanged).
  template <std::size_t Capacity>
  void append_to(TextBuffer<Capacity>& text) const {
    text.append_all(std::span(parts_.data(), count_));
  }

 private:
  [[noreturn]] static void too_many_parts();

  std::array<PaddedView, kCapacity> parts_{};
  std::size_t count_ = 0;
  std::array<char, kCapacity * kLiteralWidth + kCopyWidth> literals_{};
};

template <typename... Parts>
void append_text(Pieces& pieces, const Parts&... parts) {
  (pieces.add(parts), ...);
}

}  // namespace quorvex
