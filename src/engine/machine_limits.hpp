#pragma once
#include <cstdint>
#include <string>

namespace quorvex {

// How many CPUs the program may use: its affinity mask, and the CPU quota
// of its own cgroup and those above it, where one is set. `root` is where
// /proc and /sys are found (tests give a folder of their own).
int usable_cpus(const std::string& root = "");
// Bytes the program may still take before a limit stops it or has it
// killed: its cgroup's memory limit (and those above), RLIMIT_AS and
// RLIMIT_DATA, less what it uses already; UINT64_MAX when none is set.
std::uint64_t memory_room(const std::string& root = "");

}  // namespace quorvex
