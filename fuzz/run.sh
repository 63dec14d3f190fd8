#!/usr/bin/env bash
# Runs the fuzz targets built by fuzz/build.sh for SECONDS each, one after another, starting from
# the corpus in fuzz/corpus/NAME; new inputs go to FOLDER/corpus/NAME and crash reproducers to
# FOLDER/crashes/ (copy a fixed one into fuzz/corpus/NAME so the test run replays it).
# Usage: fuzz/run.sh FOLDER SECONDS [NAME...]   (every target when no NAME is given)
# FUZZ_RUNS=N stops each target after N inputs instead (SECONDS 0: no time limit).
# SPDX-License-Identifier: MIT
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mkdir -p "${1:?usage: fuzz/run.sh FOLDER SECONDS [NAME...]}" && cd "$1" && pwd)
SECONDS_EACH=${2:-60}
shift $(($# < 2 ? $# : 2))
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
    TARGETS=(archive_fuzz stage_text_fuzz stage_dump_fuzz stage_play_fuzz stage_start_fuzz
             system_files_fuzz model_fuzz stage_pack_fuzz)
fi
mkdir -p "$OUT/crashes"
status=0
for target in "${TARGETS[@]}"; do
    # The start-of-play target takes the same stage records as the full play target.
    corpus=$target
    [ "$target" = stage_start_fuzz ] && corpus=stage_play_fuzz
    mkdir -p "$OUT/corpus/$corpus" "$SRC/fuzz/corpus/$corpus"
    # A stage record and its script, or the two System files, are longer than libFuzzer's guess.
    # Niced: the machine is shared.
    echo "== $target for ${FUZZ_RUNS:-$SECONDS_EACH s} ${FUZZ_RUNS:+inputs}"
    limits=(-max_total_time="$SECONDS_EACH")
    # The game keeps its state in globals and loads a stage's pictures on entry, so nearly every
    # played input allocates more than it frees, and libFuzzer would search the heap for leaks
    # after each (a third of the time). The soak test in make asan checks the game for leaks.
    case "$target" in
        stage_play_fuzz | stage_start_fuzz | system_files_fuzz) limits+=(-detect_leaks=0) ;;
    esac
    [ -n "${FUZZ_RUNS:-}" ] && limits+=(-runs="$FUZZ_RUNS")
    if ! nice -n "${FUZZ_NICE:-10}" "$OUT/$target" "${limits[@]}" -max_len=80000 -timeout=30 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$OUT/crashes/$target-" \
        "$OUT/corpus/$corpus" "$SRC/fuzz/corpus/$corpus" 2>"$OUT/$target.log"; then
        echo "$target: found a crash, see $OUT/$target.log and $OUT/crashes/"
        status=1
    fi
    grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$OUT/$target.log" || true
done
exit $status
