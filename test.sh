#!/usr/bin/env bash
# The one test command. Checks that what the tests need is here (as root it
# installs what is missing from Debian's packages; otherwise it names them),
# then runs every check, each build in a directory of its own with the tests
# forced on:
#   - the style of .clang-format, and the refusal of -ffast-math builds;
#   - a g++ build (with the benchmarks), the same under AddressSanitizer and
#     UndefinedBehaviorSanitizer, under ThreadSanitizer, and a clang++ build,
#     all with warnings as errors (the golden files then prove both
#     compilers write the same bytes);
#   - the Release build (optimised at link time): its golden files, and its
#     installed libraries linked by a clang++ project;
#   - static builds for other machines, whose golden-file test runs under
#     the user-mode emulator: big-endian s390x and ppc64, and the 32-bit x87
#     unit (i686) with g++ in the default build type and in Release and with
#     clang++ in Release (the golden files' band seeds catch a draw compared
#     before it is rounded to single precision);
#   - the program's core built for wasm32-wasi, run under Node against the
#     native program, and the web page in headless Chromium against it;
#   - this script's own check of what it needs, with a tool hidden.
# Each build's tests include the documents against the program.
# At the end one line a check and "N passed, N failed, N skipped"; a check
# that did not run is named with the reason. Under CI (CI=true) a skip is a
# failure; elsewhere a run with skips is never reported as all passed.
#
#   ./test.sh              everything
#   ./test.sh --needs      only the check of what is needed
# QUORVEX_NO_INSTALL=1 forbids installing, also as root.
set -uo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1

# What the checks need: a command and the Debian package that brings it, or
# a package checked by name (libraries).
commands=(cmake:cmake make:make g++:g++ python3:python3 git:git tmux:tmux strace:strace
  clang++:clang clang-format:clang-format qemu-s390x:qemu-user qemu-i386:qemu-user qemu-ppc64:qemu-user
  s390x-linux-gnu-g++:g++-s390x-linux-gnu i686-linux-gnu-g++:g++-i686-linux-gnu
  powerpc64-linux-gnu-g++:g++-powerpc64-linux-gnu node:nodejs wasm-ld-14:lld-14 wasm-opt:binaryen chromium:chromium)
libraries=(libgtest-dev libbenchmark-dev libclang-rt-14-dev libncurses-dev wasi-libc libc++-14-dev-wasm32
  libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 python3-fonttools fonts-dejavu-core)

missing_packages() {
  local entry missing=()
  for entry in "${commands[@]}"; do
    command -v "${entry%%:*}" >/dev/null 2>&1 || missing+=("${entry#*:}")
  done
  for entry in "${libraries[@]}"; do
    dpkg-query -W -f='${Status}' "$entry" 2>/dev/null | grep -q "ok installed" || missing+=("$entry")
  done
  ((${#missing[@]})) && printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' '
  return 0
}

check_needs() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ] && [ -z "${QUORVEX_NO_INSTALL:-}" ] && command -v apt-get >/dev/null; then
    echo "== installing: $missing"
    # shellcheck disable=SC2086
    if DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >/dev/null; then
      missing=$(missing_packages)
      [ -z "$missing" ] && return 0
    fi
  fi
  echo "test.sh: missing Debian packages: $missing" >&2
  echo "install them with: apt-get install -y --no-install-recommends $missing" >&2
  return 1
}

if [ "${1:-}" = --needs ]; then
  check_needs
  exit
fi
check_needs || exit 1

summary=()
passed=0 failed=0 skipped=0
note() { # name, then passed|failed|skipped, then what to say
  summary+=("$(printf '%-8s %-22s %s' "$2" "$1" "$3")")
  case $2 in
    passed) passed=$((passed + 1)) ;;
    failed) failed=$((failed + 1)) ;;
    *) skipped=$((skipped + 1)) ;;
  esac
}

# A check that is one command: passed or failed.
check() { # name, then the command
  local name=$1
  shift
  echo "== $name"
  if "$@"; then note "$name" passed ""; else note "$name" failed "(see its output above)"; fi
}

# A build and its tests; each test counts, and a test that skipped itself is
# named with its reason.
build_and_test() { # directory, then configure arguments
  local dir=$1 result
  shift
  echo "== $dir"
  if ! cmake -S . -B "$dir" -DQUORVEX_TESTS=ON "$@" || ! cmake --build "$dir" -j "$jobs"; then
    note "$dir" failed "did not build"
    return
  fi
  rm -f "$dir/tests.xml"
  local status=0 p f s
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 300 \
    --output-junit "$PWD/$dir/tests.xml" || status=$?
  if ! result=$(python3 tests/ctest_summary.py "$dir/tests.xml"); then
    note "$dir" failed "no test report"
    return
  fi
  read -r p f s <<<"$(head -1 <<<"$result")"
  if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then # ctest failed outside any test (none found, say)
    f=1
    result+=$'\n'"failed  ctest itself (status $status)"
  fi
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  summary+=("$(printf '%-8s %-22s %s passed, %s failed, %s skipped' "build" "$dir" "$p" "$f" "$s")")
  while IFS= read -r line; do summary+=("         $line"); done < <(tail -n +2 <<<"$result")
}

style() { git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror; }

refuses_fast_math() {
  local flags out status=0
  for flags in "-DCMAKE_CXX_FLAGS=-ffast-math" "-DCMAKE_CXX_FLAGS_RELEASE=-Ofast" "-DCMAKE_EXE_LINKER_FLAGS=-mpc32" \
    "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,-mpc32" "-DCMAKE_CXX_STANDARD_LIBRARIES=-mpc32" \
    "-DCMAKE_CXX_FLAGS=-O2 -fsingle-precision-constant" "-DCMAKE_CXX_FLAGS_MINSIZEREL=-fno-signed-zeros"; do
    rm -rf build-refused
    if out=$(cmake -S . -B build-refused -DCMAKE_BUILD_TYPE=Release "$flags" 2>&1) ||
      ! grep -q "holds '.*': quorvex needs exact" <<<"$out"; then
      echo "a build with $flags was not refused with its reason" >&2
      status=1
    fi
  done
  # A safe option whose name is like a refused one's is taken.
  rm -rf build-refused
  if ! cmake -S . -B build-refused -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=-fdenormal-fp-math=ieee" >/dev/null 2>&1; then
    echo "a build with -fdenormal-fp-math=ieee was refused" >&2
    status=1
  fi
  # Past the configure check, the headers stop a compile whose constants
  # are single precision.
  if echo '#include "text/text.hpp"' | g++ -std=c++20 -fsingle-precision-constant -Isrc -x c++ -fsyntax-only - 2>/dev/null; then
    echo "a compile with -fsingle-precision-constant was not stopped" >&2
    status=1
  fi
  rm -rf build-refused
  return $status
}

# A static build for another machine, its golden files under the emulator.
cross_golden() { # name, emulator, build type, then configure arguments
  local name=$1 emulator=$2 type=$3
  shift 3
  rm -rf "build-$name"
  cmake -S . -B "build-$name" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DQUORVEX_TESTS=OFF -DQUORVEX_WERROR=ON -DQUORVEX_TERMINFO=OFF "$@" >/dev/null &&
    cmake --build "build-$name" -j "$jobs" --target quorvex >/dev/null &&
    python3 tests/golden/golden_test.py "build-$name/quorvex" --emulator "$emulator"
}

# The Release build, optimised at link time: its golden files, and its
# installed libraries linked by another compiler (they hold fat objects).
release_build() {
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF -DQUORVEX_WERROR=ON >/dev/null &&
    cmake --build build-release -j "$jobs" >/dev/null &&
    python3 tests/golden/golden_test.py build-release/quorvex &&
    CONSUMER_CXX=clang++ bash tests/install/install_test.sh build-release .
}

# The program's core and the layers below it built for wasm32-wasi with a
# WASI host of its own: under Node, its golden files, error stops and
# random answers give the native program's bytes.
wasi_build() {
  rm -rf build-wasi
  cmake -S . -B build-wasi -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DQUORVEX_WERROR=ON >/dev/null &&
    cmake --build build-wasi -j "$jobs" >/dev/null &&
    python3 tests/golden/golden_test.py build-wasi/quorvex.wasm --emulator "node --no-warnings $PWD/tests/wasi/run_wasi.js" &&
    python3 tests/wasi/wasi_test.py build-test/quorvex build-wasi/quorvex.wasm
}

# The page in headless Chromium beside the native program: downloads, typed
# screens, glyph widths, a million entries, its size.
page() { python3 tests/web/page_test.py build-test/quorvex build-wasi/quorvex.html; }

# With a needed tool hidden from PATH, the check of needs must fail and
# name its package.
names_a_missing_package() {
  local hidden out status=0
  hidden=$(mktemp -d)
  for tool in /usr/bin/* /bin/*; do
    [ "$(basename "$tool")" = tmux ] || ln -sf "$tool" "$hidden/" 2>/dev/null
  done
  out=$(PATH=$hidden QUORVEX_NO_INSTALL=1 bash ./test.sh --needs 2>&1) || status=$?
  rm -rf "$hidden"
  [ "$status" -ne 0 ] && grep -q "missing Debian packages: .*tmux" <<<"$out" ||
    { echo "status $status, said: $out" >&2; return 1; }
}

check style style
check fast-math-refused refuses_fast_math
check needs-named names_a_missing_package
# Warnings are errors here; the first build also compiles the benchmarks
# (they are run by hand, see the README), so that they keep building.
build_and_test build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DQUORVEX_WERROR=ON \
  -DQUORVEX_BENCH=ON
build_and_test build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON -DCMAKE_CXX_COMPILER=g++ \
  -DQUORVEX_WERROR=ON
# Entries are composed by workers beside the main thread.
build_and_test build-thread-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_THREAD_SANITIZE=ON \
  -DCMAKE_CXX_COMPILER=g++ -DQUORVEX_WERROR=ON
build_and_test build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQUORVEX_WERROR=ON
check release release_build
check wasi wasi_build
check page page
check golden-s390x cross_golden s390x qemu-s390x RelWithDebInfo -DCMAKE_CXX_COMPILER=s390x-linux-gnu-g++
check golden-ppc64 cross_golden ppc64 qemu-ppc64 RelWithDebInfo -DCMAKE_CXX_COMPILER=powerpc64-linux-gnu-g++
check golden-i686 cross_golden i686 qemu-i386 RelWithDebInfo -DCMAKE_CXX_COMPILER=i686-linux-gnu-g++
check golden-i686-release cross_golden i686-release qemu-i386 Release -DCMAKE_CXX_COMPILER=i686-linux-gnu-g++
check golden-i686-clang cross_golden i686-clang qemu-i386 Release -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_COMPILER_TARGET=i686-linux-gnu -DCMAKE_CXX_FLAGS=-march=i686

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed, $skipped skipped"
if [ "$failed" -ne 0 ]; then exit 1; fi
if [ "$skipped" -ne 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "CI runs every check: the skips above are failures" >&2
    exit 1
  fi
  echo "not all checks ran (see the skips above)"
  exit 3
fi
echo "all checks passed"
