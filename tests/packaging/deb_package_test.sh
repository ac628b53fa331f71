#!/usr/bin/env bash
# Checks the Debian package that make_deb_package.sh made in PACKAGE_DIR: its
# fields and files; then unpacks it with dpkg-deb -x into a scratch folder
# and runs each command from there.
#   deb_package_test.sh PACKAGE_DIR BUILD_DIR SCRATCH VERSION DOS_OUTPUT_DIR
set -uo pipefail
package_dir=$1
build=$2
scratch=$3
version=$4
dos=$5

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
crlf() {  # the lines given, each ended by CR LF
  local line
  for line in "$@"; do printf '%s\r\n' "$line"; done
}

for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool > /dev/null || { echo "$tool is not installed (scripts/setup.sh installs dpkg-dev)"; exit 1; }
done

rm -rf "$scratch"
mkdir -p "$scratch"
packages=("$package_dir"/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "no package in $package_dir (make_deb_package.sh makes it)"
  exit 1
fi
deb=${packages[0]}
echo "package: $(basename "$deb")"

# --- Fields ---
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tinct-vestra ] || fail "Package is \"$(field Package)\""
[ "$(field Version)" = "$version" ] || fail "Version is \"$(field Version)\", not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is \"$(field Architecture)\""
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer \"$(field Maintainer)\" is no name and address"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# dpkg-shlibdeps names the package of each library the commands link: the C
# library, the one that holds libtinfo, which tinct and vestra link shared,
# and the one that holds dosrun's unicorn library; and the package depends on
# console-data, whose fonts dosrun --screenshot reads.
package_of() {  # the Debian package that holds the library `$2` that `$1` links
  local library
  library=$(ldd "$1" | awk -v name="$2" '$1 ~ "^" name { print $3 }')
  [ -n "$library" ] || return
  # dpkg knows a file by the path its package gives, which with /usr merged
  # may be the link or its target.
  { dpkg -S "$library" || dpkg -S "$(readlink -f "$library")"; } 2> /dev/null | head -1 | cut -d: -f1
}
tinfo_package=$(package_of "$build/terminal/tinct" libtinfo)
[ -n "$tinfo_package" ] || fail "tinct links no libtinfo that a Debian package holds"
unicorn_package=$(package_of "$build/dosrun/dosrun" libunicorn)
[ -n "$unicorn_package" ] || fail "no Debian package holds dosrun's unicorn library"
depended=$(tr ',' '\n' <<< "$depends" | sed -e 's/(.*//' -e 's/ //g')
for needed in libc6 "$tinfo_package" "$unicorn_package" console-data; do
  grep -qxF "$needed" <<< "$depended" || fail "Depends does not name $needed"
done
[ -z "$(field Homepage)" ] || fail "a Homepage field, though the project has no home page: $(field Homepage)"

# --- Files ---
listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/tinct ./usr/bin/vestra ./usr/bin/dosrun \
            ./usr/share/man/man1/tinct.1.gz ./usr/share/man/man1/vestra.1.gz ./usr/share/man/man1/dosrun.1.gz \
            ./usr/share/tinct-vestra/TINCT.EXE ./usr/share/tinct-vestra/VESTRA.EXE \
            ./usr/share/doc/tinct-vestra/copyright ./usr/share/doc/tinct-vestra/changelog.gz; do
  grep -qxF "$path" <<< "$listing" || fail "the package has no $path"
done
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<< "$listing")
[ -z "$outside" ] || fail "files outside /usr: $outside"

# --- Unpacked, run from there ---
root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "dpkg-deb -x failed"; exit 1; }
bin=$root/usr/bin
share=$root/usr/share/tinct-vestra
doc=$root/usr/share/doc/tinct-vestra
# The native commands link the C library and libtinfo as shared libraries,
# so that Debian's updates of them reach the commands.
for command in tinct vestra; do
  needed=$(readelf -d "$bin/$command" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in libc.so.6 libtinfo.so.6; do
    grep -qxF "$library" <<< "$needed" || fail "$command does not link $library shared (it needs: $needed)"
  done
done
# The copyright file in the machine-readable format, the project's files
# under the MIT (Expat) licence; the changelog of a native package, in
# Debian's format, for this version.
[ "$(head -1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in the machine-readable format: $(head -1 "$doc/copyright")"
grep -qxF "Copyright: 2026 the Tinct and Vestra Project" "$doc/copyright" || fail "the copyright file names no holder"
grep -qxF "License: Expat" "$doc/copyright" || fail "the copyright file names no Expat licence"
licences=$(grep '^License:' "$doc/copyright" | sort -u)
[ "$licences" = "License: Expat" ] || fail "the copyright file names other licences than Expat: $licences"
gzip -dc "$doc/changelog.gz" > "$scratch/changelog" || fail "changelog.gz is no gzip file"
for entry in Source:tinct-vestra Version:$version Distribution:unstable; do
  value=$(dpkg-parsechangelog -l "$scratch/changelog" -S "${entry%%:*}" 2> /dev/null)
  [ "$value" = "${entry#*:}" ] || fail "the changelog's ${entry%%:*} is \"$value\", not ${entry#*:}"
done
for command in tinct vestra dosrun; do
  answer=$("$bin/$command" --version)
  first=$(printf "%s\n" "$answer" | head -n 1)
  [ "$first" = "$command (Tinct and Vestra) $version" ] || fail "$command --version begins \"$first\""
done
for exe in TINCT.EXE VESTRA.EXE; do
  cmp -s "$dos/$exe" "$share/$exe" || fail "the packaged $exe is not the built one"
done
for page in tinct vestra dosrun; do
  messages=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
  [ -z "$messages" ] || fail "the packaged $page.1.gz renders with: $messages"
done

# TINCT's help written to a file, with no terminal at all.
setsid -w "$bin/tinct" /? < /dev/null > "$scratch/help.txt" 2> "$scratch/help.err"
status=$?
[ $status -eq 0 ] || fail "tinct /? exited with $status"
[ "$(sed -n 3p "$scratch/help.txt")" = $'Usage:  TINCT [BLUE][GREEN][RED][YELLOW][WHITE] {BEEP COUNT}\r' ] ||
  fail "tinct /? wrote: $(cat -A "$scratch/help.txt" | head -4)"
[ ! -s "$scratch/help.err" ] || fail "tinct /? wrote to standard error: $(cat "$scratch/help.err")"

banner="VESTRA 1.0 - COM port table utility of the Tinct and Vestra Project"
setsid -w "$bin/vestra" /1 < /dev/null > "$scratch/vestra.out"
cmp -s "$scratch/vestra.out" <(crlf "$banner" "COM1 added" "") ||
  fail "vestra /1 wrote: $(cat -A "$scratch/vestra.out")"

# dosrun on the packaged TINCT.EXE: a red screen, nothing on standard output.
"$bin/dosrun" --report "$scratch/red.json" "$share/TINCT.EXE" RED > "$scratch/red.out"
status=$?
[ $status -eq 0 ] || fail "dosrun TINCT.EXE RED exited with $status"
[ ! -s "$scratch/red.out" ] || fail "dosrun TINCT.EXE RED wrote: $(cat -A "$scratch/red.out")"
grep -q '"stop": "ended"' "$scratch/red.json" || fail "TINCT.EXE did not end through DOS"
blocks="      \"$(printf '\\u00db%.0s' $(seq 80))\","
bright_red="      \"$(printf '0C%.0s' $(seq 80))\","
[ "$(grep -c -xF "$blocks" "$scratch/red.json")" -eq 23 ] || fail "not 23 rows of full blocks in the report"
[ "$(grep -c -xF "$bright_red" "$scratch/red.json")" -eq 23 ] || fail "not 23 rows in bright red in the report"
# A picture, in the fonts of the installed console-data.
"$bin/dosrun" --screenshot "$scratch/red.png" "$share/TINCT.EXE" RED > /dev/null
status=$?
[ $status -eq 0 ] || fail "dosrun --screenshot TINCT.EXE RED exited with $status"
[ "$(head -c 8 "$scratch/red.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "dosrun --screenshot wrote no PNG file"
"$bin/dosrun" "$share/VESTRA.EXE" /3 > "$scratch/vestra3.out"
cmp -s "$scratch/vestra3.out" <(crlf "$banner" "COM3 added" "") ||
  fail "dosrun VESTRA.EXE /3 wrote: $(cat -A "$scratch/vestra3.out")"

[ $failed -eq 0 ] && echo "the package installs and runs its three commands"
exit $failed
