#!/usr/bin/env bash
# A player installs a stage pack by placing it in packs/ beside the game's data: the maker builds
# it from two stage texts with miltvan-tool stagepack, a broken pack lies beside it. The stage
# select shows the pack as the area after the four built-in ones and says one pack was left out;
# P lists it; the pack's first stage plays under the pack's title.
#
# Usage: journey_pack.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
e2e_display
journey_start journey_pack "${1:?usage: journey_pack.sh GAME_FOLDER [BUILD_FOLDER]}" "${2:-}"
TOOL="$GAME_DIR/../bin/miltvan-tool"
[ -x "$TOOL" ] || fatal "no miltvan-tool beside the game folder"
# The player's own packs folder must not show up in the journey.
export XDG_DATA_HOME="$WORK/xdg"

mkdir -p "$WORK/forest" "$GAME/packs"
cat >"$WORK/forest/gate.txt" <<'STAGE'
clear bullets
start speed=6 lives=5 bombs=3 balls=15
legend # 0   unbreakable
legend a 20  bullet block
grid 0 3
|...aaaaaaaaaaaaaaaaaaa...|
|...a#################a...|
|...aaaaaaaaaaaaaaaaaaa...|
STAGE
cp "$WORK/forest/gate.txt" "$WORK/forest/clearing.txt"
"$TOOL" stagepack new "$WORK/forest" >/dev/null || fatal "stagepack new failed"
sed -i 's/^title .*/title The Forest Gate/; s/^author .*/author Mika/' "$WORK/forest/pack.txt"
"$TOOL" stagepack build "$WORK/forest" -o "$GAME/packs/forest.zip" || fatal "stagepack build failed"
printf 'pack 1\nid broken\n' >"$WORK/broken-pack.txt"
(cd "$WORK" && cp broken-pack.txt pack.txt && zip -q "$GAME/packs/broken.zip" pack.txt)

launch_game
wait_until 180 "the title menu after the opening" title_shown
wait_frames 30
key Return
wait_until 180 "the stage select after the title menu" select_shown
wait_frames 30
probe
shot 01-stage-select
check "the stage select says a pack was left out (a red plate beside the area row's label)" \
    above "$(red_share_of 260x36+240+68)" 0.2

key p
wait_frames 10
shot 02-packs-left-out
probe
check "P opens the dark page of packs left out" below "$(brightness_of 900x600+60+60)" 0.25
key x
wait_frames 10

# Up to the area row, four areas to the right: the pack's area.
key Up
for _ in 1 2 3 4; do
    key Right
    wait_frames 16
done
wait_frames 10
shot 03-pack-area
key Down
mouse_to 400 767
key Return
wait_until 180 "play of the pack's first stage (window title names the pack)" \
    title_has "The Forest Gate"
wait_until 180 "the play field and the panel" play_field_drawn
wait_frames 40
shot 04-pack-stage
key z
wait_frames 20
shot 05-ball
check "the pack's stage is running" running

end_with_escape
journey_finish
