#!/usr/bin/env bash
# A manual page names every option that its command's --help names, and, for
# dosrun, every machine and every exit status of its --help, and then no
# other status in its EXIT STATUS section.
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
# The statuses as --help lists them ("  103  a CPU fault..."), and as the
# tags of the manual's EXIT STATUS section.
listed=$(sed -n '/^Exit status/,$p' <<< "$usage" | grep -oE '^  [0-9]+  ' | tr -d ' ' | sort)
tagged=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<< "$text" | grep -oE '^ +[0-9]+ ' | tr -d ' ' | sort)
for status in $listed; do
  if ! grep -qx -- "$status" <<< "$tagged"; then
    echo "$page does not give the exit status $status"
    missing=1
  fi
done
for status in $([ -n "$listed" ] && echo "$tagged"); do
  if ! grep -qx -- "$status" <<< "$listed"; then
    echo "$page gives the exit status $status, which $(basename "$command") --help does not"
    missing=1
  fi
done
[ $missing -eq 0 ] && echo "$page names all that $(basename "$command") --help names"
exit $missing
