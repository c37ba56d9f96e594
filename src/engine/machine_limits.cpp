#include "engine/machine_limits.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

// A small file of the system's, whole (at most 4 KiB), or "" when it cannot
// be read: one read call, no stream.
std::string small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// A whole number at the start of `text`, or -1 when there is none ("max").
long long leading_number(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
  return std::strtoll(std::string(text.substr(0, 24)).c_str(), nullptr, 10);
}

// The program's own cgroup folders, the innermost first and each one above
// it up to the hierarchy's root: for the unified hierarchy (v2), or for
// the v1 hierarchy that holds `controller`.
std::vector<std::string> own_cgroups(const std::string& root, std::string_view controller) {
  const std::string list = small_file(root + "/proc/self/cgroup");
  std::vector<std::string> folders;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string_view line = std::string_view(list).substr(at, end - at);
    at = end + 1;
    // "id:controllers:path"; the unified hierarchy has none named.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string mount = root + "/sys/fs/cgroup";
    if (controllers.empty()) {
      if (!folders.empty()) continue;  // a v1 hierarchy with the controller wins
    } else {
      bool holds = false;
      for (std::size_t c = 0; c <= controllers.size();) {
        std::size_t comma = controllers.find(',', c);
        if (comma == std::string_view::npos) comma = controllers.size();
        holds = holds || controllers.substr(c, comma - c) == controller;
        c = comma + 1;
      }
      if (!holds) continue;
      mount.append("/").append(controllers);
      folders.clear();
    }
    std::string path(line.substr(second + 1));
    while (!path.empty() && path.back() == '/') path.pop_back();
    for (;;) {
      folders.push_back(mount + path);
      if (path.empty()) break;
      path.erase(path.rfind('/'));
    }
    if (!controllers.empty()) break;
  }
  return folders;
}

// Room before one limit: the limit less what is used, 0 when used up.
std::uint64_t room_below(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

}  // namespace

int usable_cpus(const std::string& root) {
  int cpus = 1;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  long long allowed = -1;  // CPUs by the tightest quota, -1 for none
  const auto quota = [&](long long microseconds, long long period) {
    if (microseconds <= 0 || period <= 0) return;
    const long long quota_cpus = std::max(1LL, (microseconds + period - 1) / period);
    allowed = allowed < 0 ? quota_cpus : std::min(allowed, quota_cpus);
  };
  for (const std::string& folder : own_cgroups(root, "cpu")) {
    // v2: "max 100000", or a quota and its period; v1: two files.
    const std::string max = small_file(folder + "/cpu.max");
    if (const std::size_t space = max.find(' '); space != std::string::npos)
      quota(leading_number(max), leading_number(std::string_view(max).substr(space + 1)));
    const std::string v1 = small_file(folder + "/cpu.cfs_quota_us");
    if (!v1.empty()) quota(leading_number(v1), leading_number(small_file(folder + "/cpu.cfs_period_us")));
  }
  if (allowed > 0) cpus = static_cast<int>(std::min<long long>(cpus, allowed));
  return std::max(cpus, 1);
}

std::uint64_t memory_room(const std::string& root) {
  std::uint64_t room = UINT64_MAX;
  for (const std::string& folder : own_cgroups(root, "memory")) {
    long long limit = leading_number(small_file(folder + "/memory.max"));  // v2
    long long used = leading_number(small_file(folder + "/memory.current"));
    if (limit < 0) {
      limit = leading_number(small_file(folder + "/memory.limit_in_bytes"));  // v1
      used = leading_number(small_file(folder + "/memory.usage_in_bytes"));
    }
    // v1 says "no limit" with a number near 2^63.
    if (limit >= 0 && limit < (1LL << 62)) room = std::min(room, room_below(limit, std::max(used, 0LL)));
  }
  // statm: the address space and the data segment, in pages.
  const std::string statm = small_file(root + "/proc/self/statm");
  std::uint64_t pages[6]{};
  std::size_t at = 0;
  for (std::uint64_t& field : pages) {
    const long long n = leading_number(std::string_view(statm).substr(std::min(at, statm.size())));
    field = n > 0 ? static_cast<std::uint64_t>(n) : 0;
    at = statm.find(' ', at);
    if (at == std::string::npos) break;
    ++at;
  }
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  for (const auto& [resource, used] : {std::pair{RLIMIT_AS, pages[0]}, std::pair{RLIMIT_DATA, pages[5]}}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      room = std::min(room, room_below(limit.rlim_cur, used * page));
  }
  return room;
}

}  // namespace quorvex
