#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what lands where (programs, the headless
# player off the PATH, data, desktop entry, AppStream metadata, icons, manual pages) and that the
# installed tool draws a stage with the installed pictures, then starts the installed game the
# way the desktop entry does, from a read-only data folder, and checks that its save record lands
# in the user's data folder; the installed playtest shows the game's pictures and records a run
# beside where it was started.
# When `make deb` has left the Debian packages in BUILD_FOLDER/deb, they are installed with dpkg
# into a scratch root as well: their file lists, the game started from the desktop entry there,
# and their removal and purge, which leave nothing behind but the player's saves.
#
# Usage: install.sh GAME_FOLDER BUILD_FOLDER
# SPDX-License-Identifier: MIT
set -euo pipefail

source "$(dirname "$0")/journey_common.bash"
GAME_DIR=$(cd "${1:?usage: install.sh GAME_FOLDER BUILD_FOLDER}" && pwd)
BUILD=$(cd "${2:?usage: install.sh GAME_FOLDER BUILD_FOLDER}" && pwd)
e2e_display
e2e_workspace install "$BUILD"
# The data folder is made read-only below; give the clean-up its write bits back first.
trap 'chmod -R u+w "$WORK" 2>/dev/null || true; e2e_cleanup' EXIT
chmod 755 "$WORK"

ID=io.github.miltvan.Miltvan
# The folders this build installs to (the defaults: bin, libexec/miltvan, share/miltvan).
layout() { sed -n "s|^$1:STRING=||p" "$BUILD/CMakeCache.txt"; }
PROGRAMS=$(layout MILTVAN_INSTALL_PROGRAMS)
HELPERS=$(layout MILTVAN_INSTALL_HELPERS)
PREFIX=$WORK/prefix
BIN=$PREFIX/${PROGRAMS:?no MILTVAN_INSTALL_PROGRAMS in the build}
DATA=$PREFIX/$(layout MILTVAN_INSTALL_DATA)
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fatal "cmake --install failed"; }
echo "ok: installed into $PREFIX"

# ---- The files ----
for program in miltvan miltvan-tool miltvan-playtest; do
    check "$PROGRAMS/$program is a program" test -x "$BIN/$program"
done
check "the headless player is in $HELPERS" test -x "$PREFIX/$HELPERS/miltvan-playtest-headless"
check "the headless player is not among the programs on the PATH" \
    test ! -e "$BIN/miltvan-playtest-headless"
check "the pictures are in the data's image folder" \
    test "$(find "$DATA/image" -name '*.png' | wc -l)" -gt 50
check "the sounds and music are in the data's image folder" \
    test "$(find "$DATA/image" -name '*.mp3' -o -name '*.wav' | wc -l)" -gt 10
check "the 3D background model is there" test -f "$DATA/image/3D/back01.mqo"
check "the stage catalogue is there" test -f "$DATA/System/SystemFile.mtvn"
missing_stages=0
for stage in "$GAME_DIR"/System/[0-9][0-9][0-9][0-9].mtvn; do
    [ -f "$DATA/System/$(basename "$stage")" ] || missing_stages=$((missing_stages + 1))
done
check "every built-in stage of the build is installed" test "$missing_stages" -eq 0
check "no save record is installed" test ! -e "$DATA/System/Systems.mtvn"
check "no replays are installed" test ! -e "$DATA/Replays"
stages_open() { "$BIN/miltvan-tool" stage check "$DATA"/System/[0-9][0-9][0-9][0-9].mtvn >/dev/null; }
check "the installed tool opens every built-in stage" stages_open
# The tool notes on the error output when it finds no block pictures. Without --game it looks
# where the game looks, from its own folder: the installed data. It is started from a folder with
# no build/game of its own to fall back on.
mkdir -p "$WORK/elsewhere"
render() {  # render PICTURE [--game DIR]: the notes of the installed tool, or "failed"
    local out=$1
    shift
    (cd "$WORK/elsewhere" && "$BIN/miltvan-tool" stage render "$DATA/System/0001.mtvn" \
        -o "$out" --scale 0.25 "$@" 2>&1 >/dev/null) || echo "failed"
}
render_notes=$(render "$WORK/0001-game.png" --game "$DATA")
check "the installed tool draws a stage with --game and the installed pictures" \
    test -z "$render_notes"
[ -z "$render_notes" ] || echo "$render_notes"
render_notes=$(render "$WORK/0001.png")
check "the installed tool finds the installed pictures without --game" test -z "$render_notes"
[ -z "$render_notes" ] || echo "$render_notes"
check "both pictures are the same" cmp -s "$WORK/0001.png" "$WORK/0001-game.png"
# The playtest hands a headless playback to its twin, which must be installed beside it; status
# 0 says the recorded run played back as it was recorded.
replay=$(cd "$(dirname "$0")/../replays" && pwd)/0001-arrow-keys.mtvr
headless_playback() {
    "$BIN/miltvan-playtest" "$DATA/System/0001.mtvn" --replay "$replay" --headless \
        >"$WORK/playback.txt" 2>&1 && grep -q '^cleared=' "$WORK/playback.txt"
}
check "the installed miltvan-playtest plays a recorded run back without a display" \
    headless_playback
cat "$WORK/playback.txt"

desktop=$PREFIX/share/applications/$ID.desktop
metainfo=$PREFIX/share/metainfo/$ID.metainfo.xml
check "the desktop entry is there" test -f "$desktop"
check "the desktop entry names the game" grep -qx 'Name=Miltvan' "$desktop"
check "the desktop entry has the Japanese name" grep -qx 'Name\[ja\]=ミルトヴァン' "$desktop"
check "the desktop entry's icon is the application id" grep -qx "Icon=$ID" "$desktop"
check "the desktop entry is an arcade game" grep -qx 'Categories=Game;ArcadeGame;' "$desktop"
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
else
    echo "skip: desktop-file-validate is not installed (desktop-file-utils)"
fi
check "the AppStream metadata is there" test -f "$metainfo"
if command -v appstreamcli >/dev/null; then
    check "appstreamcli validates the AppStream metadata" \
        appstreamcli validate --no-net "$metainfo"
else
    echo "skip: appstreamcli is not installed (appstream)"
fi

for size in 16 24 32 48 64 128 256; do
    icon=$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png
    check "the ${size}x${size} icon is a picture of that size" \
        test "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x${size}"
done

for page in miltvan miltvan-tool miltvan-playtest; do
    man=$PREFIX/share/man/man6/$page.6.gz
    check "the manual page $page(6) is there" test -f "$man"
    if [ -f "$man" ] && command -v groff >/dev/null; then
        warnings=$(zcat "$man" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1 || echo failed)
        check "groff reads $page(6) without a warning" test -z "$warnings"
        [ -z "$warnings" ] || echo "$warnings" | head -5
    fi
done

# ---- The installed game ----
# The installed game finds its data from its program's folder; the builds that do also answer
# --version (started with no display, a build without it fails at once).
if ! env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    timeout 30 "$BIN/miltvan" --version >"$WORK/version.txt" 2>&1; then
    echo "skip: this build of miltvan does not answer --version, so it does not look for its" \
        "installed data yet; the installed game is not started"
    game_not_started=1
fi

# What the desktop entry starts, with its field codes left out.
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -1 | sed 's/ %[a-zA-Z]//g')
check "the desktop entry starts miltvan" test "$exec_line" = miltvan

# Root writes into any folder, read-only or not: as root the game runs as nobody, for whom the
# installed folders are what they are for a player.
RUN_AS=()
if [ "$(id -u)" -eq 0 ]; then
    RUN_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # The X server's cookie, where nobody may read it (the server's own folder is root's alone).
    cp "${XAUTHORITY:?}" "$WORK/xauthority"
    chmod 644 "$WORK/xauthority"
    export XAUTHORITY=$WORK/xauthority
    reaches_x() { "${RUN_AS[@]}" xdpyinfo >/dev/null 2>&1; }
    check "nobody can reach the X server" reaches_x
fi
chmod -R a-w "$DATA"
DATA_BEFORE=$(ls -lR --time-style=+%s.%N "$DATA" | md5sum)

# end_with_escape WHAT: Escape to the program started as PID, which must end with status 0.
end_with_escape() {
    xdotool key --window "$WID" Escape
    wait_for_end || fatal "$1 still runs $E2E_DEADLINE seconds after Escape"
    local code=0
    wait "$PID" 2>/dev/null || code=$?
    PID=""
    check "$1 ended normally (status $code)" test "$code" -eq 0
}

# play_once LABEL HOME XDG_DATA_HOME|"" SAVE_FOLDER [PROGRAMS]: starts the game as the desktop
# entry does, with PROGRAMS (the installed programs' folder) on the PATH, waits for its opening,
# ends it with Escape and looks for the save record in SAVE_FOLDER.
play_once() {
    local label=$1 home=$2 xdg=$3 saves=$4 programs=${5:-$BIN}
    # The user's own folders exist and are the user's; the game's folder in them does not yet.
    mkdir -p "$home" ${xdg:+"$xdg"}
    [ "${#RUN_AS[@]}" -eq 0 ] || chown 65534:65534 "$home" ${xdg:+"$xdg"}
    echo "== $label"
    local environment=(HOME="$home" PATH="$programs:$PATH" SDL_AUDIODRIVER=dummy)
    if [ -n "$xdg" ]; then environment+=(XDG_DATA_HOME="$xdg"); fi
    (cd "$home" && exec "${RUN_AS[@]}" env -u XDG_DATA_HOME "${environment[@]}" $exec_line) \
        >"$WORK/program.log" 2>&1 &
    PID=$!
    wait_for_window
    wait_until 120 "the installed game shows its opening" opening_shown
    shot "$label"
    end_with_escape "the installed game"
    local save
    save=$(find "$saves" -name Systems.mtvn 2>/dev/null | head -1 || true)
    check "the save record landed in $saves" test -n "$save"
    if [ -n "$save" ]; then
        echo "save record: $save"
        check "the save record is 3560 bytes" test "$(stat -c %s "$save")" -eq 3560
    fi
}

# Share (0..1) of a region's pixels that stand out from its mean colour: 0 for the flat screen
# of a program that found none of the game's pictures.
unlike_flat() {  # unlike_flat WxH+X+Y
    convert "$WORK/probe.png" -crop "$1" +repage "$WORK/region.png"
    convert "$WORK/region.png" -scale '1x1!' -scale "${1%%+*}!" "$WORK/flat.png"
    local differing
    differing=$(compare -metric AE -fuzz 5% "$WORK/region.png" "$WORK/flat.png" null: 2>&1 || true)
    local w=${1%%x*} rest=${1#*x}
    awk -v n="${differing%% *}" -v all="$((w * ${rest%%+*}))" 'BEGIN { print n / all }'
}
# The play field with its backdrop and blocks, and the panel beside it, drawn from the pictures.
pictures_shown() {
    probe || return 1
    above "$(unlike_flat 800x768+0+0)" 0.2 && above "$(unlike_flat 224x768+800+0)" 0.2
}

# The installed playtest, started from the user's home with a built-in stage: it must find the
# installed pictures as the game does, write the run it records where it was told (relative to
# where it started, never the data folder) and make no player's folder, which it never writes.
playtest_window() {
    local home=$WORK/home3
    mkdir -p "$home"
    [ "${#RUN_AS[@]}" -eq 0 ] || chown 65534:65534 "$home"
    echo "== playtest"
    (cd "$home" && exec "${RUN_AS[@]}" env -u XDG_DATA_HOME HOME="$home" SDL_AUDIODRIVER=dummy \
        "$BIN/miltvan-playtest" "$DATA/System/0001.mtvn" --record run.mtvr) \
        >"$WORK/program.log" 2>&1 &
    PID=$!
    wait_for_window
    wait_until 120 "the installed playtest shows the game's pictures, not a flat screen" \
        pictures_shown
    shot playtest
    end_with_escape "the installed playtest"
    check "the run was recorded where the playtest was started" test -s "$home/run.mtvr"
    check "the playtest made no player's folder" test ! -e "$home/.local/share/miltvan"
    # Played back without a display from another folder, the run is the one recorded.
    check "the recorded run plays back as recorded" \
        "${RUN_AS[@]}" "$BIN/miltvan-playtest" "$DATA/System/0001.mtvn" \
        --replay "$home/run.mtvr" --headless
}

# --data naming a folder without the game's data: one line naming it, status 1, before any
# window (no display, so the game's message box does not wait).
mkdir -p "$WORK/no-data"
data_refused() {  # data_refused PROGRAM ARGS...
    local code=0
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 30 "$@" \
        >"$WORK/out.txt" 2>"$WORK/err.txt" || code=$?
    [ "$code" -eq 1 ] && [ "$(wc -l <"$WORK/err.txt")" -eq 1 ] &&
        grep -q -- "--data $WORK/no-data: no game data there" "$WORK/err.txt"
}

if [ -z "${game_not_started:-}" ]; then
    check "the installed game refuses --data without the game's data" \
        data_refused "$BIN/miltvan" --data "$WORK/no-data"
    check "the installed playtest refuses --data without the game's data" \
        data_refused "$BIN/miltvan-playtest" "$DATA/System/0001.mtvn" --data "$WORK/no-data"
    check "so does its headless twin" \
        data_refused "$BIN/miltvan-playtest" "$DATA/System/0001.mtvn" --replay "$replay" \
        --headless --data "$WORK/no-data"
    check "the installed playtest's help names --data" \
        bash -c "'$BIN/miltvan-playtest' --help | grep -q -- '--data DIR'"
    play_once with-xdg-data-home "$WORK/home" "$WORK/xdg" "$WORK/xdg/miltvan"
    play_once with-home-only "$WORK/home2" "" "$WORK/home2/.local/share/miltvan"
    playtest_window
    check "the installed data folder is unchanged" \
        test "$(ls -lR --time-style=+%s.%N "$DATA" | md5sum)" = "$DATA_BEFORE"
fi

# ---- The Debian packages ----
# Installed, removed and purged by dpkg in a scratch root of their own, so that the system's
# packages are not touched: the programs find their data there as they do under /usr.
debian_packages() {
    local version
    version=$(cd "$(dirname "$0")/../.." && dpkg-parsechangelog -S Version 2>/dev/null) || return 1
    GAME_DEB=$(ls "$BUILD"/deb/miltvan_"$version"_*.deb 2>/dev/null | head -1)
    DATA_DEB=$(ls "$BUILD"/deb/miltvan-data_"$version"_all.deb 2>/dev/null | head -1)
    [ -n "$GAME_DEB" ] && [ -n "$DATA_DEB" ]
}
# listing PACKAGE.deb: its files and links, one a line, without the leading ".".
listing_of() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$'; }
# only_under LIST PATTERN: every line of LIST is a folder above or a path matching PATTERN.
only_under() {
    local strays
    strays=$(grep -Ev "^(/usr|/usr/share|/usr/share/doc|/usr/lib|/usr/lib/games)\$|$2" <<<"$1" |
        grep -Ev "^/usr/share/lintian(/overrides(/miltvan(-data)?)?)?\$" || true)
    [ -z "$strays" ] || { echo "$strays" | head -5; return 1; }
}
# dpkg on the scratch root, whose database knows none of the libraries the game depends on; its
# words are shown when it fails.
dpkg_root() {
    dpkg --root="$ROOT" --log=/dev/null --force-not-root --force-depends "$@" \
        >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log"; return 1; }
}
files_left() { find "$ROOT" -path "$ROOT/var/lib/dpkg" -prune -o ! -type d -print; }

if [ -n "${game_not_started:-}" ]; then
    :
elif ! debian_packages; then
    echo "skip: no Debian packages of this version in $BUILD/deb (make deb); they are not installed"
else
    echo "== Debian packages: $(basename "$GAME_DEB") $(basename "$DATA_DEB")"
    game_files=$(listing_of "$GAME_DEB")
    data_files=$(listing_of "$DATA_DEB")
    check "the programs are in /usr/games" test "$(grep -c '^/usr/games/.' <<<"$game_files")" -eq 3
    for program in miltvan miltvan-tool miltvan-playtest; do
        check "/usr/games/$program is in miltvan" grep -qx "/usr/games/$program" <<<"$game_files"
    done
    check "the headless player is in /usr/lib/games/miltvan" \
        grep -qx /usr/lib/games/miltvan/miltvan-playtest-headless <<<"$game_files"
    check "miltvan holds programs, menu entry, metadata, icons, manual pages, docs and lintian's overrides only" \
        only_under "$game_files" "^/usr/(games|lib/games/miltvan|share/(applications|metainfo|icons|man|doc/miltvan))(/|\$)"
    for page in miltvan miltvan-tool miltvan-playtest; do
        check "miltvan has the manual page $page(6)" \
            grep -qx "/usr/share/man/man6/$page.6.gz" <<<"$game_files"
    done
    check "miltvan's docs are compressed" \
        grep -qx /usr/share/doc/miltvan/stage-format.md.gz <<<"$game_files"
    check "miltvan has its copyright file" grep -qx /usr/share/doc/miltvan/copyright <<<"$game_files"
    check "miltvan has the players' news as its changelog" \
        grep -qx /usr/share/doc/miltvan/changelog.gz <<<"$game_files"
    check "miltvan-data holds the data under /usr/share/games/miltvan, its docs and lintian's overrides only" \
        only_under "$data_files" "^/usr/share/(games|games/miltvan(/.*)?|doc/miltvan-data(/.*)?)\$"
    check "miltvan-data has the built-in stages" \
        grep -qx /usr/share/games/miltvan/System/0001.mtvn <<<"$data_files"
    check "miltvan-data has the pictures" \
        test "$(grep -c '^/usr/share/games/miltvan/image/.*\.png$' <<<"$data_files")" -gt 50
    check "miltvan-data has its copyright file" \
        grep -qx /usr/share/doc/miltvan-data/copyright <<<"$data_files"
    check "miltvan-data is for every architecture" \
        test "$(dpkg-deb -f "$DATA_DEB" Architecture)" = all

    ROOT=$WORK/root
    mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
    touch "$ROOT/var/lib/dpkg/status" "$ROOT/var/lib/dpkg/available"
    check "dpkg installs both packages" dpkg_root -i "$DATA_DEB" "$GAME_DEB"
    check "dpkg knows both as installed" \
        test "$(dpkg-query --root="$ROOT" -W -f='${db:Status-Status} ' miltvan miltvan-data)" \
        = "installed installed "
    check "the packaged playtest plays a recorded run back without a display" \
        "$ROOT/usr/games/miltvan-playtest" "$ROOT/usr/share/games/miltvan/System/0001.mtvn" \
        --replay "$replay" --headless
    desktop=$ROOT/usr/share/applications/$ID.desktop
    exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -1 | sed 's/ %[a-zA-Z]//g')
    check "the packaged desktop entry starts miltvan" test "$exec_line" = miltvan
    play_once debian-package "$WORK/home4" "" "$WORK/home4/.local/share/miltvan" "$ROOT/usr/games"
    check "dpkg removes both packages" dpkg_root -r miltvan miltvan-data
    check "nothing of them is left after the removal" test -z "$(files_left)"
    check "dpkg purges both packages" dpkg_root -P miltvan miltvan-data
    check "dpkg knows neither any more" \
        test -z "$(dpkg-query --root="$ROOT" -W -f='${db:Status-Status}' miltvan miltvan-data \
            2>/dev/null | tr -d ' ' | sed 's/not-installed//g')"
    check "no folder of theirs is left" test -z "$(find "$ROOT/usr" 2>/dev/null)"
    check "the player's save outlives the purge" test -s "$WORK/home4/.local/share/miltvan/Systems.mtvn"
fi

e2e_summary
if [ -n "${game_not_started:-}" ]; then
    echo "install: the installed game was not started (see the skip above)"
    exit 77
fi
