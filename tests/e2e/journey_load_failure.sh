#!/usr/bin/env bash
# A player opens a damaged stage file from the title menu: the game window shows the load-error
# message in the game's own font, Escape closes it, and the program ends with status 0 after
# writing the save record.
#
# Usage: journey_load_failure.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_load_failure \
    "${1:?usage: journey_load_failure.sh GAME_FOLDER [BUILD_FOLDER]}" "${2:-}"

# A built-in stage file with one block type changed after its check sum was made.
cp "$GAME/System/0002.mtvn" "$GAME/broken.mtvn"
printf '\x07' | dd of="$GAME/broken.mtvn" bs=1 seek=4136 conv=notrunc status=none
cmp -s "$GAME/System/0002.mtvn" "$GAME/broken.mtvn" &&
    printf '\x09' | dd of="$GAME/broken.mtvn" bs=1 seek=4136 conv=notrunc status=none

# Share (0..1) of a region's pixels in the message's dark red title bar.
red_share_of() {
    convert "$WORK/probe.png" -crop "$1" +repage \
        -fx "(r > 0.3 && r > g + 0.2 && r > b + 0.2) ? 1 : 0" -format "%[fx:mean]" info:
}
# The message: a red title bar across the middle of the window over a dimmed screen, with lines
# of light text under it.
message_shown() {
    probe || return 1
    below "$(brightness_of)" 0.35 && above "$(red_share_of 400x30+312+257)" 0.6 &&
        above "$(spread_of 600x110+300+315)" 0.08
}

launch_game
wait_until 180 "the title menu after the opening" title_shown

key Down Down Down Return
wait_until 180 "the file chooser over the title menu" chooser_shown
type_text "broken.mtvn"
mouse_to 400 767
key Return
wait_until 180 "the load-error message in the game window" message_shown
shot 01-load-error
wait_frames 80
check "the message stays until it is answered" message_shown
check "the program is still running" running

end_with_escape
journey_finish
