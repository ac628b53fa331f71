#!/usr/bin/env python3
"""The 8086 check itself: each instruction below, assembled by nasm into an
executable of its own (an MZ header, the code, and NAME.out with the code's
size as ld86 writes it), must be rejected; plain 8086 code, which nasm
assembles under `cpu 8086`, must pass, with data past the code that the check
must not read, and with the zero padding ld86 puts before an object's code
(which, without the code symbols of the map, it must not pass).

usage: check_8086_cases.py NASM NDISASM WORK_DIR
"""
import contextlib
import io
import os
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_8086  # noqa: E402

# Each: what it is, its source, the rule that must name it.
REJECTED = [
    ("pusha", "pusha", "pusha/popa"),
    ("shl ax,4", "shl ax, 4", "shift by immediate"),
    ("a 66h prefix", "mov eax, 1", "66h/67h prefix"),
    ("a 67h prefix", "mov ax, [eax]", "66h/67h prefix"),
    ("push immediate", "push 1234h", "push immediate"),
    ("imul immediate", "imul ax, bx, 3", "imul immediate"),
    ("enter", "enter 4, 0", "enter/leave"),
    ("leave", "leave", "enter/leave"),
    ("bound", "bound ax, [bx]", "bound"),
    ("insb", "insb", "ins/outs"),
    ("a 0Fh opcode", "movzx ax, bl", "two-byte opcode"),
    ("FS", "mov ax, [fs:bx]", "FS/GS"),
    ("GS as an operand", "mov gs, ax", "FS/GS"),
    ("x87", "fld1", "x87"),
    ("coprocessor wait", "wait", "x87"),
    ("an undecodable byte", "db 0FEh, 0F8h", "undecodable"),
]

# Code an 8086 runs, and data after it that the check must not read.
ACCEPTED = """
cpu 8086
start:  mov ax, cs
        mov ds, ax
        cld
        mov cl, 4
        shl ax, cl
        shl ax, 1
        rcr dx, 1
        rep stosw
        mov al, [es:bx]
        mul word [bp+4]
        div cx
        in al, dx
        out 43h, al
        push word [bx+si]
        pop es
        call next
        loop start
        mov ax, 4C00h
        int 21h
next:   ret
"""
TRAILING_DATA = "data: db 0Fh, 0A2h, 66h, 60h, 0D9h, 0E8h\n"
# Two objects' code: the first ends on a byte of zero padding (0000h decodes
# as ADD, and the last 00h not at all) up to where the map puts the second.
PADDED = """
cpu 8086
first:  ret
        times 3 db 0
second: xor ax, ax
        ret
"""
PADDED_MAP = "               first            first  0  00000000  R\n" \
             "              second           second  0  00000004  R\n"


def make_executable(nasm, work, name, source, data="", map_text=None):
    """NAME.EXE and NAME.out of the code `source` followed by `data`."""
    stem = os.path.join(work, name)
    pieces = []
    for part, text in (("code", source), ("data", data)):
        with open(f"{stem}.{part}.asm", "w") as file:
            file.write("bits 16\n" + text + "\n")
        subprocess.run([nasm, "-f", "bin", "-o", f"{stem}.{part}", f"{stem}.{part}.asm"], check=True)
        with open(f"{stem}.{part}", "rb") as file:
            pieces.append(file.read())
    code, data_bytes = pieces
    image = code + data_bytes
    # The MZ header: its size in paragraphs at offset 8, 2 as make_exe writes it.
    mz = bytearray(32)
    mz[0:2] = b"MZ"
    struct.pack_into("<H", mz, 8, 2)
    # ld86's a.out header: magic, flags, CPU, header size, code size, data size.
    aout = bytearray(32)
    aout[0:5] = bytes([0x01, 0x03, 0x10, 0x04, 32])
    struct.pack_into("<II", aout, 8, len(code), len(data_bytes))
    with open(stem + ".EXE", "wb") as file:
        file.write(bytes(mz) + image)
    with open(stem + ".out", "wb") as file:
        file.write(bytes(aout) + image)
    if map_text is not None:
        with open(stem + ".map", "w") as file:
            file.write(map_text)
    return stem + ".EXE"


def run(ndisasm, exe):
    """The check's status on `exe`, and what it printed."""
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        status = check_8086.main(["--ndisasm", ndisasm, exe])
    print("\n".join("  " + line for line in output.getvalue().splitlines()))
    return status, output.getvalue()


def main(arguments):
    nasm, ndisasm, work = arguments
    os.makedirs(work, exist_ok=True)
    failures = 0
    for index, (name, source, rule) in enumerate(REJECTED, 1):
        status, output = run(ndisasm, make_executable(nasm, work, f"REJECT{index}", source + "\nret\n"))
        if status == 0 or f": {rule}: " not in output:
            print(f"FAIL: {name} ({source}) not rejected as {rule}")
            failures += 1
        else:
            print(f"ok: rejects {name}")
    # Without the map, the padding runs into the next object's code.
    status, output = run(ndisasm, make_executable(nasm, work, "UNMAPPED", PADDED))
    if status == 0:
        print("FAIL: the padded code passes without the map's code symbols")
        failures += 1
    else:
        print("ok: rejects the padded code without the map's code symbols")
    for name, exe in (("plain 8086 code, with data after it",
                       make_executable(nasm, work, "ACCEPT", ACCEPTED, TRAILING_DATA)),
                      ("two objects' code with ld86's padding between them",
                       make_executable(nasm, work, "PADDED", PADDED, map_text=PADDED_MAP))):
        status, output = run(ndisasm, exe)
        if status != 0:
            print(f"FAIL: rejected {name}")
            failures += 1
        else:
            print(f"ok: accepts {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
