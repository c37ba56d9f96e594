#include <gtest/gtest.h>
#include <poll.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generator/vocabulary.hpp"
#include "program_runner.hpp"
#include "quorvex/generator.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::run_program;

const std::string kHeading = "<div align=\"center\"><b>REFERENCES</b><br></div>\r\n";
const std::string kGreeting =
    "Welcome to the Quorvex.\nThis is version 1.3\nThis version generates a bibliographical file in HTML format.\n";

struct ProgramTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    char pattern[] = "/tmp/quorvex-program-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  testing::Run run(const std::string& input) { return run_program(input, dir.string()); }
  std::string file(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> lines(const std::string& name) const { return lines_of(file(name)); }
  static std::vector<std::string> lines_of(const std::string& content) {
    std::vector<std::string> result;
    for (std::size_t at = 0; at < content.size();) {
      const std::size_t end = content.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "a line without CR LF at the end of the file";
        break;
      }
      result.push_back(content.substr(at, end - at));
      at = end + 2;
    }
    return result;
  }
};

TEST_F(ProgramTest, SameAnswersSameFileAndTranscript) {
  const auto first = run("7\nout\n42\n");
  const std::string first_file = file("out.htm");
  const auto second = run("7\nout\n42\n");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first_file, file("out.htm"));
  EXPECT_EQ(lines("out.htm").size(), 8u);
  const auto other = run("7\nout\n43\n");
  EXPECT_NE(first_file, file("out.htm"));
}

TEST_F(ProgramTest, CountsWithoutEntriesGiveTheHeadingAlone) {
  for (const char* count : {"0", "-1", "abc", "0.5", "", "-0"}) {
    const auto r = run(std::string(count) + "\nnone\n1\n");
    EXPECT_EQ(r.status, 0) << count;
    EXPECT_EQ(file("none.htm"), kHeading) << count;
    EXPECT_EQ(file("none.htm").size(), 49u);
    // Nothing is shown after the seed: the transcript ends on its row.
    EXPECT_EQ(r.out, kGreeting + "Number of references?" + count +
                         "\nName of output file? [Full path, no extension]none\n\n"
                         "Random Number Seed? 1\n")
        << count;
  }
}

TEST_F(ProgramTest, LineShapesAndNumbers) {
  ASSERT_EQ(run("12\nshapes\n5\n").status, 0);
  const auto l = lines("shapes.htm");
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[0] + "\r\n", kHeading);
  for (std::size_t k = 1; k <= 12; ++k) {
    const std::string prefix = " " + std::to_string(k) + ". ";
    EXPECT_EQ(l[k].substr(0, prefix.size()), prefix);
    EXPECT_EQ(l[k].substr(l[k].size() - 5), " <br>");
    const char first = l[k][prefix.size()];
    EXPECT_TRUE(first == '"' || l[k].compare(prefix.size(), 3, "<i>") == 0) << l[k];
  }
  ASSERT_EQ(run("2.5\ntwo\n5\n").status, 0);
  EXPECT_EQ(lines("two.htm").size(), 3u);
  EXPECT_EQ(lines("two.htm")[1], l[1]);  // the same seed starts the same way
}

TEST_F(ProgramTest, TheTranscriptShowsTheScreenRowByRow) {
  ASSERT_EQ(run("2\nt\n42\n").status, 0);
  const auto r = run("2\nt\n42\n");
  const auto l = lines("t.htm");
  ASSERT_EQ(l.size(), 3u);
  std::string expected = kGreeting + "Number of references?2\nName of output file? [Full path, no extension]t\n\n" +
                         "Random Number Seed? 42\n";
  for (std::size_t k = 1; k <= 2; ++k) {
    const std::string entry = l[k].substr(4, l[k].size() - 4 - 5);  // without " k. " and " <br>"
    if (k > 1) expected += "\n";  // the line end before each later entry leaves an empty row
    for (std::size_t at = 0; at < entry.size(); at += 80) {
      std::string row = entry.substr(at, 80);
      row.erase(row.find_last_not_of(' ') + 1);
      expected += row + "\n";
    }
    if (entry.size() % 80 == 0) expected += "\n";
  }
  EXPECT_EQ(r.out, expected);
}

// The transcript shows answers as they were entered, blanks before the
// cursor included, and the open row before other output on the stream.
TEST_F(ProgramTest, TheTranscriptShowsAnswersAsEntered) {
  const std::string erased = "1" + std::string(99, 'x') + std::string(99, '\b') + "2\n";
  const struct {
    const char* what;
    std::string answers;
    std::string rows;  // the transcript's rows from the first prompt on, before the entries
  } cases[] = {
      {"erased across a row boundary", erased + "e\n1\n",
       "Number of references?12\nName of output file? [Full path, no extension]e\n\nRandom Number Seed? 1\n"},
      {"trailing blanks of an answer", "0\nx   \n\n",
       "Number of references?0\nName of output file? [Full path, no extension]x   \n\nRandom Number Seed? \n"},
      {"Esc erases the whole answer",
       "5\x1b"
       "0\nz\n1\n",
       "Number of references?0\nName of output file? [Full path, no extension]z\n\nRandom Number Seed? 1\n"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.answers);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out.substr(kGreeting.size(), c.rows.size()), c.rows) << c.what;
  }
  EXPECT_TRUE(fs::exists(dir / "x   .htm"));
  EXPECT_EQ(lines("e.htm").size(), 13u);  // the heading and 12 entries: the erased keys were not used
}

// A UTF-8 character is one key, its code page 437 code; the name reaches
// the file system as UTF-8 again.
TEST_F(ProgramTest, Utf8KeysAndNames) {
  const auto r = run("1\ncaf\xc3\xa9\n1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(dir / "caf\xc3\xa9.htm"));
  EXPECT_NE(r.out.find("]caf\xc3\xa9\n"), std::string::npos);
  // Backspace takes the whole character back.
  EXPECT_EQ(run("1\nna\xc3\xafve\b\b\bx\n1\n").status, 0);
  EXPECT_TRUE(fs::exists(dir / "nax.htm"));
  // Bytes that are not UTF-8 stay the keys they are.
  EXPECT_EQ(run("1\nold\x82\n1\n").status, 0);
  EXPECT_TRUE(fs::exists(dir / "old\xc3\xa9.htm"));
}

TEST_F(ProgramTest, APromptWaitsInThePipeWithItsBlank) {
  const testing::Started p = testing::start_program(dir.string());
  const std::string answers = "1\nwait\n";
  ASSERT_EQ(::write(p.in, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  std::string seen;
  char buffer[4096];
  while (!seen.ends_with("Random Number Seed? ")) {
    pollfd ready{p.out, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "waited for the seed prompt; saw: " << seen;
    const ssize_t n = ::read(p.out, buffer, sizeof buffer);
    ASSERT_GT(n, 0) << seen;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_EQ(::write(p.in, "7\n", 2), 2);
  ::close(p.in);
  while (testing::read_within(p.pid, p.out, buffer, sizeof buffer) > 0) {
  }
  ::close(p.out);
  EXPECT_EQ(testing::wait_for(p.pid), 0);
}

TEST_F(ProgramTest, OutputNames) {
  ASSERT_EQ(run("1\n\"with, comma\"\n1\n").status, 0);
  EXPECT_TRUE(fs::exists(dir / "with, comma.htm"));
  ASSERT_EQ(run("1\ncut,here\n1\n").status, 0);
  EXPECT_TRUE(fs::exists(dir / "cut.htm"));
  ASSERT_EQ(run("1\nreport.txt\n1\n").status, 0);
  EXPECT_TRUE(fs::exists(dir / "report.txt.htm"));
  ASSERT_EQ(run("1\nLower\n1\n").status, 0);
  EXPECT_TRUE(fs::exists(dir / "Lower.htm"));
  ASSERT_EQ(run("0\n\n1\n").status, 0);
  EXPECT_EQ(file(".htm"), kHeading);

  { std::ofstream(dir / "old.htm", std::ios::binary) << std::string(5000, 'o'); }
  ASSERT_EQ(run("1\nold\n1\n").status, 0);
  EXPECT_EQ(lines("old.htm").size(), 2u);
  EXPECT_EQ(file("old.htm").find('o' + std::string(10, 'o')), std::string::npos);
}

TEST_F(ProgramTest, ErrorStops) {
  const struct {
    const char* name;
    std::string input;
    int status;
    std::string last_row;
    bool seed_prompt_shown;
  } cases[] = {
      {"missing directory", "1\nno/such/dir\n1\n", 76, "Error 76 at pgm-ctr: 8", false},
      {"count beyond single range", "1E39\nx\n1\n", 6, "Error 6 at pgm-ctr: 5", false},
      {"seed beyond single range", "1\nx\n1E39\n", 6, "Error 6 at pgm-ctr: 9", true},
      {"input ends before the seed", "1\nx\n", 62, "Error 62 at pgm-ctr: 9", true},
      {"no input at all", "", 62, "Error 62 at pgm-ctr: 5", false},
      {"keyboard as output", "1\nKYBD:\n1\n", 54, "Error 54 at pgm-ctr: 8", false},
      {"wildcard", "1\nout*\n1\n", 64, "Error 64 at pgm-ctr: 8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.input);
    EXPECT_EQ(r.status, c.status);
    ASSERT_GE(r.out.size(), c.last_row.size() + 1);
    // The message stands on a row of its own, with no line end after it.
    EXPECT_EQ(r.out.substr(r.out.size() - c.last_row.size() - 2), "\n" + c.last_row + "\n");
    EXPECT_EQ(r.out.find("Random Number Seed?") != std::string::npos, c.seed_prompt_shown);
  }
  EXPECT_FALSE(fs::exists(dir / "x.htm") && !file("x.htm").empty());  // the seed failed before the heading
}

TEST_F(ProgramTest, EndOfInputAfterSomeCharactersEndsTheLine) {
  const auto r = run("1\nlast\n42");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines("last.htm").size(), 2u);
}

// The first entry for seeds 0, 1 and 42, derived by hand from the draws of
// an independent copy of the generator below: draw 1 decides the kind
// (below 0.2 a book, above 0.8 a chapter), draw 2 is the first subject's
// branch draw, and the words follow from the pick rule 1 + floor(N x D).
TEST_F(ProgramTest, SeedVectorsThroughTheWholeProgram) {
  const auto draws = [](std::uint32_t state, int n) {
    std::vector<double> u;
    for (int i = 0; i < n; ++i) {
      state = state * 134775813u + 1u;
      u.push_back((state >> 1) / 2147483648.0);
    }
    return u;
  };
  const auto word = [](List list, double u) {
    const auto w = words(list);
    const int p = std::min<int>(1 + static_cast<int>(std::floor(w.size() * double(float(u)))), int(w.size()));
    return std::string(w[static_cast<std::size_t>(p - 1)]);
  };

  // Seed 0: draw 1 is exactly 0, a book; draw 2 (0.031) is below 1/6, so
  // the first subject is the SocialGroups word of draw 3 (0.861: "Asians").
  auto u = draws(0x00000000, 3);
  ASSERT_EQ(u[0], 0.0);
  ASSERT_LT(u[1], 1.0 / 6);
  EXPECT_EQ(word(List::kSocialGroups, u[2]), "Asians");
  ASSERT_EQ(run("1\ns0\n0\n").status, 0);
  EXPECT_EQ(lines("s0.htm")[1].substr(0, 7), " 1. <i>");

  // Seed 1: draw 1 is 0.240234375, an article; draw 2 (0.2326) is in
  // [1/6, 1/3), a category phrase: category of draw 3 ("Motherhood"), group,
  // adjective, then its choice draw 6 below 0.5 keeps the category alone.
  // The subject-count draw 7 is above 0.8, so the subject list is that word.
  u = draws(0x3F800000, 7);
  ASSERT_EQ(u[0], 0.240234375);
  ASSERT_TRUE(u[1] >= 1.0 / 6 && u[1] < 1.0 / 3);
  ASSERT_LT(float(u[5]), 0.5f);
  ASSERT_GT(float(u[6]), 0.8f);
  const std::string motherhood = word(List::kSocialCategories, u[2]);
  EXPECT_EQ(motherhood, "Motherhood");
  ASSERT_EQ(run("1\ns1\n1\n").status, 0);
  const std::string one = lines("s1.htm")[1];
  EXPECT_EQ(one.substr(0, 5), " 1. \"");
  // The shape draw, much later, puts the subject list after the head title.
  EXPECT_NE(one.find(": " + motherhood + " "), std::string::npos) << one;
  EXPECT_NE(one.find("\", <i>"), std::string::npos);

  // Seed 42: draw 1 is 0.9171142578125, a chapter; draw 2 (0.742) is in
  // [1/2, 5/6), a doctrine phrase: the Doctrines word of draw 3, and its
  // choice draw 4 below 0.5 keeps it alone ("Capitalism").
  u = draws(0x42280000, 4);
  ASSERT_EQ(u[0], 0.9171142578125);
  ASSERT_TRUE(u[1] >= 0.5 && u[1] < 5.0 / 6);
  ASSERT_LT(float(u[3]), 0.5f);
  const std::string doctrine = word(List::kDoctrines, u[2]);
  EXPECT_EQ(doctrine, "Capitalism");
  ASSERT_EQ(run("1\ns42\n42\n").status, 0);
  const std::string chapter = lines("s42.htm")[1];
  EXPECT_EQ(chapter.substr(0, 5), " 1. \"");
  EXPECT_NE(chapter.find(": " + doctrine + " "), std::string::npos) << chapter;
  EXPECT_NE(chapter.find("\" in <i>"), std::string::npos);
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

TEST_F(ProgramTest, FullDiskStopsWithTheErrorLineAndKeepsWholeLines) {
  const auto r = testing::run_program("50\nfull\n42\n", dir.string(), {.file_size = 1000});
  EXPECT_EQ(r.status, 61);
  EXPECT_TRUE(r.out.ends_with("\n\nError 61 at pgm-ctr: 12\n")) << r.out.substr(r.out.size() - 40);
  // The last write stored only part of its bytes; the file is cut back to
  // its last whole line.
  const std::string content = file("full.htm");
  EXPECT_LT(content.size(), 1000u);
  EXPECT_GT(content.size(), 1000u - 200);
  EXPECT_TRUE(content.ends_with(" <br>\r\n"));
  const auto whole = lines_of(content);
  ASSERT_GE(whole.size(), 3u);
  for (std::size_t k = 1; k < whole.size(); ++k) {
    EXPECT_EQ(whole[k].substr(0, std::to_string(k).size() + 3), " " + std::to_string(k) + ". ");
    EXPECT_EQ(whole[k].substr(whole[k].size() - 5), " <br>");
  }
}

TEST_F(ProgramTest, ConsoleDeviceFollowsTheScreen) {
  const auto r = run("1\ncons:\n42\n");
  EXPECT_EQ(r.status, 0);
  // What the screen showed before each line written to the device comes
  // before it on standard output.
  const std::size_t prompt = r.out.find("Random Number Seed?");
  const std::size_t heading = r.out.find("<div align=\"center\"><b>REFERENCES</b><br></div>\r\n");
  const std::size_t shown = r.out.find("\n\"The ");  // the entry's first screen row
  const std::size_t line = r.out.find(" 1. \"The ");
  ASSERT_NE(prompt, std::string::npos);
  ASSERT_NE(heading, std::string::npos);
  ASSERT_NE(shown, std::string::npos);
  ASSERT_NE(line, std::string::npos);
  EXPECT_LT(prompt, heading);
  EXPECT_LT(shown, line);
  // The open seed row is written whole before the heading, which starts a line.
  EXPECT_NE(r.out.find("Random Number Seed? 42\n<div align="), std::string::npos);
  // Every row of the screen is still written once.
  EXPECT_EQ(r.out.find("Random Number Seed?"), r.out.rfind("Random Number Seed?"));
  EXPECT_EQ(r.out.find("\n 42\n"), std::string::npos);
}

// The program cleans up, then dies by the signal: a shell's $? is 143.
TEST_F(ProgramTest, SigtermEndsTheProgramWith143) {
  const auto p = testing::start_program(dir.string());
  const std::string answers = "3\nterm\n";  // the seed never comes: the program waits
  ASSERT_EQ(::write(p.in, answers.data(), answers.size()), ssize_t(answers.size()));
  // The prompt's row is written out when the answer is awaited.
  std::string seen;
  char buffer[4096];
  while (seen.find("Random Number Seed?") == std::string::npos) {
    pollfd ready{p.out, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "no seed prompt; seen: " << seen;
    const ssize_t n = ::read(p.out, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  ::kill(p.pid, SIGTERM);
  EXPECT_EQ(testing::wait_for(p.pid), 143);
  ::close(p.in);
  ::close(p.out);
  EXPECT_TRUE(fs::exists(dir / "term.htm"));
}

// An entry whose length is a multiple of 80 fills its last row exactly, so
// the line end after it leaves an empty row and the next entry's line end a
// second one.
TEST_F(ProgramTest, EntryFillingItsLastRowLeavesTwoEmptyRows) {
  int seed = 0;
  for (int s = 1; s < 100000 && seed == 0; ++s) {
    if (ReferenceGenerator(static_cast<float>(s)).next_entry().size() % 80 == 0) seed = s;
  }
  ASSERT_NE(seed, 0);
  const auto r = run("2\nfull-row\n" + std::to_string(seed) + "\n");
  ASSERT_EQ(r.status, 0);
  const std::string first = ReferenceGenerator(static_cast<float>(seed)).next_entry();
  const std::size_t at = r.out.find("Random Number Seed? " + std::to_string(seed) + "\n");
  ASSERT_NE(at, std::string::npos);
  std::string rows;
  for (std::size_t i = 0; i < first.size(); i += 80) rows += first.substr(i, 80) + "\n";
  const std::size_t entry_at = at + 21 + std::to_string(seed).size();
  EXPECT_EQ(r.out.substr(entry_at, rows.size() + 2), rows + "\n\n");
  EXPECT_NE(r.out[entry_at + rows.size() + 2], '\n');  // the second entry follows
}

}  // namespace
}  // namespace quorvex
