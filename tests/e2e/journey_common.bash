# Shared parts of the end-to-end scripts (sourced by tests/e2e/*.sh; not a test by itself).
#
# A journey copies the game folder to a temporary folder, starts the real program there in an X
# server of its own, sends keys with xdotool and checks what the screen shows by sampling
# screenshots with ImageMagick. Screenshots go to BUILD_FOLDER/e2e/NAME/ (or the temporary folder
# without one); a failure saves the screen as it was and prints the file's path.
#
# Every script that needs a screen calls `e2e_display` once, first thing after sourcing this
# file: it starts a private Xvfb that picks a free display number itself (-displayfd), so any
# number of scripts run side by side (ctest runs them in parallel), and ends it on exit. Give it
# WIDTHxHEIGHTxDEPTH for another screen than 1024x768x24; called again, it swaps the server for
# one with another screen. Run under a display of your own by setting MILTVAN_E2E_DISPLAY=1 (and
# DISPLAY); then every call keeps that display.
#
# Nothing here waits for a fixed time. Programs started with `launch` count the frames they
# present (the preloaded frame_counter.cpp); `key` and `click` wait for the frames that take the
# input in, `wait_frames` for the game to draw so many frames, `wait_until` for what the screen
# shows, `wait_for_end` for the program to end. Every wait has a deadline long enough for a
# loaded machine (E2E_DEADLINE seconds, 180 unless told), which costs nothing when it is fast.
# SPDX-License-Identifier: MIT
E2E_DEADLINE=${MILTVAN_E2E_DEADLINE:-180}

# Everything a script started goes when it ends: the program, the X server, the work folder.
e2e_cleanup() {
    if [ -n "${PID:-}" ] && kill -0 "$PID" 2>/dev/null; then kill "$PID" 2>/dev/null || true; fi
    e2e_display_end
    [ -n "${WORK:-}" ] && rm -rf "$WORK"
    return 0
}
e2e_traps() {
    trap e2e_cleanup EXIT
    trap 'exit 143' TERM INT HUP
}

# A private X server for this script; see the top of this file.
# Called again, it ends the script's own server and starts another, for a script that needs a
# second screen size (nothing may still run on the first).
e2e_display() {  # e2e_display [WIDTHxHEIGHTxDEPTH]
    if [ -n "${E2E_XVFB_PID:-}" ]; then
        e2e_display_end
    elif [ -n "${MILTVAN_E2E_DISPLAY:-}" ]; then
        return 0
    fi
    command -v Xvfb >/dev/null || { echo "FAIL: no Xvfb"; exit 1; }
    E2E_X_DIR=$(mktemp -d /tmp/miltvan-x-XXXXXX)
    e2e_traps
    # One cookie for whatever display number the server picks (family "wild", no number).
    {
        printf '\377\377\0\0\0\0\0\022MIT-MAGIC-COOKIE-1\0\020'
        head -c 16 /dev/urandom
    } >"$E2E_X_DIR/auth"
    # -noreset: the server must not reset when its last client leaves (a short xdotool look),
    # which would drop a program's connection that is still being set up.
    Xvfb -noreset -displayfd 3 -auth "$E2E_X_DIR/auth" -nolisten tcp -screen 0 "${1:-1024x768x24}" \
        3>"$E2E_X_DIR/display" >"$E2E_X_DIR/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local end=$((SECONDS + E2E_DEADLINE)) number=""
    while [ $SECONDS -lt $end ]; do
        number=$(head -1 "$E2E_X_DIR/display" 2>/dev/null || true)
        [[ "$number" =~ ^[0-9]+$ ]] && break
        if ! kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
            tail -5 "$E2E_X_DIR/xvfb.log"
            echo "FAIL: the X server did not start"
            exit 1
        fi
        sleep 0.05
    done
    [[ "$number" =~ ^[0-9]+$ ]] || { echo "FAIL: the X server did not start in ${E2E_DEADLINE} s"; exit 1; }
    export DISPLAY=":$number" XAUTHORITY="$E2E_X_DIR/auth" MILTVAN_E2E_DISPLAY=1
    echo "X server: display $DISPLAY (${1:-1024x768x24})"
}

# Ends the script's own X server (e2e_display) and forgets it.
e2e_display_end() {
    [ -n "${E2E_XVFB_PID:-}" ] || return 0
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
    rm -rf "$E2E_X_DIR"
    E2E_XVFB_PID=""
    E2E_X_DIR=""
    unset DISPLAY XAUTHORITY MILTVAN_E2E_DISPLAY
}

# A temporary workspace for one script: WORK, SHOTS and the clean-up on exit.
e2e_workspace() {  # e2e_workspace NAME [BUILD_FOLDER]
    NAME=$1
    BUILD_DIR=${2:+$(cd "$2" && pwd)}
    WORK=$(mktemp -d "/tmp/miltvan-$NAME-XXXXXX")
    SHOTS=${BUILD_DIR:+$BUILD_DIR/e2e/$NAME}
    SHOTS=${SHOTS:-$WORK/shots}
    mkdir -p "$SHOTS"
    PID=""
    failures=0
    e2e_traps
}

journey_start() {  # journey_start NAME GAME_FOLDER [BUILD_FOLDER]
    GAME_DIR=$(cd "$2" && pwd)
    e2e_workspace "$1" "${3:-}"

    [ -x "$GAME_DIR/miltvan" ] || fatal "no program at $GAME_DIR/miltvan"
    [ -f "$GAME_DIR/System/SystemFile.mtvn" ] || fatal "no stage catalogue in $GAME_DIR/System"
    # The build's own System folder must come out of the journey as it went in.
    BUILD_SYSTEM_BEFORE=$(ls -l --time-style=+%s.%N "$GAME_DIR/System" | md5sum)
    cp -r "$GAME_DIR" "$WORK/game"
    GAME="$WORK/game"
    rm -f "$GAME"/*.mtvn "$GAME/System/Systems.mtvn" "$GAME/System/settings.txt"
}

check() {  # check "what" command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
        failure_shot "failed-$failures"
    fi
}
fatal() {
    echo "FAIL: $*"
    failure_shot failure
    [ -n "${WORK:-}" ] && [ -f "$WORK/program.log" ] && tail -5 "$WORK/program.log"
    exit 1
}
# The screen at a failure, and the last screen a check looked at (the program may be gone by
# now), kept beside the journey's screenshots.
failure_shot() {  # failure_shot NAME
    [ -n "${SHOTS:-}" ] || return 0
    if [ -n "${DISPLAY:-}" ] && import -window root "$SHOTS/$1.png" 2>/dev/null; then
        echo "screen at the failure: $SHOTS/$1.png"
    fi
    if [ -n "${WORK:-}" ] && [ -f "$WORK/probe.png" ] && cp "$WORK/probe.png" "$SHOTS/$1-last-look.png"; then
        echo "last screen looked at: $SHOTS/$1-last-look.png"
    fi
    return 0
}

running() { kill -0 "$PID" 2>/dev/null; }

# The frame counter preloaded into every program started with `launch`.
frame_counter_library() {
    local c
    for c in "${MILTVAN_FRAME_COUNTER:-}" "${BUILD_DIR:+$BUILD_DIR/tests/libmiltvan_frame_counter.so}" \
        "${GAME_DIR:+$GAME_DIR/../tests/libmiltvan_frame_counter.so}"; do
        [ -n "$c" ] && [ -f "$c" ] && { echo "$c"; return 0; }
    done
    return 1
}
frames() {
    local n=0
    read -r n 2>/dev/null <"$WORK/frames" || true
    echo "${n:-0}"
}

# Starts a program (the game, or miltvan-playtest) with the frame counter, as PID, in the current
# folder, its output in LOG (program.log unless told), and waits for its window. E2E_PRELOAD
# goes before the counter: the sanitizer's runtime must come first, so a sanitized program gets
# its runtime there unless told otherwise.
launch() {  # [LOG=FILE] launch PROGRAM ARGS...
    local counter
    counter=$(frame_counter_library) || fatal "no frame counter library (build the tests first)"
    local E2E_PRELOAD=${E2E_PRELOAD:-$(ldd "$1" 2>/dev/null | awk '/libasan/ { print $3 }')}
    rm -f "$WORK/frames"
    LD_PRELOAD="${E2E_PRELOAD:+$E2E_PRELOAD }$counter" MILTVAN_FRAME_COUNT="$WORK/frames" \
        SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$@" >"${LOG:-$WORK/program.log}" 2>&1 &
    PID=$!
    wait_for_window may_fail && return 0
    # A program that runs on without a window is a fault of its own, not of the machine: keep
    # what tells why and fail.
    echo "FAIL: no window of the program after ${E2E_DEADLINE} s; its threads and the screen's windows:"
    timeout 60 gdb -p "$PID" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(Thread|#)' | head -80 || true
    xwininfo -root -tree 2>/dev/null | head -30 || true
    fatal "the window did not appear in ${E2E_DEADLINE} s"
}
launch_game() {
    cd "$GAME" || fatal "no folder $GAME"
    launch ./miltvan
}

# Waits for the window of the program started as PID and sets WID. Only a shown window will
# do: the program opens its window hidden, and SDL may destroy that one and make it anew while
# it sets up drawing, so the first window of the program may be gone a moment later.
wait_for_window() {  # wait_for_window [may_fail]: with may_fail, returns 1 at the deadline
    WID=""
    local end=$((SECONDS + E2E_DEADLINE))
    while [ $SECONDS -lt $end ]; do
        WID=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | tail -1 || true)
        [ -n "$WID" ] && break
        running || fatal "the program ended before its window appeared"
        sleep 0.1
    done
    if [ -z "$WID" ]; then
        [ "${1:-}" = may_fail ] && return 1
        fatal "the window did not appear in ${E2E_DEADLINE} s"
    fi
    echo "ok: the window appeared"
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
}

# True once COUNT frames have been presented since the count was START.
frames_since() {  # frames_since START COUNT
    [ "$(frames)" -ge $(($1 + $2)) ]
}
# Waits for the program to present COUNT more frames; with "quiet", returns 1 without a word
# when the program ends first.
wait_frames() {  # wait_frames COUNT [quiet]
    local n=0 target end=$((SECONDS + E2E_DEADLINE))
    read -r n 2>/dev/null <"$WORK/frames" || true
    target=$((${n:-0} + $1))
    while [ $SECONDS -lt $end ]; do
        n=0
        read -r n 2>/dev/null <"$WORK/frames" || true
        [ "${n:-0}" -ge "$target" ] && return 0
        if ! running; then
            [ "${2:-}" = quiet ] && return 1
            fatal "the program ended while waiting for $1 frames"
        fi
        sleep 0.02
    done
    fatal "the program did not draw $1 frames in $E2E_DEADLINE s"
}
# A key or a click is taken in at the start of a frame; three frames after it is sent, the
# frame that took it has been drawn, and the next one has seen the key up again.
INPUT_FRAMES=3
key() {
    for k in "$@"; do
        xdotool key "$k"
        wait_frames "$INPUT_FRAMES" quiet || return 0  # a key may end the program
    done
}
# (xdotool's own --sync waits long when the pointer is already where it is sent.)
pointer_at() { [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2)" = "x:$1 y:$2" ]; }
mouse_to() {  # mouse_to X Y
    xdotool mousemove "$1" "$2"
    local end=$((SECONDS + E2E_DEADLINE))
    until pointer_at "$1" "$2"; do
        [ $SECONDS -lt $end ] || fatal "the pointer did not move to $1 $2"
        sleep 0.02
    done
    wait_frames "$INPUT_FRAMES"
}
click() {  # click X Y in game pixels (the window is at the screen's top-left, 1:1)
    mouse_to "$1" "$2"
    xdotool click 1
    wait_frames "$INPUT_FRAMES"
}
# Text typed into the game's number entry or file chooser, which take each key as it comes.
type_text() {  # type_text TEXT
    xdotool type --delay 100 "$1"
    wait_frames "$INPUT_FRAMES"
}

shot() { import -window root "$SHOTS/$1.png" 2>/dev/null || true; }
probe() { import -window root "$WORK/probe.png" 2>/dev/null; }

# Mean brightness (0..1) of a region WxH+X+Y of the last probe, or of the whole screen.
brightness_of() {
    convert "$WORK/probe.png" ${1:+-crop "$1" +repage} -colorspace Gray -format "%[fx:mean]" info:
}
# Share (0..1) of the region's pixels that are clearly blue (the opening's glow).
blue_share_of() {
    convert "$WORK/probe.png" ${1:+-crop "$1" +repage} -resize 25% \
        -fx "(b > 0.45 && b > r + 0.2) ? 1 : 0" -format "%[fx:mean]" info:
}
# Spread of the grey levels of a region: about 0 for a blank or single-colour screen.
spread_of() {
    convert "$WORK/probe.png" ${1:+-crop "$1" +repage} -colorspace Gray \
        -format "%[fx:standard_deviation]" info:
}
red_share_of() {  # the share of clearly red pixels (red over green by 0.15) in a region
    convert "$WORK/probe.png" ${1:+-crop "$1" +repage} -fx '(r-g>0.15)?1:0' -format "%[fx:mean]" info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# The scenes as the screen shows them.
opening_shown() {  # dark, with the blue rings and card
    probe || return 1
    below "$(brightness_of)" 0.35 && above "$(blue_share_of)" 0.01
}
title_shown() {  # white menu background with its white top edge and the items down the left
    probe || return 1
    above "$(brightness_of)" 0.6 && above "$(brightness_of 1024x24+0+0)" 0.8 &&
        above "$(spread_of 400x620+0+80)" 0.05
}
select_shown() {  # the stage select's dark title bar over the white background
    probe || return 1
    below "$(brightness_of 1024x24+0+0)" 0.45 && above "$(brightness_of 1024x600+0+120)" 0.4
}
chooser_shown() {  # the file chooser dims the frame behind its panel
    probe || return 1
    below "$(brightness_of)" 0.55 && above "$(spread_of 760x584+132+92)" 0.05
}
# A bright screen that stays the same from frame to frame: the options (the title's camera never
# stands still).
still_screen_shown() {
    probe || return 1
    above "$(brightness_of 1024x700+0+0)" 0.6 || return 1
    convert "$WORK/probe.png" -crop 1024x700+0+0 +repage "$WORK/still-a.png"
    wait_frames 3 quiet || return 1
    probe || return 1
    convert "$WORK/probe.png" -crop 1024x700+0+0 +repage "$WORK/still-b.png"
    ! pictures_differ "$WORK/still-a.png" "$WORK/still-b.png"
}
window_title() { xdotool getwindowname "$WID" 2>/dev/null || true; }
title_has() { [[ "$(window_title)" == *"$1"* ]]; }

# Waits for a condition (a command) to hold, looking again every half second.
wait_until() {  # wait_until SECONDS WHAT CONDITION...: SECONDS is at least E2E_DEADLINE
    local seconds=$1 what=$2
    shift 2
    [ "$seconds" -ge "$E2E_DEADLINE" ] || seconds=$E2E_DEADLINE
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        running || fatal "the program ended while waiting for $what"
        if "$@"; then
            echo "ok: $what"
            return 0
        fi
        sleep 0.5
    done
    echo "window title: $(window_title)"
    fatal "timed out after $seconds s waiting for $what"
}
# Like check, but the condition may take until the deadline to come true. It is looked at
# every E2E_POLL seconds (0.5 unless told; 0 for what shows only briefly).
check_within() {  # check_within WHAT CONDITION...
    local what=$1
    shift
    local end=$((SECONDS + E2E_DEADLINE))
    until "$@"; do
        if [ $SECONDS -ge $end ] || ! running; then
            check "$what" false
            return 0
        fi
        sleep "${E2E_POLL:-0.5}"
    done
    echo "ok: $what"
}
# The figure of a panel row (x 832..928 at the given y) as a small picture, to compare before
# and after an action.
panel_figure() {  # panel_figure Y FILE
    probe && convert "$WORK/probe.png" -crop "96x32+832+$1" +repage "$2"
}
pictures_differ() {  # pictures_differ A B
    local diff
    diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    above "${diff%% *}" 20
}
# The ball stock on the panel differs from balls-before.png, taken before a launch.
balls_taken() {
    panel_figure 160 "$WORK/balls-after.png" &&
        pictures_differ "$WORK/balls-before.png" "$WORK/balls-after.png"
}

# A stage that is running: the play field is not blank and the panel is drawn.
play_field_drawn() {
    probe || return 1
    above "$(spread_of 800x768+0+0)" 0.03 && above "$(spread_of 224x768+800+0)" 0.03
}

# Waits for the program started as PID to end by itself; false if it is still running at the
# deadline.
wait_for_end() {
    local end=$((SECONDS + E2E_DEADLINE))
    while running; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

# Escape ends the program normally: status 0 and the save record written.
end_with_escape() {
    key Escape
    local code=0
    check "Escape ends the program" wait_for_end
    running && kill -9 "$PID" 2>/dev/null  # else the wait below would wait for ever
    wait "$PID" 2>/dev/null || code=$?
    PID=""
    check "the program ended normally (status $code)" test "$code" -eq 0
    local save="$GAME/System/Systems.mtvn"
    check "System/Systems.mtvn was written" test -f "$save"
    if [ -f "$save" ]; then
        check "the save record is 3560 bytes" test "$(stat -c %s "$save")" -eq 3560
        check "the save record holds the first-run unlocks" \
            test "$(od -An -tu1 -j0 -N2 "$save" | tr -s ' ')" = " 1 1"
    fi
}

# The summary line and the exit status of a script.
e2e_summary() {
    echo "screenshots: $SHOTS"
    if [ "$failures" -ne 0 ]; then
        echo "$NAME: $failures check(s) failed"
        exit 1
    fi
    echo "$NAME: all checks passed"
}

journey_finish() {
    local after
    after=$(ls -l --time-style=+%s.%N "$GAME_DIR/System" | md5sum)
    check "the build's own System folder is unchanged" test "$after" = "$BUILD_SYSTEM_BEFORE"
    e2e_summary
}
