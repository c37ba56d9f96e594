#!/usr/bin/env bash
# Builds and runs every test, each build in a directory of its own with the
# tests forced on: a normal build with g++, the same under AddressSanitizer
# and UndefinedBehaviorSanitizer, under ThreadSanitizer, and a clang++ build (the golden files then
# prove both compilers write the same bytes). A build that finds no tests
# fails, and so does a build with -ffast-math that is not refused, and code
# that does not keep the style of .clang-format.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1

run() {  # directory, then configure arguments
  local dir=$1
  shift
  echo "== $dir"
  cmake -S . -B "$dir" -DQUORVEX_TESTS=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -n "$format" ]; then
  echo "== style"
  git ls-files '*.cpp' '*.hpp' | xargs "$format" --dry-run --Werror
elif [ "${CI:-}" = true ]; then
  echo "clang-format is missing: CI checks the style" >&2
  exit 1
fi

for flags in "-DCMAKE_CXX_FLAGS=-ffast-math" "-DCMAKE_CXX_FLAGS_RELEASE=-Ofast"; do
  rm -rf build-refused
  if cmake -S . -B build-refused -DCMAKE_BUILD_TYPE=Release "$flags" >/dev/null 2>&1; then
    echo "a build with $flags was not refused" >&2
    exit 1
  fi
done
rm -rf build-refused

# Warnings are errors here; the first build also compiles the benchmarks
# (they are run by hand, see the README), so that they keep building.
run build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DQUORVEX_WERROR=ON -DQUORVEX_BENCH=ON
run build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON -DCMAKE_CXX_COMPILER=g++ -DQUORVEX_WERROR=ON
# Entries are composed on a thread of their own beside the main one.
run build-thread-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_THREAD_SANITIZE=ON -DCMAKE_CXX_COMPILER=g++ \
  -DQUORVEX_WERROR=ON

clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -n "$clang" ]; then
  run build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clang" -DQUORVEX_WERROR=ON
elif [ "${CI:-}" = true ]; then
  echo "clang++ is missing: CI builds with both compilers" >&2
  exit 1
else
  echo "== clang++ not found: the clang build is skipped"
fi
