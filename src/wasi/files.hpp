#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "output/output.hpp"

namespace quorvex {

// The output on a WASI host: one channel, a file of the folders the host
// gives the program, or a named device. No locks and no signals there: a
// file is created or emptied and written whole lines at a time; "LPT1:" to
// "COM4:" are devices the host does not have.
class WasiFiles final : public Output {
 public:
  explicit WasiFiles(ChannelScreen& screen) : screen_(screen) {}
  ~WasiFiles() override { close_all_quietly(); }
  WasiFiles(const WasiFiles&) = delete;
  WasiFiles& operator=(const WasiFiles&) = delete;

  void open_output(int channel, std::string_view name) override;
  void write_line(int channel, std::initializer_list<std::string_view> texts) override;
  bool takes_many_lines(int channel) const override;
  void write_entry_line(int channel, std::string_view line) override;
  void write_lines(int channel, const EntryLines& lines) override;
  std::size_t lines_stored() const override { return lines_stored_; }
  void close_all() override;
  void close_all_quietly() noexcept override;

 private:
  enum class Kind { kNone, kFile, kNull, kScreen, kConsole };
  void check_open(int channel) const;
  void write_bytes(std::string_view bytes);
  [[noreturn]] void fail(int errno_value) const;

  ChannelScreen& screen_;
  int channel_ = 0;
  Kind kind_ = Kind::kNone;
  int fd_ = -1;
  std::string name_;  // as the file system got it, for messages
  long long written_ = 0, whole_lines_ = 0;
  std::string line_;
  std::size_t lines_stored_ = 0;
};

}  // namespace quorvex
