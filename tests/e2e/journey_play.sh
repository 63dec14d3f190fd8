#!/usr/bin/env bash
# A new player's first journey on the real program: the opening, the title menu, Enter to the
# stage select, Enter on stage 1 of area 1, the intro pages, a launched ball, then Escape, which
# writes the save record.
#
# Usage: journey_play.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_play "${1:?usage: journey_play.sh GAME_FOLDER [BUILD_FOLDER]}" "${2:-}"

launch_game
check "the window starts with the game's title" title_has "ミルトヴァン Ver1.0.1"

# The opening: rings and the title card glowing blue on black, no input.
wait_until 180 "the opening's rings and card" opening_shown
shot 01-opening

# The title menu fades in over the white 3D background.
wait_until 180 "the title menu after the opening" title_shown
wait_frames 30  # the menu's veil lifts in 26 frames
shot 02-title
probe
check "the title menu is not blank" above "$(spread_of 400x620+0+80)" 0.05

# Item 0 leads to the stage select.
key Return
wait_until 180 "the stage select after the title menu" select_shown
wait_frames 30
shot 03-stage-select
probe
check "the stage select shows its rows (not blank)" above "$(spread_of 1024x640+0+128)" 0.05

# Enter on regular stage 1 of area 1; the paddle rests at the bottom edge under the mouse.
mouse_to 400 767
key Return
wait_until 180 "play of area 1 stage 1 (window title)" title_has "エリア1 ステージ1"
wait_until 180 "the play field and the panel" play_field_drawn
wait_frames 40  # the stage fades in over 26 frames, and takes keys after
shot 04-intro-page

# The three intro pages of the very first stage, then a ball.
key Return Return Return
wait_frames 30
shot 05-stage
panel_figure 160 "$WORK/balls-before.png"
key z
check_within "launching a ball takes one from the stock shown in the panel" balls_taken
shot 06-ball-launched
check "the stage is still running after the launch" running

end_with_escape

# The game kept the run, cut by Escape, as a replay beside System; it plays back without a
# display to the frame it was cut at.
replay="$GAME/Replays/0000.mtvr"
check "the game kept the run as Replays/0000.mtvr" test -s "$replay"
if [ -s "$replay" ]; then
    code=0
    out=$(env -u DISPLAY "$GAME/miltvan-playtest" "$GAME/System/0000.mtvn" --replay "$replay" \
        --headless 2>&1) || code=$?
    check "the kept run plays back as recorded: $out" test "$code" -eq 0
fi
journey_finish
