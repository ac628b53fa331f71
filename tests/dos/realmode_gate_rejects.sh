#!/usr/bin/env bash
# The gate must fail on code that needs libgcc, and say which symbol it needs.
# usage: realmode_gate_rejects.sh GATE GATE_ARGUMENTS...
set -uo pipefail
gate=$1
shift
output=$(bash "$gate" "$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -eq 0 ]; then
  echo "the gate accepted code that calls libgcc" >&2
  exit 1
fi
if ! printf '%s\n' "$output" | grep -q '__udivdi3'; then
  echo "the gate failed without naming __udivdi3" >&2
  exit 1
fi
echo "PASS: rejected"
