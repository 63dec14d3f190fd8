#!/usr/bin/env bash
# A program that is killed keeps what the player changed: on a first run nothing is written
# while nothing changes, the options' character row is moved on, and the save record is on disk
# with the new character right after that frame, although the program never ends normally
# (SIGKILL, as a session's end or a crash would leave it).
#
# Usage: journey_killed_keeps_progress.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_killed_keeps_progress \
    "${1:?usage: journey_killed_keeps_progress.sh GAME_FOLDER [BUILD_FOLDER]}" "${2:-}"
save="$GAME/System/Systems.mtvn"
launch_game
wait_until 180 "the title menu after the opening" title_shown
# Item 4 of the title menu is the options; their row 1 is the character.
key Down Down Down Down Return
wait_until 180 "the options" still_screen_shown
shot 01-options
check "a first run that changed nothing has written no save record yet" test ! -e "$save"
key Down Right
wait_frames 5
shot 02-character-changed
kill -9 "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
PID=""
check "the save record is on disk after the kill" test -f "$save"
if [ -f "$save" ]; then
    check "the save record is 3560 bytes" test "$(stat -c %s "$save")" -eq 3560
    check "the save record holds the first-run unlocks" \
        test "$(od -An -tu1 -j0 -N2 "$save" | tr -s ' ')" = " 1 1"
    check "the save record holds the new character" \
        test "$(od -An -td4 -j3516 -N4 "$save" | tr -d ' ')" = 1
fi
journey_finish
