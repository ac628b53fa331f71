#!/usr/bin/env bash
# Compiles the program code as the DOS build does, makes one relocatable link
# of it and fails when it leaves undefined anything that the real-mode platform
# (its start-up, seam and memory functions, and the symbols its linker script
# places) does not define: such a symbol would have to come from libgcc or the
# C library, which a DOS executable does not have.
#
# usage: realmode_gate.sh CXX FLAGS_FILE LINKER_SCRIPT WORK_DIR SOURCE_ROOT PLATFORM_SOURCE... -- SOURCE...
#   FLAGS_FILE       the DOS build's compile flags, one a line (DOS_COMPILE_FLAGS,
#                    written by the build), so the gate checks the code that ships
#   PLATFORM_SOURCE  the real-mode platform's .cpp and .S files
#   SOURCE           the program code's .cpp files
# Sources are absolute or relative to SOURCE_ROOT.
set -euo pipefail

cxx=$1 flags_file=$2 linker_script=$3 work=$4 root=$5
shift 5

platform_sources=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  platform_sources+=("$1")
  shift
done
[ $# -gt 0 ] && shift
program_sources=("$@")

mapfile -t flags < "$flags_file"
if [ ${#flags[@]} -eq 0 ]; then
  echo "no compile flags in $flags_file" >&2
  exit 1
fi
if [ ${#program_sources[@]} -eq 0 ]; then
  echo "no program sources given" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"

# Compiles each source as the DOS build does (assembly with -m16 alone) and
# appends the objects' paths to the array named first.
compile() {
  local -n into=$1
  shift
  local source relative object
  for source in "$@"; do
    [[ $source == /* ]] || source="$root/$source"
    relative=${source#"$root"/}
    object="$work/${relative//\//_}.o"
    if [[ $source == *.S ]]; then
      "$cxx" -m16 -I "$root" -c "$source" -o "$object"
    else
      "$cxx" "${flags[@]}" -I "$root" -c "$source" -o "$object"
    fi
    into+=("$object")
  done
}

objects=()
platform_objects=()
compile objects "${program_sources[@]}"
compile platform_objects "${platform_sources[@]}"
# Linked through the compiler with the same flags, so that with link-time
# optimisation the object holds the code generated at the link, and with it
# every call of a helper routine that code generation brings in.
"$cxx" "${flags[@]}" -nostdlib -r -flinker-output=nolto-rel -o "$work/program.o" "${objects[@]}"

# What the real-mode platform provides: its objects' global symbols and the
# symbols its linker script assigns.
{
  for object in "${platform_objects[@]}"; do
    nm -g --defined-only -C "$object" | sed -E 's/^[0-9a-fA-F]+ [A-Za-z] //; s/\(.*$//'
  done
  sed -nE 's/^[[:space:]]*([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*=[^=].*/\1/p' "$linker_script"
} | sort -u > "$work/provided.txt"

nm -u -C "$work/program.o" | sed -E 's/^ *U //; s/\(.*$//' | sort -u > "$work/undefined.txt"
offending=$(grep -vxF -f "$work/provided.txt" "$work/undefined.txt" || true)

echo "compiled ${#objects[@]} program sources with: ${flags[*]}"
echo "the real-mode platform (${#platform_objects[@]} sources and $(basename "$linker_script")) provides:"
sed 's/^/  /' "$work/provided.txt"
echo "the program code leaves undefined:"
sed 's/^/  /' "$work/undefined.txt"
if [ -n "$offending" ]; then
  echo "FAIL: the real-mode link needs symbols that no DOS executable provides:" >&2
  printf '  %s\n' "$offending" >&2
  exit 1
fi
echo "PASS"
