#!/usr/bin/env python3
"""Makes one-line breaking changes to a copy of the tree, one at a time, and
checks that the test suite fails on each. Slow (a build and all tests per
change), so it is run by hand, not by CI:

    python3 tests/mutants/run.py [NAME ...]

Each change must be found in its file exactly once. A change marked
"sanitized" is tested in a build with the address and undefined-behaviour
sanitizers: a read past the end of an array shows only there. A change
marked "big-endian" is tested by the golden files of a static s390x build
run under qemu-s390x: byte order shows only there. One marked "x87" is
tested by the golden files of a static i686 Release build (the x87 unit)
under qemu-i386: a draw compared before it is rounded shows only there."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

MUTANTS = [
    ("two vocabulary words swapped", "src/generator/vocabulary.cpp",
     '"Women", "Workers",', '"Workers", "Women",'),
    ("autowrap not given back", "src/terminal/escape_sequences.hpp",
     "{kAutowrapOff, kAutowrapOn}", '{kAutowrapOff, ""}'),
    ("scroll region not given back", "src/terminal/escape_sequences.hpp",
     "{kWindowRegion, kWholeRegion}", '{kWindowRegion, ""}'),
    ("colours not given back", "src/terminal/escape_sequences.hpp",
     "{kGreyOnBlack, kDefaultColours}", '{kGreyOnBlack, ""}'),
    ("SIGHUP not handled", "src/posix/signals.hpp", " SIGHUP,", ""),
    ("SIGQUIT not handled", "src/posix/signals.hpp", " SIGQUIT,", ""),
    ("SIGUSR1 not handled", "src/posix/signals.hpp", " SIGUSR1,", ""),
    ("the real-time signals not handled", "src/posix/signals.hpp",
     "  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);\n", ""),
    ("Ctrl-Z keeps the terminal", "src/terminal/terminal.cpp",
     "  const int saved_errno = errno;\n  give_back_terminal();", "  const int saved_errno = errno;"),
    ("wrong glyph for 0x82", "src/text/cp437.cpp",
     '"\\xc3\\x87", "\\xc3\\xbc", "\\xc3\\xa9"', '"\\xc3\\x87", "\\xc3\\xbc", "\\xc3\\xa8"'),
    ("entries made never shown while the run goes on", "src/console/console.cpp",
     "  if (output_) output_->output_due();\n", ""),
    ("kind threshold off at 0.8", "src/generator/entry_composer.cpp",
     "if (kind_draw <= 0.8f)", "if (kind_draw < 0.8f)"),
    ("ties rounded away from zero at 64 bits", "src/text/number_reader.cpp",
     "(!numerator.is_zero() || (significand & 1) != 0)", "(true)"),
    ("line end without CR", "src/output/bibliography.hpp",
     'kLineEnd = "\\r\\n";', 'kLineEnd = "\\n";'),
    ("a line in two write calls", "src/posix/channels.cpp",
     "  write_bytes(open, line_);\n", "  write_bytes(open, std::string_view(line_).substr(0, 1));\n"
     "  write_bytes(open, std::string_view(line_).substr(1));\n"),
    ("answer limit 256", "src/console/console.hpp",
     "kMaxLineLength = 255", "kMaxLineLength = 256"),
    ("error line with an extra blank", "src/runtime/runtime_error.cpp",
     'text += " at pgm-ctr: ";', 'text += " at pgm-ctr:  ";'),
    ("byte 0 allowed in a name", "src/output/output.cpp",
     'std::string_view("*?\\0", 3)', 'std::string_view("*?", 2)'),
    ("no lock against a second writer", "src/posix/channels.cpp",
     "::flock(fd, LOCK_EX | LOCK_NB)", "0"),
    ("a file that holds something not emptied", "src/posix/channels.cpp",
     "info.st_size != 0 && !empty_file", "info.st_size == 0 && !empty_file"),
    ("a torn line not cut back", "src/posix/channels.cpp",
     "::ftruncate(open.file.fd(), open.whole_lines)", "0"),
    ("file-size limit ends by its signal", "src/program/main.cpp",
     "  std::signal(SIGXFSZ, SIG_IGN);\n", ""),
    ("no memory held back", "src/program/out_of_memory.cpp",
     "g_reserve = static_cast<char*>(std::malloc(64 * 1024));", "g_reserve = nullptr;"),
    ("UTF-8 characters not found in the code page", "src/text/cp437.cpp",
     "if (c == code && (byte < 0x20 || byte >= 0x7F)) return byte;", "(void)c;"),
    ("rows scrolled since the last frame never sent in full", "src/terminal/vt_display.cpp",
     "} else if (!in_order_ || !draw_in_full(kFullBytes)) {", "} else if (true) {"),
    ("a row scrolled in left to the terminal's erase", "src/terminal/vt_display.cpp",
     "shown_.painted[bottom] = erase_paints_;", "shown_.painted[bottom] = true;"),
    ("plain lines never skip a pile", "src/terminal/line_display.cpp",
     "  } else if (!settle && !send_in_full(kFullBytes)) {", "  } else if (false) {"),
    ("the transcript written in small blocks", "src/console/transcript_display.cpp",
     "  if (out_.size() >= kWriteBytes) write_out();", "  write_out();"),
    ("a resize not followed", "src/terminal/terminal.cpp",
     'extern "C" void on_resize(int) { g_resized = 1; }', 'extern "C" void on_resize(int) {}'),
    ("a waiting prompt without its blank", "src/console/transcript_display.cpp",
     "screen_.row_text(screen_.row()).substr(0, static_cast<std::size_t>(screen_.column() - 1))",
     "shown(screen_.row_content(screen_.row()))"),
    ("answer rows written before the answer ends", "src/console/transcript_display.cpp",
     "  if (in_answer_) return;", ""),
    ("CONS: behind the screen on a terminal", "src/program/main.cpp",
     "ScreenDevices devices(console, terminal.output_is_screen());", "ScreenDevices devices(console, false);"),
    ("another version", "CMakeLists.txt", "project(quorvex VERSION 1.3", "project(quorvex VERSION 1.4"),
    ("a whole number's text in the machine's byte order", "src/text/number_text.cpp",
     "for (std::size_t i = 0; i < out.bytes.size(); ++i) out.bytes[i] = static_cast<char>(text >> 8 * i);",
     "std::memcpy(out.bytes.data(), &text, 8);", "big-endian"),
    ("a whole number with a digit too few", "src/text/number_text.cpp",
     "(whole >= 100) + (whole >= 1000)", "(whole >= 100) + (whole > 1000)"),
    ("copies run past the vocabulary's end", "src/generator/vocabulary.cpp",
     "std::array<char, kWordBytes + kCopyWidth> arena{};", "std::array<char, kWordBytes + 1> arena{};", "sanitized"),
    ("a text's capacity not checked", "src/text/text_buffer.hpp",
     "if (size_ + (part_size(parts) + ... + 0) > Capacity) text_too_long();", ""),
    ("a worker takes signals", "src/engine/composed_entries.cpp",
     "  pthread_sigmask(SIG_SETMASK, &mask, &previous);\n", ""),
    ("a worker blocks its own faults", "src/engine/composed_entries.cpp",
     "sigdelset(&mask, fault);", "(void)fault;"),
    ("a stop ends with its status, not by its signal", "src/program/main.cpp",
     "    if (outcome.stop_signal != 0) die_by(outcome.stop_signal);\n", ""),
    ("no fresh row for the prompt", "src/terminal/terminal.cpp",
     'if (g_taken.screen_fd >= 0 && !g_taken.fresh_row) write_raw(g_taken.screen_fd, "\\r\\n", 2);', ""),
    ("the terminal taken in the background", "src/terminal/terminal.cpp",
     "if (g_taken.ended || !g_taken.away || (job_terminal() >= 0 && !in_foreground())) return;",
     "if (g_taken.ended || !g_taken.away) return;"),
    ("the terminal written on in the background", "src/terminal/descriptors.cpp",
     "    if (still_ours && !still_ours()) return 0;\n", ""),
    ("the wait keeps the stop signals blocked", "src/posix/signals.cpp",
     "timeout_ms < 0 ? nullptr : &limit, &during)", "timeout_ms < 0 ? nullptr : &limit, nullptr)"),
    ("a character cut off by the end of input comes after it", "src/console/byte_keys.cpp",
     "      bytes_.end(keys_);\n", ""),
    ("the lone-Esc timeout applied to a character's bytes", "src/terminal/keyboard.cpp",
     "decoder_.escape_pending() ? kEscapeTimeoutMs", "decoder_.pending() ? kEscapeTimeoutMs"),
    ("no POSIX record lock", "src/posix/channels.cpp", "  return locked == 0;\n}", "  return true;\n}"),
    ("standard output written as the file", "src/posix/channels.cpp",
     "!stream.empty() && !S_ISCHR(info.st_mode)", "false && !S_ISCHR(info.st_mode)"),
    ("a device written non-blocking", "src/posix/file.cpp",
     "      writes_block_unless_a_pipe(fd);\n", "      (void)writes_block_unless_a_pipe;\n"),
    ("the screen not shown before a blocked write", "src/posix/channels.cpp",
     "  if (screen_) screen_->before_wait();\n  while (wait_ready", "  while (wait_ready"),
    ("a worker writes over a window being read", "src/engine/composed_entries.cpp",
     "next_window_ < released_ + ring_.size()", "next_window_ <= released_ + ring_.size()"),
    ("the workers not stopped", "src/engine/composed_entries.cpp",
     "    stopping_ = true;\n", ""),
    ("a window met on the generator's state alone", "src/engine/composed_entries.cpp",
     "if (starts[index - 1] == start)", "if (starts[index - 1].lcg == start.lcg)"),
    ("a window's walk starts where the run does", "src/engine/composed_entries.cpp",
     "  EntryStart start = run_start_;\n  if (id > 0) {", "  EntryStart start = run_start_;\n  if (false) {"),
    ("an entry read from the last byte of the one before", "src/engine/composed_entries.hpp",
     "(i == 0 ? 0 : ends[i - 1]) + room;", "(i == 0 ? 0 : ends[i - 1]) + room - 1;"),
    ("a line's prefix with too little room", "src/output/bibliography.hpp",
     "kEntryPrefixRoom = 18;", "kEntryPrefixRoom = 12;"),
    ("a window's lines numbered from the window's start", "src/engine/composed_entries.cpp",
     "window.room, position_, count, first, prefixes_);", "window.room, position_, count, position_ + 1, prefixes_);"),
    ("lines made in place where the numbers outgrow the room", "src/engine/composed_entries.cpp",
     "if (window.room >= EntryPrefixes::room_up_to(last)) {", "if (true) {"),
    ("the lines composed in turn before an error dropped", "src/engine/composed_entries.cpp",
     "      if (turn_ends_.empty()) throw;\n", "      throw;\n"),
    ("a window's lines past the count", "src/engine/composed_entries.cpp",
     "std::min<std::uint64_t>(window.ends.size() - position_, unread_)", "window.ends.size() - position_"),
    ("a single draw truncated, not rounded", "src/generator/generator_state.hpp",
     "rounded_to_single(RandomSource::advance(lcg_state_))", "(RandomSource::advance(lcg_state_) & ~0x7Fu)"),
    ("a single draw rounded by the floating-point unit", "src/generator/generator_state.hpp",
     "static_cast<float>(rounded_to_single(RandomSource::advance(lcg_state_))) * 0x1p-31f",
     "static_cast<float>(static_cast<std::int32_t>(RandomSource::advance(lcg_state_))) * 0x1p-31f", "x87"),
    ("a pick's shortcut over too short a span", "src/generator/generator_state.hpp",
     "(output + 64) * n >> 31", "(output + 32) * n >> 31"),
    ("the small numbers' table a digit short", "src/text/number_text.cpp",
     "const int digits = 1 + (n >= 10) + (n >= 100) + (n >= 1000);", "const int digits = 1 + (n >= 10) + (n >= 100);"),
    ("the terminal taken again after a fault", "src/terminal/terminal.cpp",
     "if (g_taken.ended || !g_taken.away", "if (!g_taken.away"),
    ("a fault leaves a torn line", "src/terminal/terminal.cpp", "  cut_back_guarded_file();\n", ""),
    ("output suspended by Ctrl-S not resumed at the way out", "src/terminal/terminal.cpp",
     "    without.c_iflag &= ~static_cast<tcflag_t>(IXON);\n", ""),
    ("a leased file refused", "src/posix/file.cpp", "e == EWOULDBLOCK && lease_wait_ms != 0", "false"),
    ("every line written at the file's start", "src/posix/channels.cpp",
     "lines.size() - done, open.written);", "lines.size() - done, 0);"),
    ("a stop drops the transcript's bytes it held back", "src/console/transcript_display.cpp",
     "  int result = sink_.write(out_, !finishing_ || patient_, written);\n  // What a stop kept from being written stays for the end, after what was:\n  // the transcript never has a hole.\n  out_.erase(0, written);",
     "  int result = sink_.write(out_, !finishing_ || patient_, written);\n  out_.clear();"),
    ("the last frame sends no rows to the scrollback", "src/terminal/vt_display.cpp",
     "  if (settling) {\n    settle();", "  if (settling && false) {\n    settle();"),
    ("the first frame in place overwrites what was shown", "src/terminal/vt_display.cpp",
     "      scroll_off();\n      cut_ = true;\n    }\n    sent_line_ = shown_.top_line;", "      cut_ = true;\n    }\n    sent_line_ = shown_.top_line;"),
    ("an entry of whole rows counted one line short", "src/console/console.hpp",
     " + (length % columns == 0 ? 1 : 0);", ";"),
    ("an entry number's kept text used across a rounding tie", "src/output/bibliography.cpp",
     " && entry_number % 10 != 5 && entry_number % 10 != 6;", " && entry_number % 10 != 6;"),
]


def main():
    chosen = [m for m in MUTANTS if len(sys.argv) == 1 or m[0] in sys.argv[1:]]
    work = tempfile.mkdtemp(prefix="quorvex-mutants-")
    src = os.path.join(work, "src")
    shutil.copytree(ROOT, src, ignore=shutil.ignore_patterns(".git", "build*"))
    builds = {}

    def build_dir(sanitized):
        if sanitized not in builds:
            build = os.path.join(work, "build-sanitize" if sanitized else "build")
            options = ["-DQUORVEX_SANITIZE=ON", "-DCMAKE_BUILD_TYPE=Debug"] if sanitized else [
                "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
            subprocess.run(["cmake", "-S", src, "-B", build, "-DQUORVEX_TESTS=ON"] + options, check=True,
                           capture_output=True)
            builds[sanitized] = build
        return builds[sanitized]

    # A static build for another machine, its golden files under the emulator.
    cross = {"big-endian": ("s390x", "s390x-linux-gnu-g++", "qemu-s390x", "RelWithDebInfo"),
             "x87": ("i686", "i686-linux-gnu-g++", "qemu-i386", "Release")}

    def cross_golden(machine, compiler, emulator, build_type):
        build = os.path.join(work, "build-" + machine)
        made = subprocess.run(["cmake", "-S", src, "-B", build, "-DQUORVEX_TESTS=OFF", "-DCMAKE_BUILD_TYPE=" + build_type,
                               "-DCMAKE_CXX_COMPILER=" + compiler, "-DCMAKE_EXE_LINKER_FLAGS=-static",
                               "-DQUORVEX_TERMINFO=OFF"],
                              capture_output=True).returncode == 0 and subprocess.run(
            ["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target", "quorvex"],
            capture_output=True).returncode == 0
        if not made:
            return "caught by the build"
        golden = subprocess.run([sys.executable, os.path.join(src, "tests", "golden", "golden_test.py"),
                                 os.path.join(build, "quorvex"), "--emulator", emulator], capture_output=True)
        return f"caught by golden_files on {machine}" if golden.returncode != 0 else "NOT CAUGHT"

    missed = []
    for name, path, old, new, *how in chosen:
        build = build_dir(how == ["sanitized"])
        file = os.path.join(src, path)
        with open(file, encoding="latin-1") as f:
            original = f.read()
        if original.count(old) != 1:
            print(f"?? {name}: the text to change is not found once in {path}")
            missed.append(name)
            continue
        with open(file, "w", encoding="latin-1") as f:
            f.write(original.replace(old, new))
        built = None if how and how[0] in cross else subprocess.run(
            ["cmake", "--build", build, "-j", str(os.cpu_count() or 2)], capture_output=True)
        if built is None:
            result = cross_golden(*cross[how[0]])
            if result == "NOT CAUGHT":
                missed.append(name)
        elif built.returncode != 0:
            result = "caught by the build"
        else:
            tests = subprocess.run(["ctest", "--test-dir", build, "-j", str(os.cpu_count() or 2)],
                                   capture_output=True, text=True)
            failed = [l.split(" - ", 1)[1].split(" (")[0] for l in tests.stdout.splitlines() if " - " in l]
            result = f"caught by {', '.join(failed[:4])}" if tests.returncode != 0 else "NOT CAUGHT"
            if tests.returncode == 0:
                missed.append(name)
        print(f"{name}: {result}", flush=True)
        with open(file, "w", encoding="latin-1") as f:
            f.write(original)
    shutil.rmtree(work, ignore_errors=True)
    print(f"{len(chosen) - len(missed)} of {len(chosen)} changes caught")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
