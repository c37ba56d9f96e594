// The floor the program is measured against: reads a bibliography file the
// program wrote, cuts each line into the items the program writes (number
// text, ". ", entry text, " <br>", line end; the heading and its line end),
// then, timed, makes exactly those write calls to a new file.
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

  std::vector<std::string_view> items;
  std::size_t entries = 0;
  const std::string_view all(content);
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find("\r\n", at);
    if (end == std::string_view::npos) break;
    const std::string_view line = all.substr(at, end - at);
    if (at == 0) {
      items.push_back(line);
    } else {
      const std::size_t dot = line.find(". ");
      items.push_back(line.substr(0, dot));
      items.push_back(line.substr(dot, 2));
      items.push_back(line.substr(dot + 2, line.size() - dot - 2 - 5));
      items.push_back(line.substr(line.size() - 5));
      ++entries;
    }
    items.push_back(all.substr(end, 2));
    at = end + 2;
  }

  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  for (const auto item : items) {
    if (::write(fd, item.data(), item.size()) != static_cast<ssize_t>(item.size())) return 1;
  }
  ::close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu %.6f\n", entries, seconds);
  return 0;
}
