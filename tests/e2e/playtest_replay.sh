#!/usr/bin/env bash
# Replays with miltvan-playtest on the real window: a run recorded with --record plays back with
# --replay --headless without a display, to the same outcome (the clear jingle's real wait
# included), and in the window; replays of another stage, of another version or cut short are
# refused with a message and status 1.
#
# Usage: playtest_replay.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

GAME_DIR=$(cd "${1:?usage: playtest_replay.sh GAME_FOLDER [BUILD_FOLDER]}" && pwd)
source "$(dirname "$0")/journey_common.bash"
e2e_display
e2e_workspace playtest_replay "${2:-}"

[ -x "$GAME_DIR/miltvan-playtest" ] || fatal "no program at $GAME_DIR/miltvan-playtest"
[ -x "$GAME_DIR/miltvan-playtest-headless" ] || fatal "no headless player in $GAME_DIR"
cp -r "$GAME_DIR" "$WORK/game"
GAME="$WORK/game"
rm -f "$GAME/System/Systems.mtvn"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
TOOL=""
for t in "$GAME_DIR/../bin/miltvan-tool" "${BUILD_DIR:+$BUILD_DIR/bin/miltvan-tool}"; do
    [ -n "$t" ] && [ -x "$t" ] && TOOL=$t && break
done
[ -n "$TOOL" ] || fatal "no miltvan-tool to build the small stage"

# A small stage that a launched ball clears: blocks to break, then a row of type-13 blocks.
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
"$TOOL" stage build "$WORK/clear.txt" -o "$WORK/clear.mtvn" >/dev/null
cd "$WORK"

# A folder that is not there is refused before anything is played.
code=0
timeout "$E2E_DEADLINE" "$GAME/miltvan-playtest" clear.mtvn --record "$WORK/none/run.mtvr" 2>err.txt || code=$?
check "--record into a missing folder ends with status 1" test "$code" -eq 1
check "--record into a missing folder says so" grep -q "cannot be written" err.txt

# The run: the intro pages, a ball launched to the right, the paddle away, the banners, Enter.
LOG=record.out launch "$GAME/miltvan-playtest" clear.mtvn --record run.mtvr
wait_until 180 "the play field and the panel" play_field_drawn
wait_frames 40  # the stage fades in over 26 frames, and takes keys after
mouse_to 400 767
key Return Return Return
key x
mouse_to 60 60
# The ball reaches the row that clears the stage, and the two banners take 239 frames.
wait_frames 400
shot 01-recording
key Return
check "the recorded run ends by itself" wait_for_end
code=0
wait "$PID" 2>/dev/null || code=$?
PID=""
check "recording ended normally (status $code)" test "$code" -eq 0
check "the replay was written" test -s run.mtvr
recorded=$(grep '^cleared=' record.out || true)
echo "recorded: $recorded"
check "the recorded run cleared the stage" grep -q '^cleared=1 ' record.out

# Played back without a display, on the headless kit.
code=0
env -u DISPLAY "$GAME/miltvan-playtest" clear.mtvn --replay run.mtvr --headless \
    >headless.out 2>&1 || code=$?
echo "headless: $(cat headless.out)"
check "the headless playback plays as recorded (status $code)" test "$code" -eq 0
check "the headless playback has the recorded outcome" test "$(head -1 headless.out)" = "$recorded"

# Played back in the window: it runs by itself to the same end.
LOG=window.out launch "$GAME/miltvan-playtest" clear.mtvn --replay run.mtvr
mouse_to 700 100  # the player's mouse does not steer a playback
wait_frames 200 quiet && shot 02-playback
check "the window playback ends by itself" wait_for_end
code=0
wait "$PID" 2>/dev/null || code=$?
PID=""
echo "window: $(cat window.out)"
check "the window playback plays as recorded (status $code)" test "$code" -eq 0
check "the window playback has the recorded outcome" test "$(head -1 window.out)" = "$recorded"

# Replays that do not fit are refused, with one line and status 1, before any play.
refused() {  # refused WHAT STAGE REPLAY TEXT
    local code=0
    env -u DISPLAY timeout "$E2E_DEADLINE" "$GAME/miltvan-playtest" "$2" --replay "$3" --headless \
        >/dev/null 2>err.txt || code=$?
    check "$1: status 1" test "$code" -eq 1
    check "$1: one line that says why" test "$(wc -l <err.txt)" -eq 1
    check "$1: $4" grep -q "$4" err.txt
}
refused "another stage" "$GAME/System/0001.mtvn" run.mtvr "another stage"
head -c 300 run.mtvr >short.mtvr
refused "a cut replay" clear.mtvn short.mtvr "cut short"
cp run.mtvr old.mtvr
printf '0.9\0\0' | dd of=old.mtvr bs=1 seek=8 conv=notrunc 2>/dev/null
refused "another version" clear.mtvn old.mtvr "recorded by Miltvan 0.9"
head -c 4000 /dev/urandom >noise.mtvr
refused "random bytes" clear.mtvn noise.mtvr "not a replay file"
mkfifo pipe.mtvr
refused "a pipe" clear.mtvn pipe.mtvr "not a plain file"

e2e_summary
