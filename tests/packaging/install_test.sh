#!/usr/bin/env bash
# cmake --install of the build into a scratch prefix: the three commands in
# bin/, the manual pages in share/man/man1/, the DOS executables, byte for
# byte the built ones, in share/tinct-vestra/, the copyright file and the
# changelog in share/doc/tinct-vestra/; and man finds the pages there.
#   install_test.sh CMAKE BUILD_DIR SCRATCH DOS_OUTPUT_DIR
set -uo pipefail
cmake=$1
build=$2
scratch=$3
dos=$4

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

rm -rf "$scratch"
"$cmake" --install "$build" --prefix "$scratch/prefix" > "$scratch.log" 2>&1 || { cat "$scratch.log"; exit 1; }
prefix=$scratch/prefix

for command in tinct vestra dosrun; do
  [ -x "$prefix/bin/$command" ] || fail "bin/$command is not installed"
done
for page in tinct vestra dosrun; do
  file=$prefix/share/man/man1/$page.1.gz
  if [ ! -f "$file" ]; then
    fail "share/man/man1/$page.1.gz is not installed"
    continue
  fi
  gzip -t "$file" || fail "$file is no gzip file"
  if command -v man > /dev/null; then
    heading=$(MANPATH="$prefix/share/man" MANWIDTH=80 man -P cat "$page" 2> /dev/null | head -1)
    [[ $heading == "${page^^}(1)"* ]] || fail "man $page from the prefix shows \"$heading\""
  fi
done
for exe in TINCT.EXE VESTRA.EXE; do
  cmp -s "$dos/$exe" "$prefix/share/tinct-vestra/$exe" || fail "share/tinct-vestra/$exe is not the built $exe"
done

for file in copyright changelog.gz; do
  [ -s "$prefix/share/doc/tinct-vestra/$file" ] || fail "share/doc/tinct-vestra/$file is not installed"
done

[ $failed -eq 0 ] && echo "installed as expected under $prefix"
exit $failed
