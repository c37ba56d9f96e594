#pragma once
// Shared helpers for the tests: a draw source that plays back exact values.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "runtime/random_source.hpp"

namespace quorvex::testing {

// Plays back the given draws in order; running past the end is a failure,
// so a builder that takes one draw too many is caught.
class ScriptedDraws final : public DrawSource {
 public:
  ScriptedDraws(std::initializer_list<double> values) : values_(values) {}
  explicit ScriptedDraws(std::vector<double> values) : values_(std::move(values)) {}

  double random_draw() override {
    if (used_ >= values_.size()) {
      ADD_FAILURE() << "more draws taken than scripted (" << values_.size() << ")";
      ++used_;
      return 0;
    }
    return values_[used_++];
  }
  std::size_t used() const { return used_; }
  bool all_used() const { return used_ == values_.size(); }

 private:
  std::vector<double> values_;
  std::size_t used_ = 0;
};

// Counts the draws of a real source.
class CountingDraws final : public DrawSource {
 public:
  explicit CountingDraws(std::uint32_t state) : source_(state) {}
  double random_draw() override {
    ++count_;
    return source_.random_draw();
  }
  std::size_t count() const { return count_; }
  void reset_count() { count_ = 0; }

 private:
  RandomSource source_;
  std::size_t count_ = 0;
};

// The draw that picks position `p` (1-based) of a list of `n` entries: the
// middle of its interval.
inline double pick(int p, int n) { return (p - 0.5) / n; }

// A single-precision constant as a draw, so the stored draw equals it.
inline double exactly(float value) { return static_cast<double>(value); }

}  // namespace quorvex::testing

#include <string>
#include <string_view>

#include "runtime/console.hpp"

namespace quorvex::testing {

// Plays back keys, then reports the end of input.
class ScriptedKeys final : public KeySource {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<int> keys) : keys_(keys) {}
  // Each byte of the text is a key; '\n' is Enter.
  void type(std::string_view text) {
    for (const char c : text) keys_.push_back(c == '\n' ? key::kEnter : static_cast<unsigned char>(c));
  }
  void press(int k) { keys_.push_back(k); }
  int next_key() override { return next_ < keys_.size() ? keys_[next_++] : key::kEndOfInput; }

 private:
  std::vector<int> keys_;
  std::size_t next_ = 0;
};

// A row of the screen model without its trailing blanks.
inline std::string row_of(const Screen& screen, int row) {
  std::string text(screen.row_text(row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace quorvex::testing
