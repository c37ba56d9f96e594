#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given seconds
# (default 30) from the committed seed corpus. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
clang=$(command -v clang++ || command -v clang++-14)
CXX=$clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)"
for target in number_reader text_reader line_editor screen_ops; do
  work=$(mktemp -d)
  cp fuzz/corpus/"$target"/* "$work"/
  echo "== fuzz_$target for ${seconds}s"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ \
    "$work" >"$work.log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|^Done|ERROR|invariant|runtime error|SUMMARY' "$work.log" || true
  rm -rf "$work" "$work.log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$target found a failure (status $status)"
    exit 1
  fi
done
