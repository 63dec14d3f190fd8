#!/usr/bin/env bash
# A stage maker's journey on the real program: enter the editor from the title menu, build a
# stage with clicks, set the clear rule and lives with typed numbers, save it through the file
# chooser, leave, open the saved file from the title menu and play it.
#
# Usage: editor_journey.sh GAME_FOLDER [BUILD_FOLDER]
# The game folder is copied to a temporary folder first, so the build's own files never change.
# Screenshots go to BUILD_FOLDER/e2e/editor_journey/ (or the temporary folder without one).
# SPDX-License-Identifier: MIT
set -euo pipefail

GAME_DIR=${1:?usage: editor_journey.sh GAME_FOLDER [BUILD_FOLDER]}
BUILD_DIR=${2:-}

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start editor_journey "$GAME_DIR" "$BUILD_DIR"

# The number entry and the file chooser open in the frame that takes the click, and take each
# key as it comes.
type_number() {  # type_number DIGITS [SCREENSHOT]: the editor's number entry, then Enter
    type_text "$1"
    if [ -n "${2:-}" ]; then shot "$2"; fi
    key Return
}

# Mean brightness of the screen, 0..1.
brightness() {
    import -window root "$WORK/probe.png" 2>/dev/null &&
        convert "$WORK/probe.png" -resize 64x48\! -format "%[fx:mean]" info:
}
# Share of the counts line's corner that is the counts colour (pure blue): above 0 only while
# the editor runs.
editor_shown() {
    import -window root "$WORK/probe.png" 2>/dev/null || return 1
    local share
    share=$(convert "$WORK/probe.png" -crop 260x24+0+0 +repage \
        -fx "b>0.7 && r<0.3 && g<0.3" -format "%[fx:mean]" info:)
    awk -v s="$share" 'BEGIN { exit !(s > 0.005) }'
}
title_shown() {
    local b
    b=$(brightness) || return 1
    awk -v b="$b" 'BEGIN { exit !(b > 0.6) }'
}
title_is_play() {
    [[ "$(xdotool getwindowname "$WID" 2>/dev/null)" == *"エディットステージ"* ]] ||
        [[ "$(xprop -id "$WID" _NET_WM_NAME 2>/dev/null)" == *"エディットステージ"* ]]
}

launch_game

# The opening takes no input; then the white title menu fades in.
wait_until 180 "the title menu after the opening" title_shown
wait_frames 30  # the menu's veil lifts in 26 frames
shot 01-title

# Title menu item 2 is the stage editor.
key Down Down Return
wait_until 180 "the editor after the title menu" editor_shown
wait_frames 40
shot 02-editor

# The palette's last page shows every type the first four leave out, at half size.
for _ in 1 2 3 4; do click 960 16; done
shot 02-last-palette-page
for _ in 1 2 3 4; do click 864 16; done

# Pick block 20 (a breakable block: row 4, column 0 of palette page 0) and paint a row of
# blocks by dragging across the field, one block per grid cell.
click 845 200
mouse_to 100 300
xdotool mousedown 1
for x in $(seq 100 16 420); do mouse_to "$x" 300; done
xdotool mouseup 1
wait_frames "$INPUT_FRAMES"
# A second, single block with a plain click.
click 500 200

# A touch trigger (kind row 1) on the grid.
click 990 368  # trigger mode
click 815 650  # kind 2: a ball touches it
click 600 100
click 910 368  # back to blocks
shot 03-stage-built

# The settings page: clear after 3 destroyed blocks, 7 lives.
key F1
click 900 208
type_number 3
click 815 528
type_number 7 04-number-entry
shot 04-settings
key F1
running || fatal "the program ended during the number entry"

# Unsaved changes: X and Escape ask first (save, discard or stay); Escape on the question stays.
question_shown() {  # the question's dark box covers the middle of the field
    import -window root "$WORK/probe.png" 2>/dev/null || return 1
    local b
    b=$(convert "$WORK/probe.png" -crop 140x28+500+306 +repage -format "%[fx:mean]" info:)
    awk -v b="$b" 'BEGIN { exit !(b < 0.35) }'
}
key x
wait_until 180 "the question after X with unsaved changes" question_shown
shot 05-question
key Escape
# Forty frames, in which a program told to end would have ended.
wait_frames 40 quiet || fatal "Escape on the question ended the program"
editor_shown || fatal "the editor is gone after staying"
key Escape
wait_until 180 "the question after Escape with unsaved changes" question_shown
click 550 410  # stay
wait_frames 40 quiet || fatal "the program ended although the maker chose to stay"
echo "ok: X and Escape ask before unsaved changes are lost, and stay when told"

# Test play with F5, and back with Escape: the editor comes back with the stage.
key F5
test_play_shown() { ! editor_shown && play_field_drawn; }
wait_until 180 "the test play" test_play_shown
wait_frames 40  # the stage fades in over 26 frames
shot 05-test-play
key Escape
wait_until 180 "the editor after a test play" editor_shown
running || fatal "the program ended when the test play ended"
echo "ok: F5 plays the stage and Escape returns to the editor"
shot 05-back-from-test-play

# Save through the chooser, which starts in the game's folder.
click 1008 300
shot 06-save-chooser
type_text "journey"
key Return
wait_until 180 "the saved stage file" test -f "$GAME/journey.mtvn"

summarise() {  # blocks, their types, live trigger kinds, rule, target, lives, bombs, balls
    python3 - "$1" <<'EOF'
import struct, sys
b = open(sys.argv[1], "rb").read()
used = [i for i in range(4096) if b[i] == 1]
types = sorted({struct.unpack_from("<i", b, 4096 + 4 * i)[0] for i in used})
kinds = [struct.unpack_from("<i", b, 53252 + 4 * t)[0] for t in range(256)]
live = [k for k in kinds if k > 0]
rule, target = struct.unpack_from("<ii", b, 77060)
speed, lives, bombs, balls = struct.unpack_from("<iiii", b, 77108)
print(len(used), ",".join(map(str, types)), ",".join(map(str, live)), rule, target, lives, bombs, balls)
EOF
}
# The chooser proposes the last chosen name; erase it (exactly, since Backspace in an empty name
# goes up a folder) and type another.
rename_in_chooser() {  # rename_in_chooser OLD_NAME NEW_NAME
    for _ in $(seq 1 ${#1}); do xdotool key BackSpace; done
    type_text "$2"
    key Return
    wait_frames 10 quiet || fatal "the program ended after the chooser"
}

SAVED="$GAME/journey.mtvn"
[ -f "$SAVED" ] || fatal "the saved stage file does not exist"
echo "ok: the saved stage file exists"
check "the saved stage file is 77124 bytes" test "$(stat -c %s "$SAVED")" -eq 77124
summary=$(summarise "$SAVED")
echo "saved stage: blocks types triggers rule target lives bombs balls = $summary"
read -r blocks types triggers rule target lives bombs balls <<<"$summary"
check "the drag painted one block per cell plus the single block (12)" test "$blocks" -eq 12
check "every block is the picked type 20" test "$types" = "20"
check "one touch trigger was placed" test "$triggers" = "2"
check "the clear rule is 2 with target 3" test "$rule $target" = "2 3"
check "lives are 7, bombs and balls keep their defaults" test "$lives $bombs $balls" = "7 3 10"

# Unsaved work survives a cancelled load: add a block, cancel the open chooser with Escape, and
# save the stage under another name.
click 600 500
click 815 300
shot 06-load-chooser
key Escape
wait_frames 40 quiet || fatal "the program ended after a cancelled load"
echo "ok: a cancelled load leaves the program running"
click 1008 300
rename_in_chooser journey.mtvn kept
check "the stage after a cancelled load still holds the unsaved block (13)" \
    test "$(summarise "$GAME/kept.mtvn" 2>/dev/null | cut -d' ' -f1)" = "13"

# Loading in the editor passes the check and brings back exactly what was saved.
click 815 300
rename_in_chooser kept.mtvn journey.mtvn
running || fatal "the program ended on loading the saved stage in the editor (load failure?)"
echo "ok: the saved stage loads in the editor"
click 1008 300
rename_in_chooser journey.mtvn again
check "saving the loaded stage gives the same bytes" cmp -s "$SAVED" "$GAME/again.mtvn"

# Leave with X: the fade-out returns to the title menu with the cursor still on the editor.
key x
wait_until 180 "the title menu after leaving the editor" title_shown
wait_frames 30
shot 07-title-again

# Item 3 opens a stage file and plays it.
key Down Return
wait_until 180 "the file chooser over the title menu" chooser_shown
shot 08-open-chooser
# The chooser proposes the file saved last, with the same stage.
key Return
wait_until 180 "play of the saved stage (window title names the edited stage)" title_is_play
wait_until 180 "the play field and the panel" play_field_drawn
wait_frames 40  # the stage fades in over 26 frames, and takes keys after
shot 09-playing

# Page through the how-to-play pages play may show first, then launch a ball and let the stage
# run a little.
key Return Return Return
# The paddle follows the mouse, and launches only from the bottom edge.
mouse_to 300 767
key z
wait_frames 80
shot 10-ball-launched
check "the stage is still running after a launch" running

end_with_escape
check "the build's own game folder got no stage file" bash -c "! ls '$GAME_DIR'/*.mtvn >/dev/null 2>&1"
journey_finish
