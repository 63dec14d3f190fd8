#!/usr/bin/env bash
# A player opens a stage file from the title menu: item 4 of the menu, the file chooser, a
# stage file typed by name, then the stage plays under the edited-stage window title with its
# intro pages and a launched ball. Escape ends the program and writes the save record.
#
# Usage: journey_stage_file.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_stage_file "${1:?usage: journey_stage_file.sh GAME_FOLDER [BUILD_FOLDER]}" \
    "${2:-}"

# A built-in stage file is a stage file like any other: it carries its check sum.
cp "$GAME/System/0002.mtvn" "$GAME/mine.mtvn"

launch_game
wait_until 180 "the title menu after the opening" title_shown

# Item 3 (the fourth) opens the chooser.
key Down Down Down Return
wait_until 180 "the file chooser over the title menu" chooser_shown
shot 01-chooser
type_text "mine.mtvn"
shot 02-chooser-name
mouse_to 400 767
key Return
wait_until 180 "play of the chosen file (window title names the edited stage)" \
    title_has "ミルトヴァン Ver1.0.1 エディットステージ"
wait_until 180 "the play field and the panel" play_field_drawn
wait_frames 40  # the stage fades in over 26 frames, and takes keys after
shot 03-intro-page

# No stage was played before, so the intro pages come first.
key Return Return Return
wait_frames 30
shot 04-stage
probe
check "the stage's walls and blocks are drawn" above "$(spread_of 800x400+0+0)" 0.08
panel_figure 160 "$WORK/balls-before.png"
key x
check_within "launching a ball takes one from the stock shown in the panel" balls_taken
shot 05-ball-launched

end_with_escape
journey_finish
