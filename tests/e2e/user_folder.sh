#!/usr/bin/env bash
# The real program's command line and folders: --help, --version and wrong options; an installed
# layout (P/bin with P/share/miltvan, read-only) that saves in the XDG data home and carries an
# old save record over once; --data with a data folder of its own; --windowed and --fullscreen
# accepted while the stored window mode stays.
#
# Usage: user_folder.sh GAME_FOLDER [BUILD_FOLDER]
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
GAME_DIR=$(cd "${1:?usage: user_folder.sh GAME_FOLDER [BUILD_FOLDER]}" && pwd)
e2e_display 1280x1024x24
e2e_workspace user_folder "${2:-}"
# The read-only data below must not keep the workspace from going.
trap 'chmod -R u+w "$WORK" 2>/dev/null; e2e_cleanup' EXIT
[ -x "$GAME_DIR/miltvan" ] || fatal "no program at $GAME_DIR/miltvan"
export SDL_AUDIODRIVER=dummy

# ---- the command line, before any window ----

code=0
"$GAME_DIR/miltvan" --help >"$WORK/out" 2>"$WORK/err" || code=$?
check "--help ends with status 0" test "$code" -eq 0
check "--help prints the usage" grep -q "^usage: miltvan" "$WORK/out"
code=0
"$GAME_DIR/miltvan" --version >"$WORK/out" 2>"$WORK/err" || code=$?
check "--version ends with status 0" test "$code" -eq 0
check "--version prints the version first" test "$(head -1 "$WORK/out")" = "miltvan 1.0.1"
check "--version names the licence" grep -q "MIT licence" "$WORK/out"
for wrong in --nope "--data" "-q"; do
    code=0
    "$GAME_DIR/miltvan" $wrong >"$WORK/out" 2>"$WORK/err" || code=$?
    check "$wrong ends with status 2" test "$code" -eq 2
    check "$wrong gets one line naming it and --help" \
        bash -c "[ \$(wc -l <'$WORK/err') -eq 1 ] && grep -q -- '${wrong}.*--help' '$WORK/err'"
    check "$wrong prints nothing on the standard output" test ! -s "$WORK/out"
done
# No data anywhere: a clear line and status 1 (no display, so no message box waits).
mkdir -p "$WORK/lonely"
cp "$GAME_DIR/miltvan" "$WORK/lonely/"
code=0
env -u DISPLAY "$WORK/lonely/miltvan" >"$WORK/out" 2>"$WORK/err" || code=$?
check "a program without data ends with status 1" test "$code" -eq 1
check "it says where it looked" grep -q "share/miltvan.*--data DIR" "$WORK/err"

# ---- runs of the real program ----

# save_field FILE OFFSET: a 32-bit little-endian field of a save record.
save_field() { od -An -td4 -j"$2" -N4 "$1" | tr -d ' '; }
# run_game NAME PROGRAM ARGS...: starts from $WORK, waits for a picture, ends with Escape and
# checks the status.
picture_shown() { probe && [ "$(convert "$WORK/probe.png" -format %k info:)" -gt 1 ]; }
run_game() {
    local name=$1
    shift
    cd "$WORK"
    launch "$@"
    cd - >/dev/null
    wait_until 60 "$name: the window shows a picture" picture_shown
    shot "$name"
    end_quietly
}
end_quietly() {
    xdotool key --window "$WID" Escape
    local code=0
    if ! wait_for_end; then
        echo "FAIL: still running $E2E_DEADLINE s after Escape"
        kill "$PID"
    fi
    wait "$PID" 2>/dev/null || code=$?
    PID=""
    check "Escape ended the program with status 0" test "$code" -eq 0
}

# An installed game: the program in P/bin, the data in P/share/miltvan, read-only, with a save
# record from before it was installed in its System folder.
P="$WORK/prefix"
mkdir -p "$P/bin" "$P/share/miltvan"
cp "$GAME_DIR/miltvan" "$P/bin/"
cp -r "$GAME_DIR/image" "$GAME_DIR/System" "$P/share/miltvan/"
rm -f "$P/share/miltvan/System/Systems.mtvn"
python3 - "$P/share/miltvan/System/Systems.mtvn" <<'EOF'
import struct, sys
record = bytearray(3560)
for flat in (0, 1, 2, 1000, 1001, 1002):
    record[flat] = 1
struct.pack_into("<iii", record, 3512, 4242, 0, 0)  # total score, character, windowed
open(sys.argv[1], "wb").write(record)
EOF
chmod -R a-w "$P/share/miltvan"
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort | md5sum); }
SHARE_BEFORE=$(listing "$P/share/miltvan")

USER_DATA="$WORK/xdg/miltvan"
XDG_DATA_HOME="$WORK/xdg" HOME="$WORK/home" run_game installed "$P/bin/miltvan"
check "the save record is in \$XDG_DATA_HOME/miltvan" test -f "$USER_DATA/Systems.mtvn"
if [ -f "$USER_DATA/Systems.mtvn" ]; then
    check "it is 3560 bytes" test "$(stat -c %s "$USER_DATA/Systems.mtvn")" -eq 3560
    check "it carries the old progress over (score 4242)" \
        test "$(save_field "$USER_DATA/Systems.mtvn" 3512)" -eq 4242
fi
check "the stages folder is made for the chooser" test -d "$USER_DATA/stages"
check "the player's folder is private" test "$(stat -c %a "$USER_DATA")" = 700
check "nothing in the installed data changed" test "$(listing "$P/share/miltvan")" = "$SHARE_BEFORE"
check "nothing was made under HOME" test ! -e "$WORK/home"

# The next start keeps the player's own record: a changed one is not overwritten by the old.
chmod u+w "$USER_DATA/Systems.mtvn"
python3 - "$USER_DATA/Systems.mtvn" <<'EOF'
import struct, sys
path = sys.argv[1]
record = bytearray(open(path, "rb").read())
struct.pack_into("<i", record, 3512, 5000)
open(path, "wb").write(record)
EOF
XDG_DATA_HOME="$WORK/xdg" HOME="$WORK/home" run_game installed-again "$P/bin/miltvan"
check "a second start keeps the player's own record (score 5000)" \
    test "$(save_field "$USER_DATA/Systems.mtvn" 3512)" -eq 5000

# A relative XDG_DATA_HOME is ignored: the save goes to HOME/.local/share/miltvan.
mkdir "$WORK/home"
XDG_DATA_HOME="relative" HOME="$WORK/home" run_game relative-xdg "$P/bin/miltvan"
check "with a relative XDG_DATA_HOME the save is under HOME/.local/share" \
    test -f "$WORK/home/.local/share/miltvan/Systems.mtvn"
check "nothing was made in a folder named by the relative XDG_DATA_HOME" \
    test ! -e "$WORK/relative"

# --data: the program alone, its data elsewhere and writable, so the save stays in its System.
mkdir -p "$WORK/game-data" "$WORK/bare"
cp -r "$GAME_DIR/image" "$GAME_DIR/System" "$WORK/game-data/"
rm -f "$WORK/game-data/System/Systems.mtvn"
cp "$GAME_DIR/miltvan" "$WORK/bare/"
XDG_DATA_HOME="$WORK/xdg-data" run_game data-option "$WORK/bare/miltvan" --data game-data
check "--data (relative to where it started) saves in that folder's System" \
    test -f "$WORK/game-data/System/Systems.mtvn"
check "--data with a writable folder leaves the XDG data home alone" test ! -e "$WORK/xdg-data"

# The window mode of the command line is for this run; the stored choice stays. (How the window
# looks is the kit's; Xvfb without a window manager shows no difference.)
SAVE="$WORK/game-data/System/Systems.mtvn"
XDG_DATA_HOME="$WORK/xdg-data" run_game fullscreen "$WORK/bare/miltvan" --data game-data \
    --fullscreen
check "the stored window mode stays windowed" test "$(save_field "$SAVE" 3520)" -eq 0
python3 - "$SAVE" <<'EOF'
import struct, sys
path = sys.argv[1]
record = bytearray(open(path, "rb").read())
struct.pack_into("<i", record, 3520, 1)
open(path, "wb").write(record)
EOF
XDG_DATA_HOME="$WORK/xdg-data" run_game windowed "$WORK/bare/miltvan" --data game-data --windowed
check "the stored window mode stays full screen" test "$(save_field "$SAVE" 3520)" -eq 1

e2e_summary
