#!/usr/bin/env bash
# A stage maker builds half of a symmetric row on the real program, marks it with a Shift drag,
# copies it, pastes the copy (it follows the mouse until a click drops it), mirrors the copy,
# undoes the mirror, and after a test play undoes the paste with the first Ctrl+Z. Each state is
# saved through the file chooser and read back from the file.
#
# Usage: journey_editor_selection.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

GAME_DIR=${1:?usage: journey_editor_selection.sh GAME_FOLDER [BUILD_FOLDER]}
BUILD_DIR=${2:-}

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start editor_selection "$GAME_DIR" "$BUILD_DIR"

# Share of the counts line's corner that is the counts colour (pure blue): above 0 only while
# the editor runs.
editor_shown() {
    probe || return 1
    above "$(blue_share_of 260x24+0+0)" 0.005
}
test_play_shown() { ! editor_shown && play_field_drawn; }
# Blocks of a saved stage as "x,y,type" words in slot order.
blocks_of() {
    python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], "rb").read()
out = []
for i in range(4096):
    if b[i] != 1:
        continue
    t = struct.unpack_from("<i", b, 4096 + 4 * i)[0]
    x = struct.unpack_from("<f", b, 20484 + 4 * i)[0]
    y = struct.unpack_from("<f", b, 36868 + 4 * i)[0]
    out.append("%d,%d,%d" % (x, y, t))
print(" ".join(sorted(out)))
PY
}
save_as() {  # save_as OLD NEW: the save chooser proposes OLD.mtvn, the last name; erase it
    click 1008 300
    for _ in $(seq 1 $((${#1} + 5))); do xdotool key BackSpace; done
    type_text "$2"
    key Return
    wait_until 180 "the saved stage $2.mtvn" test -f "$GAME/$2.mtvn"
    wait_frames 10
}

launch_game
wait_until 180 "the title menu after the opening" title_shown
wait_frames 30
key Down Down Return
wait_until 180 "the editor after the title menu" editor_shown
wait_frames 40

# Half a row: block 20 in cell (3, 9), block 21 beside it in cell (4, 9).
click 845 200
click 100 300
click 877 200
click 140 300
shot 01-half-built

# A Shift drag over both marks them (and places nothing).
xdotool keydown shift
mouse_to 100 300
xdotool mousedown 1
for x in 110 120 130 140; do mouse_to "$x" 300; done
xdotool mouseup 1
xdotool keyup shift
wait_frames "$INPUT_FRAMES"
shot 02-marked

# Copy, paste: the copy follows the mouse; a click drops its top-left corner in cell (15, 9).
key ctrl+c ctrl+v
mouse_to 470 260
mouse_to 500 300
shot 03-carried
click 500 300
wait_frames 10
shot 04-pasted
# The pasted copy is marked: H mirrors it left to right.
key h
wait_frames 10
shot 05-mirrored
click 1008 300
type_text "mirrored"
key Return
wait_until 180 "the saved stage file" test -f "$GAME/mirrored.mtvn"
wait_frames 10
check "the copy was pasted and mirrored: 21 left of 20" \
    test "$(blocks_of "$GAME/mirrored.mtvn")" = "112,304,20 144,304,21 496,304,21 528,304,20"

# Ctrl+Z undoes the mirror alone.
key ctrl+z
save_as mirrored undone
check "Ctrl+Z undid the mirror and kept the paste" \
    test "$(blocks_of "$GAME/undone.mtvn")" = "112,304,20 144,304,21 496,304,20 528,304,21"

# A test play, back with Escape; the first Ctrl+Z after it undoes the paste.
key F5
wait_until 180 "the test play" test_play_shown
wait_frames 40
shot 06-test-play
key Escape
wait_until 180 "the editor after the test play" editor_shown
wait_frames 10
key ctrl+z
save_as undone after-test
check "the first Ctrl+Z after a test play undid the paste" \
    test "$(blocks_of "$GAME/after-test.mtvn")" = "112,304,20 144,304,21"
shot 07-after-undo

end_with_escape
journey_finish
