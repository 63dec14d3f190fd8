#!/usr/bin/env bash
# miltvan-tool and miltvan-playtest given what is not a file where they read one (a folder, a
# FIFO, /dev/zero) or write one: every run fails at once with one line and a non-zero status,
# nothing waits or reads for ever, and no existing file changes.
#
# Usage: nonregular_files.sh GAME_FOLDER BUILD_FOLDER
# SPDX-License-Identifier: MIT
set -uo pipefail

GAME_DIR=${1:?usage: nonregular_files.sh GAME_FOLDER BUILD_FOLDER}
source "$(dirname "$0")/journey_common.bash"
e2e_workspace nonregular_files "${2:?usage: nonregular_files.sh GAME_FOLDER BUILD_FOLDER}"
TOOL=$BUILD_DIR/bin/miltvan-tool
PLAYTEST=$GAME_DIR/miltvan-playtest
for program in "$TOOL" "$PLAYTEST"; do
    [ -x "$program" ] || fatal "$program is not built"
done
[ -f "$GAME_DIR/System/0001.mtvn" ] || fatal "no built-in stage in $GAME_DIR/System"

# fails PREFIX "what" command...: a non-zero status within seconds and exactly one line on the
# error output, starting with the program's name. A run that hangs is stopped and fails.
fails() {
    local prefix=$1 what=$2
    shift 2
    local code=0
    timeout 20 "$@" >"$WORK/out" 2>"$WORK/err" </dev/null || code=$?
    if [ "$code" -eq 0 ]; then
        echo "FAIL: $what (it succeeded)"
        failures=$((failures + 1))
    elif [ "$code" -eq 124 ]; then
        echo "FAIL: $what (still running after 20 seconds)"
        failures=$((failures + 1))
    elif [ "$(wc -l <"$WORK/err")" -ne 1 ] || ! grep -q "^$prefix: " "$WORK/err"; then
        echo "FAIL: $what (not one clear line)"
        sed 's/^/    /' "$WORK/err" | head -5
        failures=$((failures + 1))
    else
        echo "ok: $what -> $(cat "$WORK/err")"
    fi
}

# The things that are not files, and good inputs and existing outputs beside them.
mkdir "$WORK/folder"
mkfifo "$WORK/fifo"
printf 'stage 1\nclear all\n' >"$WORK/stage.txt"
printf 'areas 1\nregular 0 0 card=1 backdrop=0\n' >"$WORK/catalogue.txt"
mkdir -p "$WORK/tree/sub" "$WORK/old"
printf 'a picture' >"$WORK/tree/sub/a.png"
cp "$GAME_DIR/System/0001.mtvn" "$WORK/old/stage.mtvn"
cp "$GAME_DIR/System/SystemFile.mtvn" "$WORK/old/catalogue.mtvn"
printf 'old text\n' >"$WORK/old/text.txt"
"$TOOL" pack "$WORK/tree" -o "$WORK/old/archive.pack" >/dev/null || echo "FAIL: pack a folder"
mkdir -p "$WORK/old/unpacked"
printf 'old picture' >"$WORK/old/unpacked/kept.png"
before=$(cd "$WORK/old" && find . -type f -exec md5sum {} + | sort)

# ---- inputs: every command, every kind of thing that is not a file ----
OLD=$WORK/old
for input in "$WORK/folder" "$WORK/fifo" /dev/zero; do
    name=${input##*/}
    fails miltvan-tool "stage info $name" "$TOOL" stage info "$input"
    fails miltvan-tool "stage build $name" "$TOOL" stage build "$input" -o "$OLD/stage.mtvn"
    fails miltvan-tool "stage dump $name" "$TOOL" stage dump "$input" -o "$OLD/text.txt"
    fails miltvan-tool "catalogue build $name" "$TOOL" catalogue build "$input" -o "$OLD/catalogue.mtvn"
    fails miltvan-tool "catalogue dump $name" "$TOOL" catalogue dump "$input" -o "$OLD/text.txt"
    fails miltvan-tool "list $name" "$TOOL" list "$input"
    fails miltvan-tool "unpack $name" "$TOOL" unpack "$input" -o "$OLD/unpacked"
    fails miltvan-playtest "playtest $name" "$PLAYTEST" "$input"
done
for input in "$WORK/fifo" /dev/zero; do
    fails miltvan-tool "pack ${input##*/}" "$TOOL" pack "$input" -o "$OLD/archive.pack"
done

# ---- outputs: what is not a file is never replaced, and nothing is read or built first ----
for output in "$WORK/folder" "$WORK/fifo" /dev/null; do
    name=${output##*/}
    fails miltvan-tool "stage build -o $name" "$TOOL" stage build "$WORK/stage.txt" -o "$output"
    fails miltvan-tool "stage dump -o $name" "$TOOL" stage dump "$OLD/stage.mtvn" -o "$output"
    fails miltvan-tool "catalogue build -o $name" \
        "$TOOL" catalogue build "$WORK/catalogue.txt" -o "$output"
    fails miltvan-tool "catalogue dump -o $name" "$TOOL" catalogue dump "$OLD/catalogue.mtvn" -o "$output"
    fails miltvan-tool "pack -o $name" "$TOOL" pack "$WORK/tree" -o "$output"
done
check "the folder is still a folder" test -d "$WORK/folder"
check "the FIFO is still a FIFO" test -p "$WORK/fifo"
fails miltvan-tool "unpack -o a file" "$TOOL" unpack "$OLD/archive.pack" -o "$OLD/text.txt"

# ---- inside a folder being packed ----
mkfifo "$WORK/tree/sub/pipe"
fails miltvan-tool "pack of a folder holding a FIFO" "$TOOL" pack "$WORK/tree" -o "$OLD/archive.pack"
check "the FIFO is named" grep -q "tree/sub/pipe: is a FIFO" "$WORK/err"
rm "$WORK/tree/sub/pipe"

# ---- sizes: texts have a cap, a catalogue of the wrong size is dumped with a note ----
truncate -s 5M "$WORK/huge.txt"
fails miltvan-tool "stage build of a 5 MB text" "$TOOL" stage build "$WORK/huge.txt" -o "$OLD/stage.mtvn"
fails miltvan-tool "catalogue build of a 5 MB text" \
    "$TOOL" catalogue build "$WORK/huge.txt" -o "$OLD/catalogue.mtvn"
{ cat "$OLD/catalogue.mtvn"; printf 'tail'; } >"$WORK/long-catalogue.mtvn"
check "a longer catalogue is dumped" \
    bash -c "'$TOOL' catalogue dump '$WORK/long-catalogue.mtvn' >'$WORK/out' 2>'$WORK/err'"
check "with a note about its size" grep -q "note: .*: the file is 24008 bytes, not 24004" "$WORK/err"
check "and the same text as the catalogue itself" \
    bash -c "'$TOOL' catalogue dump '$OLD/catalogue.mtvn' | cmp -s - '$WORK/out'"

after=$(cd "$WORK/old" && find . -type f -exec md5sum {} + | sort)
check "no failing run changed an existing file" test "$before" = "$after"
check "no temporary file was left" \
    test -z "$(find "$WORK" -name '.*.??????' -newer "$WORK/folder" -print -quit)"

e2e_summary
