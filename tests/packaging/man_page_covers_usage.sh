#!/usr/bin/env bash
# A manual page names every option that its command's --help names, and, for
# dosrun, every machine of its --help.
#   man_page_covers_usage.sh PAGE COMMAND
set -uo pipefail
page=$1
command=$2

usage=$("$command" --help) || { echo "$command --help failed"; exit 1; }
# Wide lines and no hyphenation, so that no option is split at a line end.
text=$(groff -man -Tascii -rLL=400n -rHY=0 -P-c -P-b -P-o -P-u "$page" 2>&1) || { echo "groff failed"; exit 1; }

missing=0
for option in $(grep -oE -- '--[a-z][a-z-]*' <<< "$usage" | sort -u); do
  if ! grep -qF -- "$option" <<< "$text"; then
    echo "$page does not name $option"
    missing=1
  fi
done
machines=$(sed -n 's/^machines://p' <<< "$usage")
for machine in $machines; do
  if ! grep -qE -- "^ +$machine( |$)" <<< "$text"; then
    echo "$page does not list the machine $machine"
    missing=1
  fi
done
[ $missing -eq 0 ] && echo "$page names all that $(basename "$command") --help names"
exit $missing
