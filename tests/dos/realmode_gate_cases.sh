#!/usr/bin/env bash
# The gate itself, on the programs of gate_cases/: it must fail on a file bcc
# rejects, naming the file, and on one that needs a routine no DOS executable
# has, naming the symbol; and pass a file that needs only the real-mode
# platform and bcc's helpers.
#
# usage: realmode_gate_cases.sh GATE CASES_DIR FLAGS_FILE WORK_DIR SOURCE_ROOT BCC AS86 LD86
#                               HELPER_LIBRARY PLATFORM_SOURCE...
# (the gate's own arguments, with CASES_DIR and GATE before them)
set -uo pipefail
gate=$1 cases=$2 flags_file=$3 work=$4
shift 4
rest=("$@")

failures=0
# run CASE EXPECTED_STATUS EXPECTED_TEXT: the gate on gate_cases/CASE.cpp alone.
run() {
  local name=$1 expected=$2 text=$3 output status
  output=$(bash "$gate" "$flags_file" "$work/$name" "${rest[@]}" --program "$cases/$name.cpp" 2>&1)
  status=$?
  printf '%s\n' "$output" | sed "s/^/  [$name] /"
  if [ $status -ne "$expected" ]; then
    echo "FAIL: the gate exits with $status on $name.cpp, not $expected"
    failures=$((failures + 1))
  elif ! printf '%s\n' "$output" | grep -qF "$text"; then
    echo "FAIL: the gate's report on $name.cpp does not say: $text"
    failures=$((failures + 1))
  else
    echo "ok: $name.cpp"
  fi
}

run rejected 1 "bcc rejects tests/dos/gate_cases/rejected.cpp"
run undefined 1 "undefined symbol: Fmul"
run accepted 0 "PASS"
exit $((failures > 0))
