#!/usr/bin/env bash
# The game's 1024 x 768 frame scaled into any window: the real program is resized from 800 x 600
# to 2048 x 1536 and each screenshot must show the whole frame letterboxed with black bars; in the
# editor, clicks on the scaled frame (and one on a bar) must land where the player aimed; then,
# on a 1920 x 1080 screen, full screen must fill the screen the same way.
#
# Usage: window_scaling.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
# Two X servers in turn: a large screen for the window sizes, a 1920 x 1080 one for full screen.
e2e_display 2048x1536x24
journey_start window_scaling "${1:?usage: window_scaling.sh GAME_FOLDER [BUILD_FOLDER]}" "${2:-}"

# Where the frame goes in a W x H window, as "w h x y" (the kit's rule: a whole multiple of
# the frame when it nearly fills the window, else the largest size that fits).
placement() {  # placement W H
    awk -v W="$1" -v H="$2" 'BEGIN {
        fit = W / 1024; if (H / 768 < fit) fit = H / 768
        whole = int(fit)
        if (whole >= 1 && whole * 16 >= fit * 15) { w = 1024 * whole; h = 768 * whole }
        else if (W * 768 <= H * 1024) { w = W; h = int((W * 768 + 512) / 1024) }
        else { h = H; w = int((H * 1024 + 384) / 768) }
        printf "%d %d %d %d\n", w, h, int((W - w) / 2), int((H - h) / 2)
    }'
}
# A frame pixel as a screen position in the current window (at the screen's top-left).
to_screen() {  # to_screen FX FY -> "X Y"
    awk -v fx="$1" -v fy="$2" -v w="$FW" -v h="$FH" -v x="$FX" -v y="$FY" \
        'BEGIN { printf "%d %d\n", x + (fx + 0.5) * w / 1024, y + (fy + 0.5) * h / 768 }'
}
# set_window W H: resizes the game's window, waits for the game to draw in the new size and
# notes where the frame goes.
set_window() {
    WW=$1
    WH=$2
    xdotool windowsize "$WID" "$WW" "$WH"
    xdotool windowmove "$WID" 0 0
    read -r FW FH FX FY < <(placement "$WW" "$WH")
    wait_until 10 "a ${WW}x${WH} window" window_is "$WW" "$WH" 0 0
    wait_frames "$INPUT_FRAMES"
}
window_is() {  # window_is W H X Y
    local geometry
    geometry=$(xwininfo -id "$WID" 2>/dev/null) || return 1
    [[ "$geometry" == *"Absolute upper-left X:  $3"* && "$geometry" == *"Absolute upper-left Y:  $4"* &&
        "$geometry" == *"Width: $1"* && "$geometry" == *"Height: $2"* ]]
}

mean_of() { convert "$WORK/probe.png" -crop "$1" +repage -colorspace Gray -format "%[fx:mean]" info:; }
# The bars are pure black, and the frame reaches each of its four edges: the title menu's white
# background shows in a strip just inside every edge of where the frame should be.
letterboxed_title() {
    probe || return 1
    if [ "$FX" -gt 0 ]; then
        below "$(mean_of "${FX}x${WH}+0+0")" 0.01 || return 1
        below "$(mean_of "$((WW - FX - FW))x${WH}+$((FX + FW))+0")" 0.01 || return 1
    fi
    if [ "$FY" -gt 0 ]; then
        below "$(mean_of "${WW}x${FY}+0+0")" 0.01 || return 1
        below "$(mean_of "${WW}x$((WH - FY - FH))+0+$((FY + FH))")" 0.01 || return 1
    fi
    local s=$((FW / 64))  # a strip of a sixty-fourth of the frame
    above "$(mean_of "$((FW))x${s}+$FX+$FY")" 0.8 || return 1                  # the white top
    above "$(mean_of "$((FW))x${s}+$FX+$((FY + FH - s))")" 0.5 || return 1    # bottom
    above "$(mean_of "${s}x$((FH))+$FX+$FY")" 0.4 || return 1                  # left
    above "$(mean_of "${s}x$((FH))+$((FX + FW - s))+$FY")" 0.4 || return 1     # right
    above "$(mean_of "${FW}x${FH}+$FX+$FY")" 0.6
}

# The same small part of the screen before and after a click: the painted block shows there.
cell_picture() {  # cell_picture FX FY FILE: a 12 x 12 frame-pixel square about a frame pixel
    local x y side
    read -r x y < <(to_screen "$(($1 - 6))" "$(($2 - 6))")
    side=$((12 * FW / 1024))
    probe && convert "$WORK/probe.png" -crop "${side}x${side}+$x+$y" +repage "$3"
}
pictures_same() { ! pictures_differ "$1" "$2"; }
click_frame() {  # click_frame FX FY
    click $(to_screen "$1" "$2")
}
# Paints one block by a click at screen position (SX, SY) and checks that it appears at the
# frame pixel (FX0, FY0), and that a distant cell of the field stays as it was.
paint_lands() {  # paint_lands WHAT SX SY FX0 FY0
    local what=$1 sx=$2 sy=$3 fx=$4 fy=$5
    mouse_to 10 10
    cell_picture "$fx" "$fy" "$WORK/before.png"
    cell_picture 700 700 "$WORK/far-before.png"
    click "$sx" "$sy"
    # The pointer out of the way, and the frames that took the click drawn.
    mouse_to 10 10
    cell_picture "$fx" "$fy" "$WORK/after.png"
    cell_picture 700 700 "$WORK/far-after.png"
    shot "click-${WW}x${WH}"
    check "$what: the block appears at frame ($fx, $fy)" \
        pictures_differ "$WORK/before.png" "$WORK/after.png"
    check "$what: the field elsewhere is unchanged" \
        pictures_same "$WORK/far-before.png" "$WORK/far-after.png"
}

editor_shown() {  # the counts line's corner in pure blue, as the editor shows it
    probe || return 1
    local x y side
    read -r x y < <(to_screen 0 0)
    above "$(convert "$WORK/probe.png" -crop "$((260 * FW / 1024))x$((24 * FH / 768))+$x+$y" \
        +repage -fx "b>0.7 && r<0.3 && g<0.3" -format "%[fx:mean]" info:)" 0.005
}

# ---- Windows of many sizes on the large screen ----
launch_game
set_window 1024 768
wait_until 120 "the title menu after the opening" letterboxed_title
for size in 800x600 1024x768 1280x720 1920x1080 2048x1536; do
    set_window "${size%x*}" "${size#*x}"
    wait_until 20 "the whole title letterboxed in a ${size} window ($FW x $FH at $FX,$FY)" \
        letterboxed_title
    shot "title-$size"
done

# Title menu item 2 is the stage editor; pick block 20 from the palette.
key Down Down Return
wait_until 60 "the editor" editor_shown
click_frame 845 200
set_window 1280 720
wait_until 20 "the editor in a 1280x720 window" editor_shown
paint_lands "smooth 1280x720" $(to_screen 400 200) 400 200
set_window 2048 1536
wait_until 20 "the editor in a 2048x1536 window" editor_shown
paint_lands "sharp 2048x1536" $(to_screen 200 400) 200 400
set_window 1920 1080
wait_until 20 "the editor in a 1920x1080 window" editor_shown
# Over the left bar, the pointer stands on the frame's left edge.
read -r _ bar_y < <(to_screen 0 520)
paint_lands "a click on the left bar" $((FX / 2)) "$bar_y" 4 520

# SIGTERM reaches the game as a request to close, which the editor does not act on at once:
# the program is stopped outright.
kill -KILL "$PID"
wait "$PID" 2>/dev/null || true
PID=""

# ---- Full screen on a 1920 x 1080 screen ----
e2e_display 1920x1080x24
# Full screen is the saved choice: a first run writes the save record, then it is set.
rm -f "$GAME/System/Systems.mtvn"
launch_game
key Escape
wait_for_end || fatal "Escape did not end the first run in $E2E_DEADLINE s"
PID=""
check "the first run wrote the save record" test -f "$GAME/System/Systems.mtvn"
printf '\001' | dd of="$GAME/System/Systems.mtvn" bs=1 seek=3520 conv=notrunc 2>/dev/null
launch_game
WW=1920
WH=1080
read -r FW FH FX FY < <(placement "$WW" "$WH")
wait_until 10 "the full-screen window covering the 1920x1080 screen" window_is 1920 1080 0 0
wait_until 120 "the whole title letterboxed on the full screen" letterboxed_title
shot "title-fullscreen"

journey_finish
