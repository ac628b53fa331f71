#!/usr/bin/env bash
# Renders one manual page with groff's man macros and every warning turned on,
# and checks it with mandoc's linter; any warning or error, or a failed run,
# fails the test. The page's heading (.TH) names the project's version as its
# source.
#   render_man_page.sh PAGE VERSION
set -uo pipefail
page=$1
version=$2

if ! command -v groff > /dev/null; then
  echo "groff is not installed (scripts/setup.sh installs groff-base)"
  exit 1
fi
if ! command -v mandoc > /dev/null; then
  echo "mandoc is not installed (scripts/setup.sh installs it)"
  exit 1
fi
if [ ! -s "$page" ]; then
  echo "no manual page at $page"
  exit 1
fi

messages=$(groff -man -ww -z "$page" 2>&1 > /dev/null)
status=$?
if [ $status -ne 0 ] || [ -n "$messages" ]; then
  echo "groff -man -ww -z $page exited with $status:"
  echo "$messages"
  exit 1
fi
messages=$(mandoc -T lint "$page" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$messages" ]; then
  echo "mandoc -T lint $page exited with $status:"
  echo "$messages"
  exit 1
fi
# The page says what it is: a NAME line in the form whatis and apropos read.
name=$(basename "$page" .1)
if ! grep -q "^$name \\\\- " "$page"; then
  echo "$page has no NAME line \"$name \\- ...\""
  exit 1
fi
heading=$(grep -m1 '^\.TH ' "$page")
if [[ $heading != *" \"Tinct and Vestra $version\" "* ]]; then
  echo "$page's heading does not name version $version: $heading"
  exit 1
fi
echo "$page renders without a warning and passes mandoc -T lint"
