#!/usr/bin/env python3
"""Checks the shipped executable: PE32 for i386, GUI subsystem, imports only system DLLs,
icon group 129, a manifest and version info 1.0.2."""
import struct
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
    "comctl32.dll", "comdlg32.dll", "ws2_32.dll", "wininet.dll", "urlmon.dll", "gdiplus.dll", "shlwapi.dll", "msvcrt.dll",
    "psapi.dll", "msimg32.dll", "winmm.dll", "uxtheme.dll", "version.dll", "imm32.dll",
}
fails = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        fails.append(what)


data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
check(data[pe:pe + 4] == b"PE\0\0", "PE signature")
machine, nsec = struct.unpack_from("<HH", data, pe + 4)
optsize = struct.unpack_from("<H", data, pe + 20)[0]
opt = pe + 24
magic = struct.unpack_from("<H", data, opt)[0]
check(machine == 0x14C, "machine is i386 (0x%x)" % machine)
check(magic == 0x10B, "PE32 optional header (0x%x)" % magic)
subsystem = struct.unpack_from("<H", data, opt + 68)[0]
check(subsystem == 2, "GUI subsystem (%d)" % subsystem)
dirs = opt + 96
sections = []
for i in range(nsec):
    s = opt + optsize + 40 * i
    vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
    sections.append((va, max(vsize, rawsize), rawptr))


def off(rva):
    for va, size, raw in sections:
        if va <= rva < va + size:
            return rva - va + raw
    raise ValueError("rva %x" % rva)


def cstr(o):
    return data[o:data.index(b"\0", o)].decode("latin-1")


imp_rva = struct.unpack_from("<I", data, dirs + 8)[0]
dlls = []
o = off(imp_rva)
while True:
    name_rva = struct.unpack_from("<I", data, o + 12)[0]
    if name_rva == 0:
        break
    dlls.append(cstr(off(name_rva)).lower())
    o += 20
print("imports:", ", ".join(dlls))
foreign = [d for d in dlls if d not in SYSTEM_DLLS and not d.startswith("api-ms-win-")]
check(not foreign, "imports only system DLLs %s" % (foreign or ""))

rsrc_rva = struct.unpack_from("<I", data, dirs + 16)[0]
base = off(rsrc_rva)


def entries(o):
    named, ids = struct.unpack_from("<HH", data, o + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, o + 16 + 8 * i)
        yield name, target


types = {name: target for name, target in entries(base)}
check(14 in types, "has an icon group resource")
if 14 in types:
    ids = [name for name, _ in entries(base + (types[14] & 0x7FFFFFFF))]
    check(129 in ids, "icon group 129 (%s)" % ids)
check(24 in types, "has a manifest")
check(16 in types, "has version info")
if 16 in types:
    # VS_FIXEDFILEINFO: signature, struct version, file version MS and LS.
    sig = data.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", data, sig + 8) if sig >= 0 else (0, 0)
    check((ms, ls) == (0x00010000, 0x00020000), "file version 1.0.2.0 (%x.%x)" % (ms, ls))
    check("1.0.2".encode("utf-16-le") in data, "version text 1.0.2")
sys.exit(1 if fails else 0)
