#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into FOLDER (the game's sources are compiled once and shared by every target).
# Usage: fuzz/build.sh [FOLDER]   then fuzz/run.sh FOLDER SECONDS, or FOLDER/NAME directly.
# SPDX-License-Identifier: MIT
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$SRC/build-fuzz}
JOBS=${JOBS:-2}
if ! command -v clang++ >/dev/null; then
    echo "fuzz/build.sh: clang++ is needed for libFuzzer (scripts/install-deps fuzz)" >&2
    exit 1
fi
mkdir -p "$OUT/obj"
FLAGS=(-std=c++17 -g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -ffp-contract=off -I "$SRC/src" -I "$SRC" -DMILTVAN_ARCHIVE_KEY='"wqoj"')

# The game, the fake kit, the tools' text forms and archive writer and the fresh-state reset the
# tests share, instrumented for the fuzzer but without its main.
mapfile -t SOURCES < <(ls "$SRC"/src/kit/*.cpp "$SRC"/src/kit/fake/*.cpp "$SRC"/src/base/*.cpp \
    "$SRC"/src/stage/*.cpp \
    "$SRC"/src/play/*.cpp "$SRC"/src/bullets/*.cpp "$SRC"/src/front/*.cpp \
    "$SRC"/src/editor/*.cpp "$SRC"/src/app/*.cpp "$SRC"/tools/common/*.cpp \
    "$SRC"/tools/campaign/stage_bot.cpp |
    grep -v '/app/main\.cpp$')
OBJECTS=()
running=0
for src in "${SOURCES[@]}"; do
    obj="$OUT/obj/$(echo "${src#"$SRC"/}" | tr / _).o"
    OBJECTS+=("$obj")
    if [ -f "$obj" ] && [ "$obj" -nt "$src" ] && [ "$obj" -nt "$SRC/fuzz/build.sh" ] &&
        [ -z "$(find "$SRC/src" "$SRC/tools/common" "$SRC/tools/campaign" -name '*.h' -newer "$obj" \
            -print -quit)" ]; then
        continue
    fi
    # The fake kit stands in for the screen and the speakers: its table look-ups are no part of
    # the game, and their coverage would only steer the fuzzer into them and slow every frame.
    # Play, bullets and the record's neighbour flags and check sum walk all 4096 block slots;
    # tracing each of those comparisons cost three quarters of a played input and a third of a
    # read stage text, while the readers, where comparisons against magic values are what the
    # fuzzer must get past, keep it. The frame loop (256 key hold counters a pass), the input
    # snapshot and the block catalogue's look-up (once per block a frame) hold no such values
    # either.
    INSTRUMENT=(-fsanitize=fuzzer-no-link)
    case "$src" in
        */src/kit/fake/*) INSTRUMENT=() ;;
        # The loops that look at every block and bullet slot a frame to find the few in use:
        # a coverage counter and a sanitizer check per slot were most of a played frame. They
        # read their own fixed arrays within bounds by construction (tests/play_test.cpp holds
        # them against the plain walk), and every access the game then makes to a slot they
        # find stays checked.
        */src/play/slot_scan.cpp | */src/bullets/live_scan.cpp)
            INSTRUMENT=(-fno-sanitize=address,undefined) ;;
        # The stage select draws every item of its three rows each frame (up to a hundred
        # areas); the System files' only values it compares are card numbers and unlock flags
        # of 0 and 1, which the fuzzer reaches without help.
        */src/play/* | */src/bullets/* | */src/stage/stage_record.cpp | \
            */src/stage/block_catalogue.cpp | */src/app/shell.cpp | */src/kit/input.cpp | \
            */src/front/stage_select.cpp)
            INSTRUMENT+=(-fno-sanitize-coverage=trace-cmp) ;;
    esac
    clang++ "${FLAGS[@]}" "${INSTRUMENT[@]}" -c "$src" -o "$obj" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n || exit 1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || exit 1
    running=$((running - 1))
done

for target in archive_fuzz stage_text_fuzz stage_dump_fuzz stage_play_fuzz system_files_fuzz \
    model_fuzz stage_pack_fuzz; do
    clang++ "${FLAGS[@]}" -fsanitize=fuzzer "$SRC/fuzz/$target.cpp" "${OBJECTS[@]}" -lmpg123 -lzip \
        -o "$OUT/$target"
    echo "built $OUT/$target"
done
# The start of play only, for many more records a second than the full 600 frames allow.
clang++ "${FLAGS[@]}" -fsanitize=fuzzer -DMILTVAN_FUZZ_FRAMES=120 "$SRC/fuzz/stage_play_fuzz.cpp" \
    "${OBJECTS[@]}" -lmpg123 -lzip -o "$OUT/stage_start_fuzz"
echo "built $OUT/stage_start_fuzz"
