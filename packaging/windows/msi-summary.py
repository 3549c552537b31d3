#!/usr/bin/env python3
"""msi-summary.py SETUP PACKAGE_CODE EPOCH: sets the summary information of the Windows setup
SETUP in place: its revision number, which is the package code, to PACKAGE_CODE, and its times of
creation and last saving to EPOCH (seconds since 1970). wixl writes a random package code and the
time of the build there, so that the same files would give other bytes each time.

A setup is an OLE compound file; the summary information is a small stream in it, held in the
file's mini stream. The stream keeps its size (a package code is always 38 characters), so it is
rewritten where it lies."""

import struct
import sys

setup, package_code, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
SUMMARY = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64
END_OF_CHAIN = 0xFFFFFFFE

data = bytearray(open(setup, "rb").read())
sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
mini_sector = 1 << struct.unpack_from("<H", data, 0x20)[0]
fat_sectors, directory_start = struct.unpack_from("<II", data, 0x2C)
mini_cutoff, mini_fat_start = struct.unpack_from("<II", data, 0x38)
difat_start, difat_sectors = struct.unpack_from("<II", data, 0x44)


def at(n):
    return (n + 1) * sector


difat = list(struct.unpack_from("<109I", data, 0x4C))
next_difat = difat_start
for _ in range(difat_sectors):
    entries = struct.unpack_from("<%dI" % (sector // 4), data, at(next_difat))
    difat += entries[:-1]
    next_difat = entries[-1]
fat = []
for n in difat[:fat_sectors]:
    fat += struct.unpack_from("<%dI" % (sector // 4), data, at(n))


def chain(start, table):
    while start != END_OF_CHAIN:
        yield start
        start = table[start]


directory = b"".join(bytes(data[at(n):at(n) + sector]) for n in chain(directory_start, fat))
mini_fat = []
for n in chain(mini_fat_start, fat):
    mini_fat += struct.unpack_from("<%dI" % (sector // 4), data, at(n))
mini_stream_sectors = list(chain(struct.unpack_from("<I", directory, 0x74)[0], fat))


def mini_offset(m):
    """The file offset of mini sector m."""
    position = m * mini_sector
    return at(mini_stream_sectors[position // sector]) + position % sector


for entry in range(len(directory) // 128):
    raw = directory[entry * 128:(entry + 1) * 128]
    length = struct.unpack_from("<H", raw, 0x40)[0]
    if raw[0x42] == 2 and raw[:max(length - 2, 0)].decode("utf-16-le") == SUMMARY:
        start, size = struct.unpack_from("<II", raw, 0x74)
        break
else:
    sys.exit("%s: no summary information" % setup)
if size >= mini_cutoff:
    sys.exit("%s: the summary information is not in the mini stream" % setup)
offsets = [mini_offset(m) for m in chain(start, mini_fat)]
stream = bytearray(b"".join(bytes(data[o:o + mini_sector]) for o in offsets))[:size]

section = struct.unpack_from("<I", stream, 44)[0]
count = struct.unpack_from("<I", stream, section + 4)[0]
filetime = (epoch + 11644473600) * 10**7
found = set()
for i in range(count):
    pid, offset = struct.unpack_from("<II", stream, section + 8 + 8 * i)
    value = section + offset
    kind = struct.unpack_from("<I", stream, value)[0]
    if pid == PID_REVNUMBER and kind == VT_LPSTR:
        text = ("{%s}" % package_code.upper()).encode("ascii") + b"\0"
        if struct.unpack_from("<I", stream, value + 4)[0] != len(text):
            sys.exit("%s: a revision number of another length" % setup)
        stream[value + 8:value + 8 + len(text)] = text
        found.add(pid)
    elif pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and kind == VT_FILETIME:
        struct.pack_into("<Q", stream, value + 4, filetime)
        found.add(pid)
if found != {PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM}:
    sys.exit("%s: the summary information lacks %s" % (
        setup, sorted({PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM} - found)))

for i, o in enumerate(offsets):
    piece = stream[i * mini_sector:(i + 1) * mini_sector]
    data[o:o + len(piece)] = piece
open(setup, "wb").write(data)
