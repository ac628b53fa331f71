#!/usr/bin/env bash
# The layering check itself, with the tree's own rules: each include below,
# planted alone in an otherwise empty tree, must be rejected and the file
# named; the includes the layers allow must pass.
# usage: check_layers_cases.sh CHECKER RULES_FILE WORK_DIR
set -uo pipefail
checker=$1 rules=$2 work=$3
rm -rf "$work"
mkdir -p "$work"

# case name | planted file | its include line
rejected=(
  "the simulated PC knows no program|sim/planted.cpp|#include \"tinct/colour_clear.h\""
  "the simulated PC knows no run-time|sim/planted.h|#include <runtime/text.h>"
  "a relative path leaves no layer|sim/planted.cpp|#include \"../tinct/colour_clear.h\""
  "spaces in the directive hide nothing|sim/planted.cpp|  #  include \"vestra/port_table.h\""
  "the run-time knows no program|runtime/planted.cpp|#include \"vestra/port_table.h\""
  "the run-time knows no simulated PC|runtime/planted.h|#include \"sim/machine.h\""
  "a program knows no other program|tinct/planted.cpp|#include \"vestra/texts.h\""
  "a program knows no seam implementation|vestra/planted.cpp|#include \"platform/sim/hosted.h\""
  "a program knows no simulated PC|tinct/planted.cpp|#include \"sim/machine.h\""
  "the seam knows no simulated PC|platform/planted.h|#include \"sim/machine.h\""
  "the DOS platform knows no run-time|platform/dos/planted.cpp|#include \"runtime/process.h\""
  "the native seam knows no program|platform/sim/planted.cpp|#include \"tinct/colour_clear.h\""
  "the emulator knows no program|emulator/planted.cpp|#include \"tinct/display.h\""
  "the emulator knows no terminal|emulator/planted.cpp|#include \"terminal/display.h\""
  "the terminal front end knows no program|terminal/front_end.cpp|#include \"tinct/colour_clear.h\""
  "the terminal front end knows no run-time|terminal/planted.h|#include \"runtime/process.h\""
  "a DOS entry point knows no simulated PC|dos/entry_planted.cpp|#include \"sim/machine.h\""
  "the page knows no program but in its entry point|web/page.cpp|#include \"tinct/colour_clear.h\""
  "the page knows no terminal|web/planted.cpp|#include \"terminal/front_end.h\""
  "a file in no layer|extra/planted.cpp|#include <cstdint>"
)

# Files the layers allow, all in one tree.
accepted=(
  "runtime/text.h|#include <cstddef>"
  "runtime/text_services.cpp|#include \"runtime/text.h\""
  "runtime/screen.cpp|#include \"platform/platform.h\""
  "tinct/display.cpp|#include \"platform/pc.h\""
  "tinct/box_fill.cpp|#include \"runtime/text.h\""
  "sim/machine.h|#include \"platform/pc.h\""
  "sim/machine.cpp|#include \"machine.h\""
  "sim/video_bios.cpp|#include <vector>"
  "platform/platform.h|#include \"platform/subset.h\""
  "platform/sim/hosted.h|#include \"sim/machine.h\""
  "emulator/loader.cpp|#include \"platform/dos/mz.h\""
  "terminal/native_command.cpp|#include \"platform/sim/hosted.h\""
  "terminal/native_command.cpp|#include \"base/result.h\""
  "terminal/tinct_command.cpp|#include \"tinct/colour_clear.h\""
  "dos/entry_vestra.cpp|#include \"vestra/port_table.h\""
  "web/programs.cpp|#include \"vestra/port_table.h\""
  "web/page_screen.cpp|#include \"pictures/screenshot.h\""
  "tests/dos/agreement_test.cpp|#include \"emulator/runner.h\""
  "bench/figures.cpp|#include \"tinct/display.h\""
)

# Writes `line` into `file` under `tree`, with the folders of the layers an
# angle-bracket include names and one program header present.
plant() {
  local tree=$1 file=$2 line=$3
  mkdir -p "$tree/runtime" "$tree/tinct" "$tree/vestra" "$tree/sim" "$tree/$(dirname "$file")"
  touch "$tree/tinct/colour_clear.h"
  printf '%s\n' "$line" >> "$tree/$file"
}

failures=0
n=0
for entry in "${rejected[@]}"; do
  IFS='|' read -r name file line <<<"$entry"
  n=$((n + 1))
  tree="$work/rejected_$n"
  plant "$tree" "$file" "$line"
  output=$(bash "$checker" "$tree" "$rules" 2>&1)
  status=$?
  if [ $status -ne 1 ]; then
    echo "NOT REJECTED (status $status): $name: $file: $line"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  elif ! printf '%s\n' "$output" | grep -q "^$file"; then
    echo "REJECTED WITHOUT NAMING $file: $name"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  else
    echo "rejected: $name"
  fi
done

tree="$work/accepted"
for entry in "${accepted[@]}"; do
  IFS='|' read -r file line <<<"$entry"
  plant "$tree" "$file" "$line"
done
if output=$(bash "$checker" "$tree" "$rules" 2>&1); then
  echo "accepted: ${#accepted[@]} files that include what their layers allow"
else
  echo "NOT ACCEPTED: files that include what their layers allow"
  printf '%s\n' "$output"
  failures=$((failures + 1))
fi

if [ $failures -gt 0 ]; then
  echo "FAIL: $failures cases" >&2
  exit 1
fi
echo "PASS"
