#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds a small project against
# the installed package and checks its first entries for seed 42 against the
# golden file of the same seed.
#   install_test.sh BUILD_DIR SOURCE_DIR
# The project is built with the build's compiler, or with $CONSUMER_CXX.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/quorvex/generator.hpp"
test -f "$work/prefix/share/man/man1/quorvex.1"
test -x "$work/prefix/bin/quorvex"
# The installed header stands alone: nothing internal is installed with it.
[ "$(find "$work/prefix/include" -type f | wc -l)" -eq 1 ]
cmake -S "$source/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="${CONSUMER_CXX:-$(grep -m1 '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | cut -d= -f2)}" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/first_entries" > "$work/entries.txt"
# The golden file's lines without their numbers and " <br>".
python3 - "$source/tests/golden/readme.htm" "$work/entries.txt" <<'PY'
import sys
golden = [l.split(b". ", 1)[1][:-len(b" <br>")] for l in open(sys.argv[1], "rb").read().split(b"\r\n")[1:-1]]
made = open(sys.argv[2], "rb").read().split(b"\n")[:-1]
assert made == golden, (made, golden)
print("the installed generator gives the program's first", len(made), "entries for seed 42")
PY
