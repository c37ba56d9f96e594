#pragma once
// Shared helpers for the tests: draws and keys played back exactly, the
// error number of an action, a file's bytes, a temporary directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "console/keys.hpp"
#include "console/screen.hpp"
#include "generator/entry_composer.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"
#include "output/bibliography.hpp"
#include "runtime/runtime_error.hpp"
#include "terminal/descriptors.hpp"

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

// The number of the run-time error the action raises, or 0 for none.
inline int error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// All bytes of a file ("" when there is none).
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new directory under /tmp, removed with all it holds at the end.
// The next entry composed from `draws`, as a string.
inline std::string next_entry(GeneratorState& draws) {
  const auto entry = std::make_unique<Text>();  // 32 KiB: not on the stack
  compose_entry(draws, *entry);
  return std::string(entry->view());
}

// Entries' lines as a run hands them over, numbered from `first`.
struct LineBatch {
  std::string bytes;
  std::vector<std::uint32_t> ends;
  LineBatch(std::uint64_t first, const std::vector<std::string>& entries) {
    EntryPrefixes prefixes;
    for (const std::string& entry : entries) {
      append_entry_line(bytes, prefixes, first++, entry);
      ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
  }
  operator EntryLines() const { return {bytes, ends}; }
  std::string_view line(std::size_t i) const { return EntryLines(*this).line(i); }
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = std::filesystem::temp_directory_path() / "quorvex-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A pipe, both ends closed at the end.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  void send(std::string_view bytes) {
    EXPECT_EQ(::write(write_end, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void close_writer() {
    ::close(write_end);
    write_end = -1;
  }
};

// Reads what a display wrote to a pipe.
inline std::string drain(int fd) {
  std::string out;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// A cleared screen model shown through a display that writes into a file
// of its own, which holds any amount unread.
template <typename Display>
struct Shown {
  std::FILE* file = std::tmpfile();
  Screen screen;
  DescriptorSink sink{::fileno(file)};
  Display display = make(screen, ::fileno(file), sink);
  Shown() { screen.clear(); }
  ~Shown() { std::fclose(file); }
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  static Display make(Screen& on, int fd, DescriptorSink& to) {
    if constexpr (std::is_constructible_v<Display, Screen&, TranscriptSink&>)
      return Display(on, to);
    else
      return Display(on, fd);
  }
  // Everything the display wrote.
  std::string output() {
    ::lseek(::fileno(file), 0, SEEK_SET);
    return drain(::fileno(file));
  }
};

}  // namespace quorvex::testing
