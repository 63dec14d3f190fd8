#!/usr/bin/env bash
# miltvan-playtest on the real window: refuses missing and damaged files with a message, plays a
# stage file given by a path with spaces, launches balls, pauses, and ends by itself when Enter
# leaves the paused stage, without writing the save record.
#
# Usage: playtest.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

GAME_DIR=$(cd "${1:?usage: playtest.sh GAME_FOLDER [BUILD_FOLDER]}" && pwd)
source "$(dirname "$0")/journey_common.bash"
e2e_display
e2e_workspace playtest "${2:-}"

[ -x "$GAME_DIR/miltvan-playtest" ] || fatal "no program at $GAME_DIR/miltvan-playtest"
[ -f "$GAME_DIR/System/0001.mtvn" ] || fatal "no built-in stage file in $GAME_DIR/System"
cp -r "$GAME_DIR" "$WORK/game"
GAME="$WORK/game"
rm -f "$GAME/System/Systems.mtvn"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Files that cannot be played get a message and no stage.
code=0
timeout "$E2E_DEADLINE" "$GAME/miltvan-playtest" "$WORK/none.mtvn" 2>"$WORK/err.txt" || code=$?
check "a missing file ends with status 1" test "$code" -eq 1
check "a missing file is named as such" grep -q "cannot be opened" "$WORK/err.txt"
head -c 1000 "$GAME/System/0001.mtvn" >"$WORK/short.mtvn"
code=0
timeout "$E2E_DEADLINE" "$GAME/miltvan-playtest" "$WORK/short.mtvn" 2>"$WORK/err.txt" || code=$?
check "a short file ends with status 1" test "$code" -eq 1
check "a short file is not taken for a stage" grep -q "not a stage file" "$WORK/err.txt"
cp "$GAME/System/0001.mtvn" "$WORK/changed.mtvn"
# One block type changed by hand (offset 4136: blockType[10]).
old=$(od -An -tu1 -j4136 -N1 "$WORK/changed.mtvn" | tr -d ' ')
printf "\\x$(printf %02x $(((old + 1) % 256)))" |
    dd of="$WORK/changed.mtvn" bs=1 seek=4136 conv=notrunc 2>/dev/null
code=0
timeout "$E2E_DEADLINE" "$GAME/miltvan-playtest" "$WORK/changed.mtvn" 2>"$WORK/err.txt" || code=$?
check "a changed file ends with status 1" test "$code" -eq 1
check "a changed file fails its check" grep -q "fails its check" "$WORK/err.txt"

# A stage file under a name a shell would misread is only opened and read.
STAGE="$WORK/my stage; (try) \$HOME.mtvn"
cp "$GAME/System/0001.mtvn" "$STAGE"
cd "$WORK"
launch "$GAME/miltvan-playtest" "$STAGE"

mouse_to 400 767
title_names_stage_file() { [[ "$(xdotool getwindowname "$WID" 2>/dev/null)" == *エディットステージ* ]]; }
check "the window title names a stage file" title_names_stage_file
check_within "the play field and the panel are drawn" play_field_drawn
wait_frames 40  # the stage fades in over 26 frames, and takes keys after
shot 01-intro
key Return Return Return
panel_figure 160 "$WORK/balls-before.png"
key z x
check_within "launching changes the ball figure on the panel" balls_taken
shot 02-balls

key space
wait_frames 10
shot 03-pause
key Return
check "leaving the paused stage ends the program by itself" wait_for_end
code=0
wait "$PID" 2>/dev/null || code=$?
PID=""
check "the program ended normally (status $code)" test "$code" -eq 0
check "the save record was not written" test ! -e "$GAME/System/Systems.mtvn"

# Two small stages played to their ends: with one ball and the paddle away, the ball falls out
# and the game-over picture shows; with a row of type-13 blocks across the field, the launched
# ball starts the clear, and after the banners Enter brings the clear picture.
TOOL=""
for t in "$GAME_DIR/../bin/miltvan-tool" "${BUILD_DIR:+$BUILD_DIR/bin/miltvan-tool}"; do
    [ -n "$t" ] && [ -x "$t" ] && TOOL=$t && break
done
play_to_end() {  # play_to_end NAME STAGE_FILE KEYS_AFTER_BANNERS
    local name=$1 file=$2 enter=$3
    LOG=$WORK/$name.log launch "$GAME/miltvan-playtest" "$file"
    wait_until 180 "$name: the play field and the panel" play_field_drawn
    wait_frames 40  # the stage fades in over 26 frames, and takes keys after
    key Return Return Return
    mouse_to 400 767
    key x
    mouse_to 60 60
    if [ "$enter" = 1 ]; then
        # The ball reaches the row that clears the stage, and the two banners take 239 frames.
        wait_frames 360
        key Return
    fi
    # The result picture sits in the middle of the field: a bright, busy centre. It shows for a
    # second or two, which a loaded machine can spend on one screenshot, so the program is held
    # still while the screen is looked at and let on by 15 frames between looks: the picture
    # cannot slip by unseen. The look may land while the picture fades; the game-over picture's
    # red ring still fills a good share of the centre then, where the field alone has almost none.
    result_shown() {
        local seen=1
        kill -STOP "$PID" 2>/dev/null || return 1
        if probe && { above "$(spread_of 400x240+312+240)" 0.12 ||
            above "$(red_share_of 400x240+312+240)" 0.08; }; then
            seen=0
            cp "$WORK/probe.png" "$SHOTS/$name.png"
        fi
        kill -CONT "$PID" 2>/dev/null
        [ $seen = 0 ] && return 0
        wait_frames 15 quiet || true
        return 1
    }
    E2E_POLL=0 check_within "$name: the result picture shows" result_shown
    check "$name: the program ends by itself" wait_for_end
    wait "$PID" 2>/dev/null || true
    PID=""
}
if [ -n "$TOOL" ]; then
    cat >"$WORK/over.txt" <<'STAGE'
stage 1
clear all
start balls=1
legend o 152
grid 0 2
|.....oooooooooooooooo....|
STAGE
    cat >"$WORK/clear.txt" <<'STAGE'
stage 1
clear all
start balls=3
legend o 152
legend c 13
grid 0 2
|.....oooooooooooooooo....|
|.........................|
|.........................|
|.........................|
|.........................|
|.........................|
|.........................|
|.........................|
|.........................|
|.........................|
|ccccccccccccccccccccccccc|
STAGE
    "$TOOL" stage build "$WORK/over.txt" -o "$WORK/over.mtvn" >/dev/null
    "$TOOL" stage build "$WORK/clear.txt" -o "$WORK/clear.mtvn" >/dev/null
    play_to_end 04-game-over "$WORK/over.mtvn" 0
    play_to_end 05-clear "$WORK/clear.mtvn" 1
else
    echo "skip: no miltvan-tool to build the small stages"
fi

e2e_summary
