#!/usr/bin/env bash
# miltvan-tool as players and stage makers use it: help on every command, clear errors, archive
# round trips, stage build/dump/build giving the same bytes, and the System files the build made.
#
# Usage: tool.sh GAME_FOLDER BUILD_FOLDER
# SPDX-License-Identifier: MIT
set -uo pipefail

GAME_DIR=${1:?usage: tool.sh GAME_FOLDER BUILD_FOLDER}
BUILD_DIR=${2:?usage: tool.sh GAME_FOLDER BUILD_FOLDER}
TOOL=$BUILD_DIR/bin/miltvan-tool
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d /tmp/miltvan-tool-e2e-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

if [ ! -x "$TOOL" ]; then
    echo "FAIL: $TOOL is not built"
    exit 1
fi

failures=0
check() {  # check "what" command...
    local what=$1
    shift
    if "$@" >"$WORK/out" 2>"$WORK/err"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        sed 's/^/    /' "$WORK/out" "$WORK/err" | head -20
        failures=$((failures + 1))
    fi
}
fails() {  # fails "what" command...: must exit non-zero with one line on stderr
    local what=$1
    shift
    if "$@" >"$WORK/out" 2>"$WORK/err"; then
        echo "FAIL: $what (it succeeded)"
        failures=$((failures + 1))
    elif [ "$(wc -l <"$WORK/err")" -ne 1 ] || ! grep -q '^miltvan-tool: ' "$WORK/err"; then
        echo "FAIL: $what (not one clear line)"
        sed 's/^/    /' "$WORK/err" | head -5
        failures=$((failures + 1))
    else
        echo "ok: $what -> $(cat "$WORK/err")"
    fi
}

# ---- help and errors ----
for args in "--help" "pack --help" "unpack --help" "list --help" "stage --help" \
            "stage info --help" "stage check --help" "stage build --help" "stage dump --help" \
            "catalogue --help" "catalogue build --help"; do
    # shellcheck disable=SC2086
    check "help: $args" bash -c "'$TOOL' $args | grep -q usage"
done
fails "unknown command" "$TOOL" frobnicate
fails "pack without -o" "$TOOL" pack "$WORK"
fails "pack of a missing folder" "$TOOL" pack "$WORK/none" -o "$WORK/x.pack"
fails "bad archive version" "$TOOL" pack "$WORK" -o "$WORK/x.pack" --version 9
fails "list of a missing file" "$TOOL" list "$WORK/none.pack"
fails "list of a text file" "$TOOL" list "$SOURCE_DIR/docs/stage-format.md"
fails "stage build of bad text" bash -c "printf 'stage 1\nwobble\n' > '$WORK/bad.txt'; '$TOOL' stage build '$WORK/bad.txt' -o '$WORK/bad.mtvn'"
fails "stage info of a missing file" "$TOOL" stage info "$WORK/none.mtvn"
fails "catalogue without areas" bash -c "echo 'regular 0 0 card=1' > '$WORK/cat.txt'; '$TOOL' catalogue build '$WORK/cat.txt' -o '$WORK/cat.mtvn'"

# ---- archives ----
mkdir -p "$WORK/src/BGM" "$WORK/src/Deep/er/still"
head -c 30000 /dev/urandom >"$WORK/src/BGM/BGM01.mp3"
seq 1 5000 >"$WORK/src/Deep/er/still/numbers.txt"
: >"$WORK/src/empty"
printf 'abcd' >"$WORK/src/abcd"
for version in 0 1 2 3 4; do
    rm -rf "$WORK/out"
    check "pack version $version" "$TOOL" pack "$WORK/src" -o "$WORK/v$version.pack" --version "$version"
    check "unpack version $version" "$TOOL" unpack "$WORK/v$version.pack" -o "$WORK/out$version"
    check "version $version gives the folder back" diff -r "$WORK/src" "$WORK/out$version"
done
check "list shows the compressed text" bash -c "'$TOOL' list '$WORK/v4.pack' | grep -E '^ +[0-9]+ +[0-9]+  Deep/er/still/numbers.txt$'"
check "list shows the noise stored" bash -c "'$TOOL' list '$WORK/v4.pack' | grep -E 'stored  BGM/BGM01.mp3$'"
check "another key" "$TOOL" pack "$WORK/src" -o "$WORK/k.pack" --key secret
fails "the build's key does not open it" "$TOOL" list "$WORK/k.pack"
check "the same key opens it" "$TOOL" list "$WORK/k.pack" --key secret
check "the alternative key" "$TOOL" pack "$WORK/src" -o "$WORK/alt.pack" --alternative-key
check "opens under any key" "$TOOL" list "$WORK/alt.pack" --key whatever

# Names as a Linux folder may hold them: Shift-JIS whose second byte is a backslash ("ソ" is
# 0x83 0x5C, "表" 0x95 0x5C), and control characters that must not reach the terminal raw.
mkdir -p "$WORK/names/$(printf '\x95\x5c')"
printf 'so' >"$WORK/names/$(printf '\x83\x5c').txt"
printf 'soso' >"$WORK/names/$(printf '\x95\x5c')/$(printf '\x83\x5c\x83\x5c')"
printf 'bell' >"$WORK/names/$(printf 'red\033[31mline\nbreak')"
check "pack Shift-JIS names with a 0x5C second byte" "$TOOL" pack "$WORK/names" -o "$WORK/names.pack"
check "unpack them" "$TOOL" unpack "$WORK/names.pack" -o "$WORK/names-out"
check "the names come back byte for byte" diff -r "$WORK/names" "$WORK/names-out"
check "list escapes control characters" bash -c "'$TOOL' list '$WORK/names.pack' | grep -qF 'red\\x1b[31mline\\x0abreak'"
check "list writes no escape byte" bash -c "! '$TOOL' list '$WORK/names.pack' | grep -q \$'\\033'"
fails "pack refuses names that differ only in case" bash -c "mkdir -p '$WORK/case' && : >'$WORK/case/a.txt' && : >'$WORK/case/A.TXT' && '$TOOL' pack '$WORK/case' -o '$WORK/case.pack'"
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
    # The leak checker cannot run under ptrace; in the sanitized build it is left out here.
    check "unpack syncs once, not once per file" bash -c "ASAN_OPTIONS=\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}detect_leaks=0 strace -f -e trace=fsync,fdatasync,syncfs -o '$WORK/trace' '$TOOL' unpack '$WORK/v4.pack' -o '$WORK/synced' >/dev/null && [ \$(grep -c 'sync' '$WORK/trace') -eq 1 ]"
fi
if command -v python3 >/dev/null; then
    # Two entries of one name: pack "ab" and "ba" under the alternative key (every key byte the
    # same), then rename "ba" to "ab" in the name table (same length and parity).
    mkdir -p "$WORK/dup"
    printf '1' >"$WORK/dup/ab"
    printf '2' >"$WORK/dup/ba"
    "$TOOL" pack "$WORK/dup" -o "$WORK/dup.pack" --alternative-key --store >/dev/null
    python3 - "$WORK/dup.pack" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
key = data[0] ^ ord("D")
plain = bytes(b ^ key for b in data)
plain = plain.replace(b"BA\0\0ba\0\0", b"AB\0\0ab\0\0", 1)
open(path, "wb").write(bytes(b ^ key for b in plain))
PY
    check "the crafted archive lists two entries named ab" bash -c "[ \$('$TOOL' list '$WORK/dup.pack' | grep -c ' ab\$') -eq 2 ]"
    fails "unpack refuses an archive with two entries of one name" "$TOOL" unpack "$WORK/dup.pack" -o "$WORK/dup-out"
    check "and writes nothing" test ! -e "$WORK/dup-out/ab"
fi
fails "a key that shares its first letters says the key does not match" bash -c "'$TOOL' pack '$WORK/src' -o '$WORK/wq.pack' --key wqab && '$TOOL' list '$WORK/wq.pack' --key wqoj 2>&1 >/dev/null | grep -q 'the key does not match' && '$TOOL' list '$WORK/wq.pack' --key wqoj"

# ---- ranges and proofs ----
cat >"$WORK/softlock.txt" <<'STAGE'
# A touch trigger in the middle of the first screen glides to a screen far below with nothing on it.
stage 1
legend a 20
grid 0 0
|.........................|
|..aaaaaaaaaaaaaaaaaaaaa..|
|..aaaaaaaaaaaaaaaaaaaaa..|
trigger 0 touch 400 300 scroll=0,-100
STAGE
check "a stage that glides to an empty screen builds" "$TOOL" stage build "$WORK/softlock.txt" -o "$WORK/softlock.mtvn"
check "with a warning that names the trigger" bash -c "'$TOOL' stage build '$WORK/softlock.txt' -o '$WORK/softlock.mtvn' 2>&1 | grep -q '^miltvan-tool: warning: .*softlock.txt: trigger 0 (touch) glides to view 0,-100, which holds nothing'"
check "stage check warns of it too" bash -c "'$TOOL' stage check '$WORK/softlock.mtvn' | grep -q 'softlock.mtvn: warning: trigger 0 (touch) glides to view 0,-100'"
check "stage prove says it is not cleared, and why: stuck at the empty screen" bash -c "'$TOOL' stage prove '$WORK/softlock.mtvn' --quiet 20 > '$WORK/prove.out'; test \$? -eq 1 && grep -q 'softlock.mtvn: NOT CLEARED: stuck: a glide to a screen with no block (view 0,-100), nothing broke for 20.0 s' '$WORK/prove.out'"
check "stage prove clears the first shipped stage" bash -c "'$TOOL' stage prove '$SOURCE_DIR/data/stages/0000.txt' | grep -q '0000.txt: cleared in [0-9.]* s, [0-9]* hits\?, [0-9]* ball(s) left'"
fails "stage prove of a missing file" "$TOOL" stage prove "$WORK/none.mtvn"
fails "stage prove --quiet needs seconds" "$TOOL" stage prove "$WORK/softlock.mtvn" --quiet soon
# Values the editor cannot set are refused, one line each naming the field and its range.
for bad in "start speed=9|top speed 9 is outside 1..8" "start lives=200|lives 200 is outside 1..99" \
           "start balls=0|balls 0 is outside 1..9999" "start bombs=11|bombs 11 is outside 0..10" \
           "block 250 48 48|block type 250 in slot" "clear count 5000|clear target 5000 is outside 1..4096"; do
    line=${bad%%|*}
    words=${bad#*|}
    printf 'stage 1\nlegend a 20\ngrid 0 0\n|aaa|\n%s\n' "$line" >"$WORK/range.txt"
    fails "stage build refuses '$line'" "$TOOL" stage build "$WORK/range.txt" -o "$WORK/range.mtvn"
    check "  naming it: $words" bash -c "'$TOOL' stage build '$WORK/range.txt' -o '$WORK/range.mtvn' 2>&1 | grep -q 'range.txt: .*$words.*--allow-any'"
    check "  and writes nothing" test ! -e "$WORK/range.mtvn"
    check "  --allow-any builds it as written" "$TOOL" stage build "$WORK/range.txt" -o "$WORK/range.mtvn" --allow-any
    rm -f "$WORK/range.mtvn"
done

# ---- stages ----
check "build the example stage" "$TOOL" stage build "$SOURCE_DIR/data/stages/0000.txt" -o "$WORK/0000.mtvn"
check "it is 77124 bytes" test "$(stat -c %s "$WORK/0000.mtvn")" -eq 77124
check "info says the check sum holds" bash -c "'$TOOL' stage info '$WORK/0000.mtvn' | grep -q '^check sum: holds'"
check "dump" "$TOOL" stage dump "$WORK/0000.mtvn" -o "$WORK/0000.txt"
check "build the dump" "$TOOL" stage build "$WORK/0000.txt" -o "$WORK/0000b.mtvn"
check "the same bytes" cmp "$WORK/0000.mtvn" "$WORK/0000b.mtvn"

# records: a records file beside the stage lists that stage by its file name, any other by "-";
# a damaged file is refused with its reason.
python3 - "$WORK/0000.mtvn" "$WORK/records.dat" <<'PY'
import struct, sys
digest = 14695981039346656037
for b in open(sys.argv[1], 'rb').read():
    digest = ((digest ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
entry = struct.Struct('<Qiiiiiii')
with open(sys.argv[2], 'wb') as out:
    out.write(b'MTRC' + struct.pack('<HHI', 1, entry.size, 2))
    out.write(entry.pack(digest, 32612, 344, 1, 2, 0, 20261215, 3))
    out.write(entry.pack(5, 0, 0, 0, 3, 2, 0, 0))
PY
check "records names a built-in stage by its file and shows its bests" \
    bash -c "'$TOOL' records '$WORK/records.dat' | grep -E '^0000 +[0-9a-f]{16} +32612 +0:08.60 gold +1/2\$'"
check "records shows a stage of no known file as - with no clear yet" \
    bash -c "'$TOOL' records '$WORK/records.dat' | grep -E '^- +0000000000000005 +0 +- +- +0/3\$'"
head -c 40 "$WORK/records.dat" >"$WORK/cut.dat"
check "a damaged records file is refused with its reason and status 1" \
    bash -c "'$TOOL' records '$WORK/cut.dat' 2>&1; [ \$? -eq 1 ] && '$TOOL' records '$WORK/cut.dat' 2>&1 | grep -q 'does not match its count'"
sed -n '/^```stage$/,/^```$/p' "$SOURCE_DIR/docs/stage-format.md" | sed '1d;$d' >"$WORK/example.txt"
check "the documented example builds" "$TOOL" stage build "$WORK/example.txt" -o "$WORK/example.mtvn"
check "dump of the example" "$TOOL" stage dump "$WORK/example.mtvn" -o "$WORK/example2.txt"
check "builds back to the same bytes" bash -c "'$TOOL' stage build '$WORK/example2.txt' -o '$WORK/example2.mtvn' && cmp '$WORK/example.mtvn' '$WORK/example2.mtvn'"
head -c 77124 /dev/zero >"$WORK/zero.mtvn"
check "info of a zero file says the check fails" bash -c "'$TOOL' stage info '$WORK/zero.mtvn' | grep -q '^check sum: FAILS'"
check "and warns about the start values" bash -c "'$TOOL' stage info '$WORK/zero.mtvn' | grep -q '^warning: lives 0 is outside 1..99'"
head -c 10 /dev/urandom >"$WORK/short.mtvn"
check "info of a short file says the game refuses it" bash -c "'$TOOL' stage info '$WORK/short.mtvn' 2>&1 | grep -q 'refuses this file: the file is 10 bytes, not 77124'"
fails "info of a short file exits non-zero" "$TOOL" stage info "$WORK/short.mtvn"
fails "info of a zero file exits non-zero" "$TOOL" stage info "$WORK/zero.mtvn"
check "check of a good stage exits 0" "$TOOL" stage check "$WORK/0000.mtvn" "$WORK/example.mtvn"
fails "check of a short stage" "$TOOL" stage check "$WORK/short.mtvn"
fails "check of a stage whose check sum fails" "$TOOL" stage check "$WORK/zero.mtvn"
fails "check of a good and a bad stage" "$TOOL" stage check "$WORK/0000.mtvn" "$WORK/zero.mtvn"

# ---- what the build made ----
check "the build made System/0000.mtvn" cmp "$GAME_DIR/System/0000.mtvn" "$WORK/0000.mtvn"
check "the build made the catalogue (24004 bytes)" test "$(stat -c %s "$GAME_DIR/System/SystemFile.mtvn")" -eq 24004
check "the catalogue dumps" bash -c "'$TOOL' catalogue dump '$GAME_DIR/System/SystemFile.mtvn' | grep -q '^regular 0 0 card='"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
