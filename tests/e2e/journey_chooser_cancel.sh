#!/usr/bin/env bash
# A player opens the stage file chooser from the title menu and changes their mind: cancelling
# leaves the title menu as it was, with no error and the program running; the menu still
# answers, and Escape later ends the program normally with the save record written.
#
# Usage: journey_chooser_cancel.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_chooser_cancel \
    "${1:?usage: journey_chooser_cancel.sh GAME_FOLDER [BUILD_FOLDER]}" "${2:-}"

launch_game
wait_until 180 "the title menu after the opening" title_shown
wait_frames 30  # the menu's veil lifts in 26 frames
shot 01-title

key Down Down Down Return
wait_until 180 "the file chooser over the title menu" chooser_shown
shot 02-chooser
key Escape
wait_until 180 "the title menu again after cancelling" title_shown
wait_frames 30
shot 03-title-after-cancel
check "the program is still running" running
check "the window title is the start-up title" test "$(window_title)" = "ミルトヴァン Ver1.0.1"
check "no load error was reported" bash -c "! grep -q '読み込みエラー' '$WORK/program.log'"

# The menu still answers: back up to item 0 and into the stage select.
key Up Up Up Return
wait_until 180 "the stage select from the same menu" select_shown
shot 04-stage-select

end_with_escape
journey_finish
