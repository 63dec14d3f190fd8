# Shared parts of the front-end journeys (sourced by journey_*.sh; not a test by itself).
#
# A journey copies the game folder to a temporary folder, starts the real program there under
# Xvfb, sends keys with xdotool and checks what the screen shows by sampling screenshots with
# ImageMagick. Screenshots go to BUILD_FOLDER/e2e/NAME/ (or the temporary folder without one).

# A temporary workspace for one script: WORK, SHOTS and the clean-up on exit.
e2e_workspace() {  # e2e_workspace NAME [BUILD_FOLDER]
    NAME=$1
    BUILD_DIR=${2:-}
    WORK=$(mktemp -d "/tmp/miltvan-$NAME-XXXXXX")
    SHOTS=${BUILD_DIR:+$BUILD_DIR/e2e/$NAME}
    SHOTS=${SHOTS:-$WORK/shots}
    mkdir -p "$SHOTS"
    PID=""
    failures=0
    trap journey_cleanup EXIT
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
    rm -f "$GAME"/*.mtvn "$GAME/System/Systems.mtvn"
}

journey_cleanup() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill "$PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}

check() {  # check "what" command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}
fatal() {
    echo "FAIL: $*"
    [ -n "${WORK:-}" ] && [ -f "$WORK/program.log" ] && tail -5 "$WORK/program.log"
    exit 1
}

running() { kill -0 "$PID" 2>/dev/null; }

# Waits for the window of the program started as PID and sets WID.
wait_for_window() {
    WID=""
    for _ in $(seq 1 600); do
        WID=$(xdotool search --pid "$PID" 2>/dev/null | head -1 || true)
        [ -n "$WID" ] && break
        running || fatal "the program ended before its window appeared"
        sleep 0.1
    done
    [ -n "$WID" ] || fatal "the window did not appear"
    echo "ok: the window appeared"
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
}

launch_game() {
    cd "$GAME"
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ./miltvan >"$WORK/program.log" 2>&1 &
    PID=$!
    wait_for_window
}

# A software renderer on a busy machine may manage only a few frames a second, and a key is
# seen once per frame: every key waits long enough for a slow frame to pass, and scene changes
# are waited for by what the screen shows.
STEP=${MILTVAN_E2E_STEP:-0.6}
key() {
    for k in "$@"; do
        xdotool key "$k"
        sleep "$STEP"
    done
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
window_title() { xdotool getwindowname "$WID" 2>/dev/null || true; }
title_has() { [[ "$(window_title)" == *"$1"* ]]; }

wait_until() {  # wait_until SECONDS WHAT CONDITION...
    local seconds=$1 what=$2
    shift 2
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        running || fatal "the program ended while waiting for $what"
        if "$@"; then
            echo "ok: $what"
            return 0
        fi
        sleep 0.5
    done
    shot "timeout-$(echo "$what" | tr -c 'a-z0-9' '-')"
    echo "window title: $(window_title)"
    fatal "timed out waiting for $what"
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

# A stage that is running: the play field is not blank and the panel is drawn.
play_field_drawn() {
    probe || return 1
    above "$(spread_of 800x768+0+0)" 0.03 && above "$(spread_of 224x768+800+0)" 0.03
}

# Escape ends the program normally: status 0 and the save record written.
end_with_escape() {
    key Escape
    for _ in $(seq 1 100); do running || break; sleep 0.1; done
    check "Escape ends the program" bash -c "! kill -0 $PID 2>/dev/null"
    local code=0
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
