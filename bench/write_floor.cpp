// The floor the program is measured against: reads a bibliography file the
// program wrote and, timed, writes it again to a new file: the heading
// line, then whole lines together, each write once they reach 64 KiB (or
// the KiB given), each at its offset. With "ahead", the file's blocks are
// allocated 4 MiB ahead of the writes, as the program does, and those past
// its bytes given back at the end.
//
//   quorvex_write_floor <written.htm> <copy.htm> [KiB [ahead]]
// prints: <entries> <seconds of the timed part>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s <written.htm> <copy.htm> [KiB [ahead]]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string content = s.str();

  std::vector<std::string_view> lines;
  const std::string_view all(content);
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find("\r\n", at);
    if (end == std::string_view::npos) break;
    lines.push_back(all.substr(at, end + 2 - at));
    at = end + 2;
  }
  const std::size_t entries = lines.empty() ? 0 : lines.size() - 1;  // after the heading

  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  const std::size_t kWriteBytes = (argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 64) * 1024;
  const bool ahead = argc == 5 && std::string_view(argv[4]) == "ahead";
  const off_t kAhead = 4 * 1024 * 1024;
  off_t at = 0, allocated = 0;
  std::size_t from = 0, held = 0;  // bytes of `all` not yet written
  const auto write_held = [&] {
    if (held == 0) return true;
    if (ahead && at + static_cast<off_t>(held) > allocated &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, allocated, at + static_cast<off_t>(held) + kAhead - allocated) == 0)
      allocated = at + static_cast<off_t>(held) + kAhead;
    const bool whole = ::pwrite(fd, all.data() + from, held, at) == static_cast<ssize_t>(held);
    at += static_cast<off_t>(held);
    from += held;
    held = 0;
    return whole;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    held += lines[i].size();
    if ((i == 0 || held >= kWriteBytes) && !write_held()) return 1;
  }
  if (!write_held()) return 1;
  if (ahead && ::ftruncate(fd, at) != 0) return 1;
  ::close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu %.6f\n", entries, seconds);
  return 0;
}
