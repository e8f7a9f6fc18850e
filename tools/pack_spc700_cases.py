#!/usr/bin/env python3
"""Packs the SPC700 single-instruction reference cases (00.json .. ff.json, 200 cases each) into
the one binary file the hw tests read, tests/data/spc700/cases.bin.

Run once when the cases change; the packed file is committed, so neither the build nor the tests
need Python or the JSON.

    tools/pack_spc700_cases.py JSON_DIR [OUT]      (OUT defaults to tests/data/spc700/cases.bin)

Layout, all numbers little-endian:
  "SPC700C1"                                 8-byte magic and version
  per opcode $00..$FF, in order:
    u8 opcode, u16 case count
    per case (its name is "<opcode, 2 hex digits> <index, 4 hex digits>", upper-case):
      u16 pc, u8 a, x, y, sp, psw            registers before
      u16 pc, u8 a, x, y, sp, psw            registers after
      u8 n, n x u16 address, n x u8 value before, n x u8 value after    RAM cells touched
      u8 m, m x (u16 address, u8 value, u8 kind)                        bus cycles
        kind: 0 read, 1 write, 2 wait; +$40 when the cycle's address is unknown (address 0),
        +$80 when its value is unknown (value byte 0)
The packer refuses input that this layout cannot hold exactly (a case whose RAM cells before and
after name different addresses, a name out of the pattern, a count past 255).
"""
import json
import os
import struct
import sys

MAGIC = b"SPC700C1"
KINDS = {"read": 0, "write": 1, "wait": 2}
REGS = ("pc", "a", "x", "y", "sp", "psw")


def fail(msg):
    sys.exit("pack_spc700_cases: " + msg)


def regs(side, where):
    try:
        return struct.pack("<H5B", *(side[r] for r in REGS))
    except (KeyError, struct.error) as e:
        fail(f"{where}: bad registers ({e})")


def pack_case(op, index, case, where):
    out = bytearray()
    want = "%02X %04X" % (op, index)
    if case.get("name") != want:
        fail(f"{where}: name {case.get('name')!r}, expected {want!r}")
    init, fin = case["initial"], case["final"]
    out += regs(init, where) + regs(fin, where)
    before = [tuple(c) for c in init["ram"]]
    after = [tuple(c) for c in fin["ram"]]
    if [a for a, _ in before] != [a for a, _ in after]:
        fail(f"{where}: RAM cells before and after name different addresses")
    if len(before) > 255:
        fail(f"{where}: more than 255 RAM cells")
    out.append(len(before))
    out += b"".join(struct.pack("<H", a) for a, _ in before)
    out += bytes(v for _, v in before) + bytes(v for _, v in after)
    cycles = case["cycles"]
    if len(cycles) > 255:
        fail(f"{where}: more than 255 cycles")
    out.append(len(cycles))
    for addr, value, kind in cycles:
        if kind not in KINDS:
            fail(f"{where}: unknown cycle kind {kind!r}")
        code = KINDS[kind] | (0x40 if addr is None else 0) | (0x80 if value is None else 0)
        try:
            out += struct.pack("<HBB", addr or 0, value or 0, code)
        except struct.error as e:
            fail(f"{where}: bad cycle ({e})")
    return out


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    src = sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    dst = sys.argv[2] if len(sys.argv) == 3 else os.path.join(root, "tests/data/spc700/cases.bin")
    packed = bytearray(MAGIC)
    total = 0
    for op in range(256):
        path = os.path.join(src, "%02x.json" % op)
        try:
            with open(path, encoding="utf-8") as f:
                cases = json.load(f)
        except (OSError, ValueError) as e:
            fail(f"cannot read {path}: {e}")
        packed += struct.pack("<BH", op, len(cases))
        for i, case in enumerate(cases):
            packed += pack_case(op, i, case, f"{path} case {i}")
        total += len(cases)
    tmp = dst + ".tmp"
    with open(tmp, "wb") as f:
        f.write(packed)
    os.replace(tmp, dst)
    print(f"{dst}: {total} cases, {len(packed)} bytes")


if __name__ == "__main__":
    main()
