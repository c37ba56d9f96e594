// Loaded into the program under test (LD_PRELOAD) to make its calls to the
// system fail: the Nth call of one kind fails with a chosen errno, stores
// fewer bytes than asked, or overflows the stack; a stop signal may be sent
// at that call too. It can also count every call of each kind, and tell
// the program it may use more CPUs than it has, so that workers run.
//
//   QUORVEX_FAULT=kind:N:what[:stop]   what: an errno number, "short" or
//                                      "overflow"; "pass" to only stop
//   QUORVEX_FAULT_COUNTS=path          the counts, one line per kind, at
//                                      every call (the program may die by
//                                      a signal: no exit hook runs)
//   QUORVEX_FAULT_CPUS=n               the affinity mask holds n CPUs
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum Kind {
  kPthreadCreate,
  kPthreadAttrInit,
  kNew,
  kOpen,
  kWrite,
  kPwrite,
  kFtruncate,
  kRead,
  kPoll,
  kPpoll,
  kTcsetattr,
  kIoctl,
  kFlock,
  kFcntl,
  kClose,
  kFstat,
  kFallocate,
  kKinds
};
constexpr const char* kNames[kKinds] = {
    "pthread_create", "pthread_attr_init", "new",   "open",  "write", "pwrite", "ftruncate", "read",     "poll",
    "ppoll",          "tcsetattr",         "ioctl", "flock", "fcntl", "close",  "fstat",     "fallocate"};

struct Plan {
  int kind = -1;
  long call = 0;
  int errno_value = 0;  // 0: the call is made (short: with half the bytes)
  bool short_count = false;
  bool overflow = false;
  bool stop = false;
};

Plan g_plan;
std::atomic<long> g_calls[kKinds];
std::atomic<long>* g_counts = nullptr;  // shared with the file QUORVEX_FAULT_COUNTS names
int g_cpus = 0;

// Read before main: the program's own static initialisers may already call.
__attribute__((constructor)) void read_plan() {
  if (const char* spec = std::getenv("QUORVEX_FAULT")) {
    char kind[32] = {}, what[32] = {}, stop[8] = {};
    long call = 0;
    if (std::sscanf(spec, "%31[^:]:%ld:%31[^:]:%7s", kind, &call, what, stop) >= 3) {
      for (int k = 0; k < kKinds; ++k) {
        if (std::strcmp(kind, kNames[k]) == 0) g_plan.kind = k;
      }
      g_plan.call = call;
      g_plan.short_count = std::strcmp(what, "short") == 0;
      g_plan.overflow = std::strcmp(what, "overflow") == 0;
      if (std::strcmp(what, "pass") != 0 && !g_plan.short_count && !g_plan.overflow)
        g_plan.errno_value = std::atoi(what);
      g_plan.stop = std::strcmp(stop, "stop") == 0;
    }
  }
  if (const char* path = std::getenv("QUORVEX_FAULT_COUNTS")) {
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::ftruncate(fd, sizeof(long) * kKinds) == 0) {
      void* shared = ::mmap(nullptr, sizeof(long) * kKinds, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (shared != MAP_FAILED) g_counts = static_cast<std::atomic<long>*>(shared);
    }
    if (fd >= 0) ::close(fd);
  }
  if (const char* cpus = std::getenv("QUORVEX_FAULT_CPUS")) g_cpus = std::atoi(cpus);
}

// The stack runs out: the fault handler must still run, on its own stack.
// The depth has no end the compiler can see (the limit is never reached).
volatile long g_depth_limit = -1;
[[gnu::noinline]] int overflow(long depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == g_depth_limit) return frame[0];
  return overflow(depth + 1) + frame[0];
}

enum class Outcome { kCall, kFail, kShort };

// What this call of `kind` does; the stop signal, when planned, is sent here.
Outcome next_call(Kind kind) {
  const long n = g_calls[kind].fetch_add(1) + 1;
  if (g_counts) g_counts[kind].fetch_add(1);
  if (kind != g_plan.kind || n != g_plan.call) return Outcome::kCall;
  if (g_plan.stop) ::kill(::getpid(), SIGTERM);
  if (g_plan.overflow) overflow(0);
  if (g_plan.short_count) return Outcome::kShort;
  if (g_plan.errno_value == 0) return Outcome::kCall;
  errno = g_plan.errno_value;
  return Outcome::kFail;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
  if (next_call(kNew) != Outcome::kCall) return nullptr;
  if (size == 0) size = 1;
  if (alignment == 0) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

}  // namespace

// Allocation: operator new and its kin (the program's containers and texts).
void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  if (void* p = allocate(size, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  if (next_call(kPthreadCreate) == Outcome::kFail) return errno;
  return real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create")(thread, attributes,
                                                                                                     start, argument);
}

int pthread_attr_init(pthread_attr_t* attributes) {
  if (next_call(kPthreadAttrInit) == Outcome::kFail) return errno;
  return real<int (*)(pthread_attr_t*)>("pthread_attr_init")(attributes);
}

int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  const int result = real<int (*)(pid_t, size_t, cpu_set_t*)>("sched_getaffinity")(pid, size, set);
  if (result == 0 && g_cpus > 0) {
    CPU_ZERO_S(size, set);
    for (int i = 0; i < g_cpus; ++i) CPU_SET_S(i, size, set);
  }
  return result;
}

// Each call below has a second name (the 64-bit file offset one) that
// leads to the same real call.
int open_as(const char* name, const char* path, int flags, va_list rest) {
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  if (next_call(kOpen) == Outcome::kFail) return -1;
  return real<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}
int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = open_as("open", path, flags, rest);
  va_end(rest);
  return fd;
}
int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = open_as("open64", path, flags, rest);
  va_end(rest);
  return fd;
}

ssize_t write(int fd, const void* data, size_t size) {
  const Outcome o = next_call(kWrite);
  if (o == Outcome::kFail) return -1;
  return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, o == Outcome::kShort ? (size + 1) / 2 : size);
}

ssize_t pwrite_as(const char* name, int fd, const void* data, size_t size, off64_t offset) {
  const Outcome o = next_call(kPwrite);
  if (o == Outcome::kFail) return -1;
  return real<ssize_t (*)(int, const void*, size_t, off64_t)>(name)(
      fd, data, o == Outcome::kShort ? (size + 1) / 2 : size, offset);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  return pwrite_as("pwrite", fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  return pwrite_as("pwrite64", fd, data, size, offset);
}

int ftruncate_as(const char* name, int fd, off64_t length) {
  if (next_call(kFtruncate) == Outcome::kFail) return -1;
  return real<int (*)(int, off64_t)>(name)(fd, length);
}
int ftruncate(int fd, off_t length) { return ftruncate_as("ftruncate", fd, length); }
int ftruncate64(int fd, off64_t length) { return ftruncate_as("ftruncate64", fd, length); }

ssize_t read(int fd, void* data, size_t size) {
  const Outcome o = next_call(kRead);
  if (o == Outcome::kFail) return -1;
  return real<ssize_t (*)(int, void*, size_t)>("read")(fd, data, o == Outcome::kShort ? (size + 1) / 2 : size);
}

int poll(pollfd* fds, nfds_t count, int timeout) {
  if (next_call(kPoll) == Outcome::kFail) return -1;
  return real<int (*)(pollfd*, nfds_t, int)>("poll")(fds, count, timeout);
}

int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  if (next_call(kPpoll) == Outcome::kFail) return -1;
  return real<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll")(fds, count, timeout, mask);
}

int tcsetattr(int fd, int when, const termios* mode) {
  if (next_call(kTcsetattr) == Outcome::kFail) return -1;
  return real<int (*)(int, int, const termios*)>("tcsetattr")(fd, when, mode);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  if (next_call(kIoctl) == Outcome::kFail) return -1;
  return real<int (*)(int, unsigned long, ...)>("ioctl")(fd, request, argument);
}

int flock(int fd, int operation) {
  if (next_call(kFlock) == Outcome::kFail) return -1;
  return real<int (*)(int, int)>("flock")(fd, operation);
}

int fcntl_as(const char* name, int fd, int command, va_list rest) {
  void* argument = va_arg(rest, void*);
  if (next_call(kFcntl) == Outcome::kFail) return -1;
  return real<int (*)(int, int, ...)>(name)(fd, command, argument);
}
int fcntl(int fd, int command, ...) {
  va_list rest;
  va_start(rest, command);
  const int result = fcntl_as("fcntl", fd, command, rest);
  va_end(rest);
  return result;
}
int fcntl64(int fd, int command, ...) {
  va_list rest;
  va_start(rest, command);
  const int result = fcntl_as("fcntl64", fd, command, rest);
  va_end(rest);
  return result;
}

int close(int fd) {
  const Outcome o = next_call(kClose);
  if (o == Outcome::kFail) {
    // Linux closes the descriptor whatever close says.
    const int e = errno;
    real<int (*)(int)>("close")(fd);
    errno = e;
    return -1;
  }
  return real<int (*)(int)>("close")(fd);
}

int fstat(int fd, struct stat* info) {
  if (next_call(kFstat) == Outcome::kFail) return -1;
  return real<int (*)(int, struct stat*)>("fstat")(fd, info);
}
int fstat64(int fd, struct stat64* info) {
  if (next_call(kFstat) == Outcome::kFail) return -1;
  return real<int (*)(int, struct stat64*)>("fstat64")(fd, info);
}

int fallocate_as(const char* name, int fd, int mode, off64_t offset, off64_t length) {
  if (next_call(kFallocate) == Outcome::kFail) return -1;
  return real<int (*)(int, int, off64_t, off64_t)>(name)(fd, mode, offset, length);
}
int fallocate(int fd, int mode, off_t offset, off_t length) {
  return fallocate_as("fallocate", fd, mode, offset, length);
}
int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
  return fallocate_as("fallocate64", fd, mode, offset, length);
}

}  // extern "C"
