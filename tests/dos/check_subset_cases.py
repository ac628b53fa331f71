#!/usr/bin/env python3
"""The subset check itself, on the files of subset_cases/: each rule of its
table has a file named after it (.cpp or .h) on which the check must fail
with that rule and no other, and skipped.h, whose C++ is all where bcc does
not see it, must pass.

usage: check_subset_cases.py SOURCE_ROOT CASES_DIR
"""
import contextlib
import io
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_subset  # noqa: E402


def run(root, path):
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        status = check_subset.main([root, path])
    return status, output.getvalue().splitlines()


def main(arguments):
    root, cases = arguments
    failures = 0
    for rule in check_subset.RULES:
        paths = [os.path.join(cases, rule + ending) for ending in (".cpp", ".h")]
        paths = [path for path in paths if os.path.isfile(path)]
        if not paths:
            print(f"FAIL: no case for the rule {rule}")
            failures += 1
            continue
        status, lines = run(root, paths[0])
        found = {line.split(": ")[1] for line in lines if not line.startswith(("FAIL", "PASS"))}
        print("\n".join("  " + line for line in lines))
        if status != 1 or found != {rule}:
            print(f"FAIL: {os.path.basename(paths[0])} gives {sorted(found) or 'nothing'}, not {rule} alone")
            failures += 1
        else:
            print(f"ok: {rule}")
    status, lines = run(root, os.path.join(cases, "skipped.h"))
    print("\n".join("  " + line for line in lines))
    if status != 0:
        print("FAIL: skipped.h, whose C++ bcc does not see, does not pass")
        failures += 1
    else:
        print("ok: what bcc does not see is skipped")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
