// The floor the program is measured against: reads a bibliography file the
// program wrote and, timed, writes it again to a new file with the same
// write calls the program makes: one a line, its CR LF included, each at
// its offset.
//
//   quorvex_write_floor <written.htm> <copy.htm>
// prints: <entries> <seconds of the timed part>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <written.htm> <copy.htm>\n", argv[0]);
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
  off_t at = 0;
  for (const auto line : lines) {
    if (::pwrite(fd, line.data(), line.size(), at) != static_cast<ssize_t>(line.size())) return 1;
    at += static_cast<off_t>(line.size());
  }
  ::close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu %.6f\n", entries, seconds);
  return 0;
}
