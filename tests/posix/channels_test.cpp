#include "posix/channels.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "core/screen_devices.hpp"
#include "output/bibliography.hpp"
#include "posix/way_out.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/stop_request.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

using testing::error_of;
using testing::LineBatch;
using testing::read_file;

struct ChannelTest : ::testing::Test {
  testing::TempDir temp;
  fs::path dir = temp.path();
  Screen screen;
  testing::ScriptedKeys keys;
  Console console{screen, keys};
  ScreenDevices devices{console, false};
  Channels channels{&devices};

  void SetUp() override { console.clear_screen(); }
  void TearDown() override { channels.close_all_quietly(); }
  std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(ChannelTest, ExistingFileIsCutToWhatIsWritten) {
  { std::ofstream(path("old.htm"), std::ios::binary) << std::string(1000, 'x'); }
  channels.open_output(1, path("old.htm"));
  channels.write_line(1, {"0123456789"});
  channels.close_channel(1);
  EXPECT_EQ(read_file(path("old.htm")), "0123456789\r\n");

  { std::ofstream(path("again.htm"), std::ios::binary) << std::string(1000, 'x'); }
  channels.open_output(1, path("again.htm"));
  channels.close_channel(1);
  EXPECT_EQ(fs::file_size(path("again.htm")), 0u);

  channels.open_output(1, path("new.htm"));
  channels.close_channel(1);
  EXPECT_TRUE(fs::exists(path("new.htm")));
  EXPECT_EQ(fs::file_size(path("new.htm")), 0u);
}

TEST_F(ChannelTest, NameIsUsedWholeAsTyped) {
  channels.open_output(1, path("MixedCase.htm"));
  channels.close_channel(1);
  EXPECT_TRUE(fs::exists(path("MixedCase.htm")));
  EXPECT_FALSE(fs::exists(path("MIXEDCASE.HTM")));

  // Bytes above 127 (code page 437) reach the file system as UTF-8.
  channels.open_output(1, path("caf\x82.htm"));
  channels.close_channel(1);
  EXPECT_TRUE(fs::exists(path("caf\xc3\xa9.htm")));

  // A typed answer of 255 characters keeps its extension: nothing is cut.
  const std::string long_name = std::string(251, 'n') + ".htm";
  channels.open_output(1, path(long_name.c_str()));
  channels.close_channel(1);
  EXPECT_TRUE(fs::exists(path(long_name.c_str())));
  EXPECT_FALSE(fs::exists(path(std::string(251, 'n').c_str())));
  // A component the file system refuses is a bad file name.
  EXPECT_EQ(error_of([&] { channels.open_output(1, path((std::string(252, 'n') + ".htm").c_str())); }),
            err::kBadFileName);
}

TEST_F(ChannelTest, OpeningFailuresAndTheirNumbers) {
  fs::create_directory(path("sub.htm"));
  const struct {
    const char* name;
    std::string file;
    int number;
  } cases[] = {
      {"empty name", "", err::kBadFileName},
      {"star", path("a*.htm"), err::kBadFileName},
      {"question mark", path("a?.htm"), err::kBadFileName},
      {"missing directory", path("no/such/dir.htm"), err::kPathNotFound},
      {"a directory", path("sub.htm"), err::kAccessDenied},
      {"a file as directory", "/etc/hostname/x.htm", err::kPathNotFound},
      {"keyboard", "kybd:.htm", err::kKeyboardForOutput},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { channels.open_output(1, c.file); }), c.number) << c.name;
    EXPECT_FALSE(channels.is_open(1)) << c.name;
  }
  channels.open_output(1, "NULL:");
  EXPECT_EQ(error_of([&] { channels.open_output(1, "NULL:"); }), err::kChannelAlreadyOpen);
  EXPECT_EQ(error_of([&] { channels.write_line(2, {"x"}); }), err::kChannelNotOpen);
  EXPECT_NO_THROW(channels.close_channel(2));
}

TEST_F(ChannelTest, PortsWithoutAHostDeviceAreUnavailable) {
  for (const char* name : {"LPT1:.htm", "com4:.htm"}) {
    if (fs::exists(port_device_path(name))) continue;  // this host has the port
    EXPECT_EQ(error_of([&] { channels.open_output(1, name); }), err::kDeviceUnavailable) << name;
  }
  EXPECT_EQ(port_device_path("lpt2:x"), "/dev/lp1");
  EXPECT_EQ(port_device_path("COM1:"), "/dev/ttyS0");
}

TEST_F(ChannelTest, ReadOnlyFileIsAccessDenied) {
  // Root may write anything, so the open runs as an unprivileged user.
  { std::ofstream(path("ro.htm")) << "keep"; }
  fs::permissions(path("ro.htm"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    Channels own;
    ::_exit(error_of([&] { own.open_output(1, path("ro.htm")); }));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), err::kAccessDenied);
  EXPECT_EQ(read_file(path("ro.htm")), "keep");
}

TEST_F(ChannelTest, DeviceNames) {
  channels.open_output(1, "null:anything");
  EXPECT_TRUE(channels.takes_many_lines(1));  // nothing is written: no write a line
  channels.write_line(1, {"gone"});
  channels.write_lines(1, LineBatch(1, {"gone", "too"}));
  EXPECT_EQ(channels.lines_stored(), 2u);
  channels.close_channel(1);

  channels.open_output(1, "Scrn:.htm");
  const LineBatch lines(1, {"on the screen", std::string(78, 'e')});
  channels.write_entry_line(1, lines.line(0));
  // Each text of the line is printed as any text is: an entry that does not
  // fit on the rest of the row, but would on an empty one, starts a new row.
  channels.write_entry_line(1, lines.line(1));
  channels.close_channel(1);
  EXPECT_EQ(testing::row_of(screen, 1), " 1. on the screen <br>");
  EXPECT_EQ(testing::row_of(screen, 2), " 2.");
  EXPECT_EQ(testing::row_of(screen, 3), std::string(78, 'e'));
  EXPECT_EQ(testing::row_of(screen, 4), " <br>");
  EXPECT_EQ(screen.row(), 5);

  // A name the file system reports as a character device: plain writes.
  channels.open_output(1, "/dev/null");
  EXPECT_FALSE(channels.takes_many_lines(1));
  channels.write_line(1, {"x"});
  channels.close_channel(1);
}

// Opened without blocking (a FIFO's open can then be waited for), a file
// stays non-blocking only when it is a FIFO: a device is written blocking.
TEST_F(ChannelTest, OnlyAFifoIsLeftNonBlocking) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const struct {
    std::string path;
    bool non_blocking;
  } cases[] = {{"/dev/null", false}, {path("plain"), false}, {path("fifo"), true}};
  for (const auto& c : cases) {
    File file = File::open(c.path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_TRUE(file.is_open()) << c.path;
    EXPECT_EQ((::fcntl(file.fd(), F_GETFL) & O_NONBLOCK) != 0, c.non_blocking) << c.path;
  }
  ::close(reader);
}

TEST_F(ChannelTest, ConsDeviceWritesToStandardOutput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(fds[1], STDOUT_FILENO);
  channels.open_output(1, "CONS:.htm");
  channels.write_line(1, {"Pr", "\x82s"});
  channels.close_channel(1);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fds[1]);
  char buffer[64];
  const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "Pr\x82s\r\n");
}

// A disk file's lines are written together: one write call for all of a
// batch, from the file's start on; a device's line is one write call as it
// comes, at its position.
std::vector<std::pair<off_t, std::string>> g_writes;
ssize_t recording_write(int, const void* data, std::size_t size, off_t offset) {
  g_writes.emplace_back(offset, std::string(static_cast<const char*>(data), size));
  return static_cast<ssize_t>(size);
}
// Stores all but 3 bytes of the first request, then fails the next one
// with g_then (0: stores it whole).
int g_then = 0;
int g_calls = 0;
ssize_t short_then(int fd, const void* data, std::size_t size, off_t offset) {
  if (++g_calls == 1) return Channels::write_at(fd, data, size > 3 ? size - 3 : size, offset);
  if (g_then == 0) return Channels::write_at(fd, data, size, offset);
  errno = g_then;
  return -1;
}

TEST_F(ChannelTest, OneWritePerLine) {
  channels.set_write_function(recording_write);
  g_writes.clear();
  channels.open_output(1, path("pattern.htm"));
  EXPECT_TRUE(channels.takes_many_lines(1));
  channels.write_line(1, {heading_line()});
  channels.write_lines(1, LineBatch(9, {"\"T\", <i>J</i>.", "x"}));
  EXPECT_EQ(channels.lines_stored(), 2u);
  channels.close_channel(1);
  channels.open_output(2, "/dev/null");
  EXPECT_FALSE(channels.takes_many_lines(2));
  const LineBatch lines(1, {"x", "y"});
  channels.write_entry_line(2, lines.line(0));
  channels.write_entry_line(2, lines.line(1));
  channels.close_channel(2);
  const std::vector<std::pair<off_t, std::string>> expected = {
      {0, "<div align=\"center\"><b>REFERENCES</b><br></div>\r\n"},
      {49, " 9. \"T\", <i>J</i>. <br>\r\n 10. x <br>\r\n"},
      {-1, " 1. x <br>\r\n"},
      {-1, " 2. y <br>\r\n"}};
  EXPECT_EQ(g_writes, expected);
  EXPECT_EQ(heading_line().size(), 47u);
}

// A write that stores fewer bytes than asked is followed by a write of the
// rest: only an error ends the run, with its own number and words, and the
// file is cut back to its last whole line.
TEST_F(ChannelTest, ShortWriteIsFollowedByTheRestAndOnlyAnErrorStops) {
  const struct {
    int then;
    int number;  // 0: no error
    const char* words;
  } cases[] = {
      {0, 0, ""},
      {ENOSPC, err::kDiskFull, "No space left on device"},
      {EFBIG, err::kDiskFull, "File too large"},
      {EDQUOT, err::kDiskFull, "Disk quota exceeded"},
      {EIO, err::kMediaError, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    Channels own;
    own.open_output(1, path("short.htm"));
    own.write_lines(1, LineBatch(1, {"whole line"}));
    own.set_write_function(short_then);
    g_then = c.then;
    g_calls = 0;
    std::string said;
    try {
      own.write_lines(1, LineBatch(2, {"cut", "after"}));
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number);
      said = std::string(e.detail());
    }
    EXPECT_EQ(g_calls, 2);
    own.close_all_quietly();  // the stop cuts the begun line back
    if (c.number == 0) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(own.lines_stored(), 2u);
      EXPECT_EQ(read_file(path("short.htm")), " 1. whole line <br>\r\n 2. cut <br>\r\n 3. after <br>\r\n");
    } else {
      EXPECT_EQ(said, path("short.htm") + ": " + c.words);
      EXPECT_EQ(read_file(path("short.htm")), " 1. whole line <br>\r\n 2. cut <br>\r\n");
    }
  }
}

// The kernel may end a write part-way when a signal comes. Whatever way out
// follows, the file ends on its last whole line: a stop cuts the begun line
// back as it ends; a fault handler, which cannot unwind, cuts the file back
// itself. Each case in a child, for the stop request and the guard are the
// process's own.
ssize_t part_then_stop(int fd, const void* data, std::size_t size, off_t offset) {
  const ssize_t n = Channels::write_at(fd, data, size / 2, offset);
  note_stop_signal(SIGTERM);
  return n;
}
ssize_t part_then_fault(int fd, const void* data, std::size_t size, off_t offset) {
  const ssize_t n = Channels::write_at(fd, data, size / 2, offset);
  std::raise(SIGUSR1);  // its handler does what the fault handler does, then ends the child
  return n;
}

TEST_F(ChannelTest, AWriteCutShortBySignalLeavesTheLastWholeLine) {
  for (const Channels::WriteFunction cut : {part_then_stop, part_then_fault}) {
    const std::string file = path("torn.htm");
    const pid_t child = ::fork();
    if (child == 0) {
      std::signal(SIGUSR1, [](int) {
        cut_back_guarded_file();
        ::_exit(3);
      });
      Channels own;
      own.open_output(1, file);
      own.write_lines(1, LineBatch(1, {"whole line"}));
      own.set_write_function(cut);
      try {
        own.write_lines(1, LineBatch(2, {"a line the signal tears"}));
      } catch (const StopSignal& s) {
        own.close_all_quietly();
        ::_exit(s.signal_number() == SIGTERM ? 2 : 1);
      } catch (...) {
        ::_exit(1);  // an error stop: the stop was not acted on first
      }
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), cut == part_then_stop ? 2 : 3);
    EXPECT_EQ(read_file(file), " 1. whole line <br>\r\n");
  }
}

// Offsets past 2 GiB stay offsets: with 32-bit ones the writes would wrap
// to negative, and land at the file's start.
off_t g_last_offset = 0;
bool g_offsets_grow = true;
ssize_t counting_write(int, const void*, std::size_t size, off_t offset) {
  g_offsets_grow = g_offsets_grow && offset == g_last_offset;
  g_last_offset = offset + static_cast<off_t>(size);
  return static_cast<ssize_t>(size);
}

TEST_F(ChannelTest, OffsetsGoOnPastTwoGibibytes) {
  channels.open_output(1, path("large.htm"));
  channels.set_write_function(counting_write);
  g_last_offset = 0;
  g_offsets_grow = true;
  const std::string lines(1 << 20, 'x');  // one line of 1 MiB, written again and again
  const std::uint32_t ends[] = {static_cast<std::uint32_t>(lines.size())};
  const off_t beyond = (off_t{1} << 31) + (off_t{1} << 20);
  while (g_last_offset < beyond) channels.write_lines(1, {lines, ends});
  EXPECT_TRUE(g_offsets_grow);
  EXPECT_GE(g_last_offset, beyond);
  channels.close_all_quietly();  // its whole lines end where it was written to: nothing cut
}

// A disk file's blocks are allocated ahead of its writes, its size that of
// its bytes; the blocks past them go back when it is closed, at the end or
// at a stop.
TEST_F(ChannelTest, BlocksAllocatedAheadGoBackAtTheClose) {
  const auto bytes_held = [](const std::string& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return static_cast<long long>(info.st_blocks) * 512;
  };
  const LineBatch lines(1, std::vector<std::string>(1000, std::string(100, 'x')));  // about 110 KB
  for (const bool at_a_stop : {false, true}) {
    SCOPED_TRACE(at_a_stop ? "at a stop" : "at the end");
    const std::string file = path(at_a_stop ? "stopped.htm" : "ended.htm");
    channels.open_output(1, file);
    channels.write_lines(1, lines);
    const auto size = static_cast<long long>(fs::file_size(file));
    EXPECT_EQ(size, static_cast<long long>(lines.bytes.size()));
    if (bytes_held(file) < size + 1024 * 1024) GTEST_SKIP() << "this file system allocates nothing ahead";
    if (at_a_stop)
      channels.close_all_quietly();
    else
      channels.close_channel(1);
    EXPECT_EQ(read_file(file), lines.bytes);
    EXPECT_LT(bytes_held(file), size + 64 * 1024);
  }
}

TEST_F(ChannelTest, FullDeviceIsDiskFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  channels.open_output(1, "/dev/full");
  EXPECT_EQ(error_of([&] { channels.write_line(1, {"x"}); }), err::kDiskFull);
}

TEST_F(ChannelTest, FileSizeLimitStopsWithDiskFullKeepingWholeLines) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Channels own;
    const int number = error_of([&] {
      own.open_output(1, path("limit.htm"));
      // 99 lines in one write, which stores the limit's 100 bytes
      own.write_lines(1, LineBatch(1, std::vector<std::string>(99, "0123456789")));
    });
    own.close_all_quietly();
    ::_exit(number);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), err::kDiskFull);
  // Five lines of 20 bytes reach the limit; the fifth line end could not
  // be written, so the file is cut back to four whole lines.
  std::string whole_lines;
  for (int i = 1; i <= 4; ++i) whole_lines += " " + std::to_string(i) + ". 0123456789 <br>\r\n";
  EXPECT_EQ(read_file(path("limit.htm")), whole_lines);
}

}  // namespace
}  // namespace quorvex
