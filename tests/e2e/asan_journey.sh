#!/usr/bin/env bash
# The sanitizer build of the real program on a long journey: the title menu from a fresh start
# for 2200 frames of its camera (past every full turn of the three camera phases, twice), the
# stage select, a stage of every bullet pattern with balls, bombs and hits, the editor and the
# options, then Escape. AddressSanitizer and UndefinedBehaviorSanitizer stop the program at the
# first report, and any report fails the journey.
#
# Usage: asan_journey.sh GAME_FOLDER BUILD_FOLDER (make asan runs it on build-asan/)
# SPDX-License-Identifier: MIT
set -euo pipefail

GAME_ARG=${1:?usage: asan_journey.sh GAME_FOLDER BUILD_FOLDER}
BUILD_ARG=${2:?usage: asan_journey.sh GAME_FOLDER BUILD_FOLDER}
if ! grep -qx 'MILTVAN_SANITIZE:BOOL=ON' "$BUILD_ARG/CMakeCache.txt" 2>/dev/null; then
    echo "skipped: $BUILD_ARG is not a sanitizer build (make asan runs this journey on build-asan/)"
    exit 77
fi
source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start asan_journey "$GAME_ARG" "$(cd "$BUILD_ARG" && pwd)"

TOOL=$BUILD_DIR/bin/miltvan-tool
COUNTER=$BUILD_DIR/tests/libmiltvan_frame_counter.so
[ -x "$TOOL" ] || fatal "no $TOOL"
[ -f "$COUNTER" ] || fatal "no $COUNTER"

# Every report goes to a file of its own; the program stops at the first one. Allocations keep
# their whole stack, so that a leak is traced to the code that asked for the memory.
REPORTS=$WORK/reports
mkdir -p "$REPORTS"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:log_path=$REPORTS/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$REPORTS/ubsan"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/lsan.supp:print_suppressions=0"
reports() { find "$REPORTS" -type f -size +0 2>/dev/null; }
no_reports() { [ -z "$(reports)" ]; }
show_reports() {
    for r in $(reports); do
        echo "---- $r"
        head -60 "$r"
        cp "$r" "$SHOTS/" 2>/dev/null || true
    done
}
fatal() {
    echo "FAIL: $*"
    failure_shot failure
    show_reports
    [ -f "$WORK/program.log" ] && tail -20 "$WORK/program.log"
    exit 1
}

launch_sanitized_game() {
    # The sanitizer's runtime must come first among the preloaded libraries.
    E2E_PRELOAD=$(ldd "$GAME/miltvan" | awk '/libasan/ { print $3 }')
    MILTVAN_FRAME_COUNTER=$COUNTER launch_game
}

# A stage of every bullet block (codes 20..79 and 90..139) in rows above the paddle, with lives
# and balls enough to keep going and a clear that never comes, in place of the first stage.
{
    echo "stage 1"
    echo "clear count 4096"
    echo "start lives=99 bombs=10 balls=9999"
    slot=0
    for code in $(seq 20 79) $(seq 90 139); do
        echo "block $code $((slot % 25 * 32 + 16)) $((slot / 25 * 32 + 336))"
        slot=$((slot + 1))
    done
} >"$WORK/bullets.txt"
"$TOOL" stage build "$WORK/bullets.txt" -o "$GAME/System/0000.mtvn" || fatal "the bullet stage"

# What the editor shows: the counts line in pure blue at the top left.
editor_shown() {
    probe || return 1
    above "$(convert "$WORK/probe.png" -crop 260x24+0+0 +repage \
        -fx "b>0.7 && r<0.3 && g<0.3" -format "%[fx:mean]" info:)" 0.005
}
field_figure() { probe && convert "$WORK/probe.png" -crop 800x160+0+320 +repage "$1"; }

launch_sanitized_game
wait_until 300 "the opening's rings and card" opening_shown
wait_until 600 "the title menu after the opening" title_shown
shot 01-title
[ "$(frames)" -gt 0 ] || fatal "the frame counter did not load into the program"

# The title's camera from a fresh start: 2200 frames pass frame 1877, where the first cut of a
# bent face overran its buffer, and take each of the three phases (720, 800 and 858 frames a
# turn) round twice. The whole cycle of 1,029,600 frames is swept by the SDL kit's model test.
start=$(frames)
wait_until 3000 "2200 frames of the title menu's camera" frames_since "$start" 2200
check "the title menu is still shown" title_shown
shot 02-title-after-the-camera-path
check "no sanitizer report behind the title menu" no_reports

# The stage select, then the first stage: the bullet stage.
key Return
wait_until 300 "the stage select" select_shown
shot 03-stage-select
mouse_to 400 767
key Return
wait_until 300 "play of the bullet stage" title_has "エリア1 ステージ1"
wait_until 300 "the play field and the panel" play_field_drawn
wait_frames 40            # the stage fades in over 26 frames, and takes keys after
key Return Return Return  # the intro pages of the first stage
field_figure "$WORK/field-before.png"
key z x
start=$(frames)
struck() { field_figure "$WORK/field-now.png" && pictures_differ "$WORK/field-before.png" "$WORK/field-now.png"; }
wait_until 600 "bullet blocks struck" struck
shot 04-bullets
# Balls, bullets, hits and bombs for 800 frames; new balls and a bomb now and then.
while ! frames_since "$start" 800; do
    running || fatal "the program ended during the bullet stage"
    xdotool mousemove 400 767 key z key x
    wait_frames 8
    xdotool mousemove 200 500 key c
    wait_frames 8
done
shot 05-bullets-later
check "no sanitizer report in the bullet stage" no_reports
# Pause, then leave the stage without a result (the stage can neither be cleared nor lost).
key space Return
wait_until 300 "the stage select after the stage" select_shown

# The editor: a few blocks, a trigger, the settings page, then back to the title menu.
key x
wait_until 300 "the title menu after the stage select" title_shown
key Down Down Return
wait_until 300 "the editor" editor_shown
for at in "845 200" "100 300" "164 300" "228 300" "990 368" "815 650" "600 100" "910 368"; do
    read -r x y <<<"$at"
    click "$x" "$y"
done
key F1
shot 06-editor-settings
# Leaving with unsaved changes asks first: discard them (D).
key F1 x
wait_frames 10
key d
# The editor's white field would pass for the title's bright screen.
title_not_editor() { ! editor_shown && title_shown; }
wait_until 300 "the title menu after the editor" title_not_editor

# The options: the character row, then back.
key Down Down Return
wait_until 300 "the options" still_screen_shown
shot 07-options
probe && cp "$WORK/probe.png" "$WORK/options-before.png"
key Down Right Right Left
probe
check "the character preview changes" pictures_differ "$WORK/options-before.png" "$WORK/probe.png"
key x
wait_until 300 "the title menu after the options" title_shown

end_with_escape
check "no sanitizer report in the whole journey" no_reports
show_reports
journey_finish
