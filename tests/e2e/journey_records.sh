#!/usr/bin/env bash
# A player's records on the real program: stage 1 of area 1 cleared (a stage of one quick clear
# stands in for it), the results screen with its gold medal, the stage select showing the medal
# on the card, again after a restart, and the best run watched from there with R under its
# replay banner, counting for nothing.
#
# Usage: journey_records.sh GAME_FOLDER BUILD_FOLDER
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_records "${1:?usage: journey_records.sh GAME_FOLDER BUILD_FOLDER}" \
    "${2:?usage: journey_records.sh GAME_FOLDER BUILD_FOLDER}"
TOOL=$BUILD_DIR/bin/miltvan-tool
[ -x "$TOOL" ] || fatal "no $TOOL"

# Stage 1 of area 1 becomes a row of bullet blocks with a clear after the first block: one
# launched ball clears it, in well under its par and without a hit, so for gold.
cat >"$WORK/quick.txt" <<'EOF'
stage 1
clear count 1
legend a 20 bullet block
grid 0 2
|aaaaaaaaaaaaaaaaaaaaaaaaa|
EOF
"$TOOL" stage build "$WORK/quick.txt" -o "$GAME/System/0000.mtvn" >/dev/null ||
    fatal "the quick stage does not build"

# Share of gold pixels (the medal's colour: strong red and green, little blue) in a region.
gold_share_of() {
    convert "$WORK/probe.png" -crop "$1" +repage -fx '(r>0.7 && g>0.5 && g<0.85 && b<0.35)?1:0' \
        -format "%[fx:mean]" info:
}
# The results screen: its light panel, and the medal beside the figures.
results_shown() {
    probe || return 1
    above "$(brightness_of 560x400+160+180)" 0.8 && above "$(gold_share_of 100x100+750+250)" 0.3
}
# The chosen card of the regular row carries a gold medal at the left of its records.
card_has_gold() { probe && above "$(gold_share_of 16x16+476+484)" 0.3; }
# The replay banner over the top of the field.
replay_banner_shown() { probe && above "$(red_share_of 240x36+280+12)" 0.5; }
records_line() { "$TOOL" records "$GAME/System/records.dat" | grep '^0000 ' || true; }

launch_game
wait_until 180 "the title menu after the opening" title_shown
key Return
wait_until 180 "the stage select" select_shown
wait_frames 30
mouse_to 400 767
key Return
wait_until 180 "play of area 1 stage 1" title_has "エリア1 ステージ1"
wait_until 180 "the play field" play_field_drawn
wait_frames 40
key Return Return Return  # the intro pages of the very first stage
wait_frames 30
key z
# The clear rule is met at the first block; Enter turns the banners into the clear picture, and
# the run's end reaches the records as its fade-out ends.
for _ in $(seq 1 200); do
    [ -s "$GAME/System/records.dat" ] && break
    key Return
    wait_frames 10 quiet
done
check "the clear reaches the records file" test -s "$GAME/System/records.dat"

wait_until 180 "the results screen after the clear" results_shown
shot 02-results
check "the records file keeps the clear, gold, 1 clear of 1 attempt" \
    bash -c "'$TOOL' records '$GAME/System/records.dat' | grep -qE '^0000 .* gold +1/1\$'"
check "the run is kept as the stage's best run" \
    bash -c "ls '$GAME'/Replays/best-*.mtvr >/dev/null"
key Return
wait_until 180 "the stage select after the results" select_shown
wait_until 180 "the card of stage 1 shows its gold medal" card_has_gold
shot 03-select-medal
end_with_escape

# After a restart the card still shows the medal, and R plays the best run back.
launch_game
wait_until 180 "the title menu after a restart" title_shown
key Return
wait_until 180 "the stage select after a restart" select_shown
wait_until 180 "the card still shows its gold medal after a restart" card_has_gold
shot 04-select-after-restart
before=$(records_line)
key r
wait_until 180 "the best run plays under its replay banner" replay_banner_shown
check "the window names the stage" title_has "エリア1 ステージ1"
shot 05-replay
wait_until 180 "the watched run ends on its results screen" results_shown
shot 06-replay-results
check "the watched run counts for nothing (records: $before)" test "$(records_line)" = "$before"
key Return
wait_until 180 "the stage select after the watched run" select_shown
wait_frames 20
shot 07-select-after-replay
end_with_escape
journey_finish
