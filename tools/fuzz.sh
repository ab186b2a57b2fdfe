#!/usr/bin/env bash
# Fuzzes the manifest reading (wire reader and root attributes) with libFuzzer for a bounded
# time, starting from the manifests of the real bundles in ../shared/fixtures/aab.
#
#   tools/fuzz.sh [SECONDS] [asan|memory]
#
# asan (default): AddressSanitizer and UndefinedBehaviorSanitizer, inputs up to 1 MiB.
# memory: UndefinedBehaviorSanitizer only, so that the resident size is the program's own, with
# libFuzzer's limit at 64 MB: any input of up to 1 MiB that makes the reading grow past it is
# reported as a finding (an "out-of-memory" crash file).
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev). Findings land in
# build-fuzz/findings; the exit status is libFuzzer's (0 when nothing was found).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_TO_RUN=${1:-60}
MODE=${2:-asan}
OUT=${VANTROVE_FUZZ_DIR:-$ROOT/build-fuzz}
FIXTURES=${VANTROVE_FIXTURES:-$ROOT/../shared/fixtures/aab}
mkdir -p "$OUT/corpus" "$OUT/findings"

case "$MODE" in
asan) sanitizers=fuzzer,address,undefined limits=(-rss_limit_mb=2048) ;;
# -len_control=0: inputs of any length up to 1 MiB from the start, not grown slowly from the seeds.
memory) sanitizers=fuzzer,undefined limits=(-rss_limit_mb=64 -malloc_limit_mb=64 -len_control=0) ;;
*) echo "mode inconnu : $MODE (asan ou memory)" >&2; exit 2 ;;
esac

binary="$OUT/manifestfuzzer-$MODE"
sources=(src/inspect/protoreader.cpp src/inspect/manifestreader.cpp src/inspect/aabinspector.cpp
    src/inspect/memberextractor.cpp src/core/utf8.cpp src/core/error.cpp src/core/regularfile.cpp
    tools/fuzz/manifestfuzzer.cpp)
newest=$(ls -t "${sources[@]}" src/inspect/*.h src/core/*.h | head -1)
if [ ! -x "$binary" ] || [ "$newest" -nt "$binary" ]; then
    # shellcheck disable=SC2046
    clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer -fPIC -fsanitize="$sanitizers" \
        -fno-sanitize-recover=undefined -Isrc/inspect -Isrc/core \
        $(pkg-config --cflags Qt6Core) "${sources[@]}" $(pkg-config --libs Qt6Core) -o "$binary"
fi

# The seeds: the compiled manifests of the real bundles.
if [ -d "$FIXTURES" ]; then
    for bundle in "$FIXTURES"/*.aab; do
        [ -e "$bundle" ] || continue
        unzip -p "$bundle" base/manifest/AndroidManifest.xml \
            >"$OUT/corpus/seed-$(basename "$bundle" .aab)" 2>/dev/null || true
    done
fi
# And the shape that once cost 52 bytes of memory per input byte: a root element followed by
# zero bytes, each pair of which reads as one empty field.
{ printf '\n\000'; head -c 1000000 /dev/zero; } >"$OUT/corpus/seed-zero-fields"
find "$OUT/corpus" -type f -empty -delete

exec "$binary" "$OUT/corpus" -max_len=1048576 -max_total_time="$SECONDS_TO_RUN" \
    -timeout=10 "${limits[@]}" -artifact_prefix="$OUT/findings/" -print_final_stats=1
