#!/usr/bin/env bash
# Starts the real program in a private X server, checks its window and title, ends it with
# Escape and checks the save record it wrote; once from its own folder, once from elsewhere.
# Usage: startup.sh GAME_DIR [BUILD_DIR]
# SPDX-License-Identifier: MIT
set -euo pipefail

game_dir=${1:?usage: startup.sh GAME_DIR [BUILD_DIR]}
[ -x "$game_dir/miltvan" ] || { echo "FAIL: no program at $game_dir/miltvan"; exit 1; }

# A private X server, larger than the window, so scripts never share a display.
source "$(dirname "$0")/journey_common.bash"
e2e_display 1280x1024x24

work=$(mktemp -d /tmp/miltvan-e2e-XXXXXX)
WORK=$work  # removed on exit with the X server
export SDL_AUDIODRIVER=dummy

SHOTS=${2:+$(cd "$2" && pwd)/e2e/startup}
SHOTS=${SHOTS:-$work}
mkdir -p "$SHOTS"
log=""  # the output of the program that runs
fail() {
    echo "FAIL: $*"
    failure_shot failure
    if [ -s "$log" ]; then tail -5 "$log"; fi
    exit 1
}
# The screen is kept before the program is stopped, with what tells where it was: every
# window on the screen, the program's own output and, while it runs, where each of its threads
# stands.
stop_and_fail() {
    failure_shot failure
    echo "the windows on the screen:"
    xwininfo -root -tree 2>/dev/null | grep -E '^ +0x' | sed 's/^ */  /' | head -20
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program is running; its windows:"
        for w in $(xdotool search --pid "$pid" 2>/dev/null); do
            echo "  $w $(xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' | tr -s ' \n' ' ')"
        done
        if command -v gdb >/dev/null; then
            echo "its threads:"
            timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt 12' 2>/dev/null |
                grep -E '^(Thread|#)' | head -80
        fi
        kill "$pid" 2>/dev/null
    fi
    if [ -s "$log" ]; then
        echo "the program's output:"
        tail -20 "$log"
    fi
    echo "FAIL: $*"
    exit 1
}

# One run: copy the game (the build's System folder is never touched), start it from
# $2 (a folder relative to the copy, or an absolute one), check, send Escape, check the file.
run_once() {
    local label=$1 start_from=$2
    local copy="$work/$label"
    cp -r "$game_dir" "$copy"
    rm -f "$copy/System/Systems.mtvn"
    local cwd=$start_from
    [ "${cwd:0:1}" = / ] || cwd="$copy/$cwd"
    echo "== $label: started from $cwd"

    log="$work/$label.log"
    (cd "$cwd" && exec "$copy/miltvan") >"$log" 2>&1 &
    local pid=$!

    # Find the window by its class, then check that its title reads right through both the
    # new and the old X property, and that a search by the Japanese name finds it.
    local win="" end=$((SECONDS + E2E_DEADLINE))
    while [ $SECONDS -lt $end ]; do
        win=$(xdotool search --onlyvisible --class miltvan 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its window opened"
        sleep 0.1
    done
    [ -n "$win" ] || { stop_and_fail "no window within $E2E_DEADLINE seconds"; }
    local title
    title=$(xdotool getwindowname "$win")
    echo "window title: $title"
    [ "$title" = "ミルトヴァン Ver1.0.1" ] || { stop_and_fail "title is '$title'"; }
    echo "ok: window open with the title ミルトヴァン Ver1.0.1"
    local wm_name
    wm_name=$(LC_ALL=C.UTF-8 xprop -id "$win" WM_NAME)
    echo "$wm_name"
    [ "$wm_name" = 'WM_NAME(UTF8_STRING) = "ミルトヴァン Ver1.0.1"' ] ||
        { stop_and_fail "WM_NAME reads '$wm_name'"; }
    echo "ok: WM_NAME holds the title as UTF-8"
    xdotool search --name 'ミルトヴァン' 2>/dev/null | grep -qx "$win" ||
        { stop_and_fail "xdotool search --name 'ミルトヴァン' does not find the window"; }
    echo "ok: a search by the name ミルトヴァン finds the window"

    # The opening fades in after the assets load: wait for the window to show a picture.
    local shot="$work/$label.png" colours=0
    end=$((SECONDS + E2E_DEADLINE))
    while [ $SECONDS -lt $end ]; do
        # (A screenshot that fails under load is taken again, not the end of the script.)
        if import -window root "$shot" 2>/dev/null; then
            colours=$(convert "$shot" -format "%k" info: 2>/dev/null || echo 0)
            [ "$colours" -gt 1 ] && break
        fi
        sleep 0.5
    done
    echo "screenshot colours: $colours"
    [ "$colours" -gt 1 ] ||
        { stop_and_fail "the screen stayed one flat colour for $E2E_DEADLINE seconds"; }
    echo "ok: the window shows a picture"

    xdotool key --window "$win" Escape
    end=$((SECONDS + E2E_DEADLINE))
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then stop_and_fail "still running $E2E_DEADLINE seconds after Escape"; fi
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    echo "ok: Escape ended the program with status 0"

    local save="$copy/System/Systems.mtvn"
    [ -f "$save" ] || fail "System/Systems.mtvn was not written"
    local size
    size=$(stat -c %s "$save")
    [ "$size" -eq 3560 ] || fail "System/Systems.mtvn has $size bytes, not 3560"
    local flags
    flags=$(python3 -c '
import sys
b = open(sys.argv[1], "rb").read()
print(" ".join(str(b[i]) for i in (0, 1, 1000, 1001, 1002)))' "$save")
    [ "$flags" = "1 1 1 1 1" ] || fail "first-run flags at 0, 1, 1000, 1001, 1002 are $flags"
    echo "ok: System/Systems.mtvn written, 3560 bytes, first-run flags set"
}

# No display to be had: one line on the error output, status 1 at once, and nothing written
# (not even the player's folder). With no display set at all, the same.
no_display() {
    local label=$1
    shift
    local copy="$work/$label"
    cp -r "$game_dir" "$copy"
    rm -f "$copy/System/Systems.mtvn"
    log="$work/$label.log"
    local status=0
    (cd "$copy" && HOME="$work/$label-home" XDG_DATA_HOME="" timeout "$E2E_DEADLINE" \
        env "$@" ./miltvan) >"$log" 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "$label: exit status $status, not 1"
    grep -q '^miltvan: cannot reach ' "$log" || fail "$label: no word on the missing display"
    [ "$(grep -c '^miltvan:' "$log")" -eq 1 ] || fail "$label: more than one line of its own"
    [ ! -e "$copy/System/Systems.mtvn" ] && [ ! -e "$work/$label-home" ] ||
        fail "$label: wrote a file without a window"
    echo "ok: $label: $(grep '^miltvan:' "$log")"
}
no_display unreachable-display DISPLAY=:9999 WAYLAND_DISPLAY=
no_display no-display -u DISPLAY -u WAYLAND_DISPLAY

run_once from-own-folder .
run_once from-elsewhere "$work"
echo "PASS: startup"
