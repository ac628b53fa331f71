#!/usr/bin/env python3
"""Disassembles the code of DOS executables with `ndisasm -b 16` and fails on
any instruction an 8086 does not have, and on anything ndisasm cannot decode.

The code is the start of the image, after the MZ header: its size is the
a_text field of the a.out file ld86 linked, NAME.out beside NAME.EXE
(platform/dos/make_exe.cpp); what follows it is data and is not read. The
code symbols of NAME.map, when there is one, are where ndisasm starts an
instruction afresh: ld86 pads the code of each object with zeros up to the
next, and the zero bytes right before such a start, or at the end, are that
padding, not code.

usage: check_8086.py [--ndisasm PATH] NAME.EXE...
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

MZ_SIGNATURE = b"MZ"
AOUT_MAGIC = b"\x01\x03"
# The prefixes an 8086 has: lock, repne, rep, and the four segments.
PREFIXES_8086 = {0xF0, 0xF2, 0xF3, 0x26, 0x2E, 0x36, 0x3E}


def opcode_in(*ranges):
    """A test of the first byte after the 8086 prefixes."""
    values = set()
    for item in ranges:
        values.update(item if isinstance(item, range) else [item])
    return lambda instruction: instruction.opcode in values


# The rules: name, reason, test of a decoded instruction.
RULES = [
    ("two-byte opcode", "0Fh opcodes are the 80286's and later (on an 8086, 0Fh is POP CS)", opcode_in(0x0F)),
    ("pusha/popa", "80186", opcode_in(0x60, 0x61)),
    ("bound", "80186", opcode_in(0x62)),
    ("arpl", "80286 protected mode", opcode_in(0x63)),
    ("FS/GS", "segment registers of the 80386", lambda i: i.opcode in (0x64, 0x65)
     or re.search(r"\b[fg]s\b", i.operands) is not None),
    ("66h/67h prefix", "operand and address size prefixes are the 80386's", lambda i: i.prefix_32),
    ("push immediate", "80186", opcode_in(0x68, 0x6A)),
    ("imul immediate", "80186", opcode_in(0x69, 0x6B)),
    ("ins/outs", "80186 string input and output", opcode_in(range(0x6C, 0x70))),
    ("shift by immediate", "a shift or rotate by an immediate count is the 80186's; the 8086 shifts by 1 or CL",
     opcode_in(0xC0, 0xC1)),
    ("enter/leave", "80186", opcode_in(0xC8, 0xC9)),
    ("int1", "80386", opcode_in(0xF1)),
    ("x87", "a coprocessor instruction: the programs run on PCs without one",
     lambda i: i.opcode in range(0xD8, 0xE0) or i.opcode == 0x9B or i.mnemonic.startswith("f")),
    ("undecodable", "ndisasm cannot decode it", lambda i: i.mnemonic == "db"),
]


class Instruction:
    def __init__(self, address, code, text):
        self.address, self.code, self.text = address, code, text
        self.mnemonic, _, self.operands = text.partition(" ")
        rest = list(code)
        self.prefix_32 = False
        while rest and (rest[0] in PREFIXES_8086 or rest[0] in (0x66, 0x67)):
            self.prefix_32 |= rest[0] in (0x66, 0x67)
            rest.pop(0)
        self.opcode = rest[0] if rest else None


def fail(message):
    print(f"FAIL: {message}")
    return 1


def read_code(exe_path):
    """The code bytes of an executable, and its code symbols' offsets."""
    stem = os.path.splitext(exe_path)[0]
    with open(exe_path, "rb") as file:
        exe = file.read()
    with open(stem + ".out", "rb") as file:
        aout = file.read()
    if exe[:2] != MZ_SIGNATURE or len(exe) < 32:
        raise ValueError(f"{exe_path} is not an MZ executable")
    header_bytes = struct.unpack_from("<H", exe, 8)[0] * 16
    if aout[:2] != AOUT_MAGIC or len(aout) < 32:
        raise ValueError(f"{stem}.out is not an a.out file of ld86")
    aout_header = aout[4]
    text_bytes = struct.unpack_from("<I", aout, 8)[0]
    code = exe[header_bytes:header_bytes + text_bytes]
    if len(code) != text_bytes or code != aout[aout_header:aout_header + text_bytes]:
        raise ValueError(f"the code of {exe_path} is not that of {stem}.out: build them again")
    starts = set()
    if os.path.exists(stem + ".map"):
        with open(stem + ".map") as file:
            for line in file:
                # module  symbol  segment  address  flags; segment 0 is the code.
                match = re.match(r"\s*\S+\s+\S+\s+0\s+([0-9a-fA-F]{8})\s", line)
                if match and 0 < int(match.group(1), 16) < text_bytes:
                    starts.add(int(match.group(1), 16))
    return code, starts


def disassemble(ndisasm, code, starts):
    with tempfile.NamedTemporaryFile(suffix=".bin") as file:
        file.write(code)
        file.flush()
        command = [ndisasm, "-b", "16"]
        for start in sorted(starts):
            command += ["-s", str(start)]
        listing = subprocess.run(command + [file.name], check=True, capture_output=True, text=True).stdout
    instructions = []
    for line in listing.splitlines():
        # ADDRESS  BYTES  INSTRUCTION; a long instruction's further bytes on
        # lines of their own, after a dash.
        continued = re.match(r"\s+-([0-9A-F]+)$", line)
        if continued and instructions:
            instructions[-1].code += bytes.fromhex(continued.group(1))
            continue
        address, hexadecimal, text = line.split(None, 2)
        instructions.append(Instruction(int(address, 16), bytes.fromhex(hexadecimal), text.strip()))
    return instructions


def check(ndisasm, exe_path):
    code, starts = read_code(exe_path)
    instructions = disassemble(ndisasm, code, starts)
    # Padding: the zero bytes right before a code symbol or the end.
    padding = set()
    for index, instruction in enumerate(instructions):
        if instruction.address + len(instruction.code) in starts | {len(code)}:
            while index >= 0 and not any(instructions[index].code):
                padding.add(index)
                index -= 1
    bad = []
    for index, instruction in enumerate(instructions):
        if index in padding:
            continue
        for name, reason, test in RULES:
            if test(instruction):
                bad.append(f"  {instruction.address:04X}  {instruction.code.hex().upper():14} "
                           f"{instruction.text}: {name}: {reason}")
                break
    name = os.path.basename(exe_path)
    if not instructions:
        return fail(f"{name}: no code")
    if bad:
        print(f"FAIL: {name}: {len(bad)} instructions an 8086 does not have:")
        print("\n".join(bad))
        return 1
    padding_bytes = sum(len(instructions[index].code) for index in padding)
    print(f"{name}: {len(instructions) - len(padding)} instructions in {len(code)} bytes of code "
          f"({padding_bytes} bytes of padding before {len(starts)} code symbols and the end), all the 8086's")
    return 0


def main(arguments):
    ndisasm = "ndisasm"
    if arguments[:1] == ["--ndisasm"]:
        ndisasm, arguments = arguments[1], arguments[2:]
    if not arguments:
        print("usage: check_8086.py [--ndisasm PATH] NAME.EXE...", file=sys.stderr)
        return 2
    status = 0
    for path in arguments:
        try:
            status |= check(ndisasm, path)
        except (OSError, ValueError) as error:
            status |= fail(str(error))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
