#!/usr/bin/env bash
# A player works the menus with the mouse alone: a click skips the opening, a click on the title
# menu's first item opens the stage select, the options open with a click, a click on the page
# mark turns to the second page and a click on a volume's left half turns it down (kept in
# settings.txt at once), and the right button goes back to the title menu.
#
# Usage: journey_mouse_menus.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_mouse_menus \
    "${1:?usage: journey_mouse_menus.sh GAME_FOLDER [BUILD_FOLDER]}" "${2:-}"

launch_game
wait_until 180 "the opening" opening_shown
click 512 400
wait_until 180 "the title menu, the opening skipped by a click" title_shown
wait_frames 30  # the menu's veil lifts in 26 frames
shot 01-title

click 200 124
wait_until 180 "the stage select from a click on the first item" select_shown
shot 02-stage-select
key x
wait_until 180 "the title menu again" title_shown
wait_frames 30

click 200 644
wait_until 180 "the options from a click on the last item" still_screen_shown
shot 03-options
click 850 108
click 650 400
shot 04-options-second-page
settings="$GAME/System/settings.txt"
check "the effects volume went down by a click" grep -qx "effects-volume 90" "$settings"
mouse_to 512 700
xdotool click 3
wait_until 180 "the title menu after the right button" title_shown
shot 05-title-again

end_with_escape
journey_finish
