#!/usr/bin/env python3
# Writes the stage pack fixtures that Python's zipfile makes into FOLDER: one good pack and one
# pack for each thing the reader must refuse. Run by the pack tests; each fixture is small.
# SPDX-License-Identifier: MIT
import stat
import sys
import zipfile

OUT = sys.argv[1]

STAGE = "clear all\nlegend a 20 bullet block\ngrid 0 0\n|aaaaa|\n"
PACK = ("pack 1\nid py-pack\ntitle From Python\nauthor Tester\nversion 1\n"
        "area First\nstage one.txt par=30\nstage two.txt\n")


def write(name, entries, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(f"{OUT}/{name}", "w", compression) as z:
        for entry in entries:
            z.writestr(entry[0], entry[1])


def info(name, data, mode):
    i = zipfile.ZipInfo(name)
    i.create_system = 3  # unix: the mode sits in the top half of the external attributes
    i.external_attr = mode << 16
    return (i, data)


good = [("pack.txt", PACK), ("one.txt", STAGE), ("two.txt", STAGE)]
write("good.zip", good)
write("stored.zip", good, zipfile.ZIP_STORED)
write("dotdot.zip", good + [("../evil.txt", "x")])
write("absolute.zip", good + [("/etc/evil.txt", "x")])
write("link.zip", good + [info("link.txt", "/etc/passwd", stat.S_IFLNK | 0o777)])
write("fifo.zip", good + [info("pipe", "", stat.S_IFIFO | 0o644)])
with zipfile.ZipFile(f"{OUT}/duplicate.zip", "w") as z:
    import warnings
    warnings.simplefilter("ignore")
    for name, data in good + [("one.txt", STAGE)]:
        z.writestr(name, data)
write("case.zip", good + [("ONE.txt", STAGE)])
write("many.zip", good + [(f"extra/{n}.txt", "") for n in range(600)])
# A bomb: a few kilobytes that unpack to far more than any stage text.
write("bomb.zip", good + [("zeros.txt", "\0" * (5 << 20))])
write("bombs.zip", good + [(f"zeros{n}.txt", "\0" * ((4 << 20) - 1)) for n in range(17)])
write("missing.zip", [("pack.txt", PACK), ("one.txt", STAGE)])
write("badstage.zip", [("pack.txt", PACK), ("one.txt", STAGE), ("two.txt", "clear nothing\n")])
write("badtext.zip", [("pack.txt", PACK.replace("pack 1", "pack 9")), ("one.txt", STAGE),
                      ("two.txt", STAGE)])
write("nopack.zip", [("one.txt", STAGE)])
write("twotops.zip", [("a/pack.txt", PACK), ("a/one.txt", STAGE), ("b/two.txt", STAGE)])
with zipfile.ZipFile(f"{OUT}/encrypted.zip", "w") as z:
    for name, data in good:
        z.writestr(name, data)
# zipfile writes no encryption; set the entry's flag bit 0 by hand in both headers.
raw = bytearray(open(f"{OUT}/encrypted.zip", "rb").read())
for sig, flag_at in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
    at = raw.find(sig)
    while at >= 0:
        raw[at + flag_at] |= 1
        at = raw.find(sig, at + 4)
open(f"{OUT}/encrypted.zip", "wb").write(bytes(raw))
# A name that is not UTF-8: written as a placeholder of the same length, then replaced.
write("notutf8.zip", good + [("BADNAME!.txt", "x")])
raw = open(f"{OUT}/notutf8.zip", "rb").read().replace(b"BADNAME!", b"bad\xff\xfe\x80!!")
open(f"{OUT}/notutf8.zip", "wb").write(raw)
open(f"{OUT}/notzip.zip", "wb").write(b"PK\x03\x04 this is no zip at all")
# A bomb whose headers lie: they claim a hundred bytes, the data unpacks to megabytes.
write("lyingbomb.zip", good + [("zeros.txt", "\0" * (6 << 20))])
raw = bytearray(open(f"{OUT}/lyingbomb.zip", "rb").read())
for sig, size_at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
    at = raw.find(sig)
    while at >= 0:
        name_len = int.from_bytes(raw[at + (26 if sig == b"PK\x03\x04" else 28):][:2], "little")
        name_at = at + (30 if sig == b"PK\x03\x04" else 46)
        if raw[name_at:name_at + name_len] == b"zeros.txt":
            raw[at + size_at:at + size_at + 4] = (100).to_bytes(4, "little")
        at = raw.find(sig, at + 4)
open(f"{OUT}/lyingbomb.zip", "wb").write(bytes(raw))
