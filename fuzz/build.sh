#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and AddressSanitizer) into FOLDER.
# Usage: fuzz/build.sh [FOLDER]   then, for example: FOLDER/archive_fuzz -max_total_time=60
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$SRC/build-fuzz}
if ! command -v clang++ >/dev/null; then
    echo "fuzz/build.sh: clang++ is needed for libFuzzer" >&2
    exit 1
fi
mkdir -p "$OUT"
FLAGS=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I "$SRC/src"
       -DMILTVAN_ARCHIVE_KEY='"wqoj"')
KIT=("$SRC"/src/kit/*.cpp "$SRC"/src/kit/fake/*.cpp)
clang++ "${FLAGS[@]}" "$SRC/fuzz/archive_fuzz.cpp" "${KIT[@]}" -o "$OUT/archive_fuzz"
clang++ "${FLAGS[@]}" "$SRC/fuzz/stage_text_fuzz.cpp" "$SRC"/src/stage/*.cpp "${KIT[@]}" \
    -o "$OUT/stage_text_fuzz"
echo "built $OUT/archive_fuzz and $OUT/stage_text_fuzz"
