#!/usr/bin/env bash
# Builds the benchmark programs into build/ and runs every bench_* program found in build/bench/,
# one after the other (each prints its own figures and ratios against a baseline measured in the
# same run). Exit status: 1 when a program could not be built or ended in failure.
#
#   VANTROVE_BENCH_JOBS  parallel build jobs (default: 2)
set -uo pipefail
cd "$(dirname "$0")/.."

# A fresh build folder is configured for release: timings of a debug build say little.
configure=(cmake -S . -B build -G Ninja)
if [ ! -f build/CMakeCache.txt ]; then
    configure+=(-DCMAKE_BUILD_TYPE=Release)
fi
"${configure[@]}" >/dev/null || exit 1

mapfile -t targets < <(cmake --build build --target help \
    | sed -n 's/^\(bench_[A-Za-z0-9_]*\):.*/\1/p' \
    | grep -v -e '_autogen$' -e '_autogen_timestamp_deps$' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
    echo "no benchmark programs" >&2
    exit 1
fi
cmake --build build -j "${VANTROVE_BENCH_JOBS:-2}" --target "${targets[@]}" || exit 1

status=0
for program in build/bench/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    if ! "$program"; then
        echo "$(basename "$program") failed" >&2
        status=1
    fi
    echo
done
exit $status
