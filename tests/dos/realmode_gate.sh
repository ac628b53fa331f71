#!/usr/bin/env bash
# Compiles every file of the program code with bcc and the DOS build's own
# flags, each header on its own as well as each source, and fails on any
# error. Then links each program's objects with the real-mode platform (the
# start-up, the seam and the memory functions, assembled by as86) and bcc's
# arithmetic helpers, every object of the program whether called or not, and
# fails on any symbol ld86 leaves undefined: such a symbol would have to come
# from a library that no DOS executable has (bcc's C library, its floating
# point).
#
# usage: realmode_gate.sh FLAGS_FILE WORK_DIR SOURCE_ROOT BCC AS86 LD86 HELPER_LIBRARY
#                         PLATFORM_SOURCE... (--program FILE...)...
#   FLAGS_FILE       the DOS build's compile flags, one a line (DOS_COMPILE_FLAGS)
#   HELPER_LIBRARY   bcc's arithmetic helpers, as the DOS build takes them
#   PLATFORM_SOURCE  the real-mode platform's .s files, the start-up first
#   --program FILE   the .cpp and .h files of one program, its entry point included
# Files are absolute or relative to SOURCE_ROOT.
set -uo pipefail

flags_file=$1 work=$2 root=$3 bcc=$4 as86=$5 ld86=$6 helpers=$7
shift 7

platform_sources=()
while [ $# -gt 0 ] && [ "$1" != "--program" ]; do
  platform_sources+=("$1")
  shift
done
# The programs, each its files separated by newlines.
programs=()
while [ $# -gt 0 ]; do
  shift
  files=""
  while [ $# -gt 0 ] && [ "$1" != "--program" ]; do
    files+="$1"$'\n'
    shift
  done
  programs+=("$files")
done

mapfile -t flags < "$flags_file"
if [ ${#flags[@]} -eq 0 ]; then
  echo "no compile flags in $flags_file" >&2
  exit 1
fi
if [ ${#programs[@]} -eq 0 ]; then
  echo "no program given" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"
failures=0

# The object of a source, named after its path in the tree.
object_of() {
  local relative=${1#"$root"/}
  printf '%s/%s.o' "$work" "${relative//\//_}"
}

# Compiles a .cpp or .h file as the DOS build does, through a .c file of one
# line that includes it (bcc takes a file by its name's ending). Each file
# once, however many programs take it.
compile() {
  local source=$1 object wrapper
  object=$(object_of "$source")
  if [ -e "$object" ] || [ -e "$object.failed" ]; then
    return 0
  fi
  wrapper=${object%.o}.c
  printf '#include "%s"\n' "${source#"$root"/}" >"$wrapper"
  if ! "$bcc" "${flags[@]}" -I"$root" -c "$wrapper" -o "$object" >"$object.log" 2>&1; then
    echo "FAIL: bcc rejects ${source#"$root"/}:" >&2
    sed 's/^/  /' "$object.log" >&2
    touch "$object.failed"
    rm -f "$object"
    failures=$((failures + 1))
  fi
}

platform_objects=()
for source in "${platform_sources[@]}"; do
  [[ $source == /* ]] || source="$root/$source"
  object=$(object_of "$source")
  if ! "$as86" -0 -u -w -o "$object" "$source"; then
    echo "FAIL: as86 rejects ${source#"$root"/}" >&2
    exit 1
  fi
  platform_objects+=("$object")
done

index=0
for files in "${programs[@]}"; do
  index=$((index + 1))
  objects=()
  complete=1
  while IFS= read -r source; do
    [ -n "$source" ] || continue
    [[ $source == /* ]] || source="$root/$source"
    compile "$source"
    if [[ $source == *.cpp ]]; then
      object=$(object_of "$source")
      if [ -e "$object" ]; then objects+=("$object"); else complete=0; fi
    fi
  done <<<"$files"
  name=$(basename "$(printf '%s' "$files" | grep '\.cpp$' | tail -n 1)" .cpp)
  if [ $complete -eq 0 ]; then
    echo "program $index ($name): not linked, as a file of it does not compile" >&2
    continue
  fi
  if [ ${#objects[@]} -eq 0 ]; then
    echo "FAIL: program $index ($name) has no .cpp file" >&2
    failures=$((failures + 1))
    continue
  fi
  # ld86 names each symbol it cannot resolve as "undefined symbol: NAME".
  output=$("$ld86" -0 -o "$work/program$index.out" "${platform_objects[@]}" "${objects[@]}" "$helpers" 2>&1)
  status=$?
  if [ $status -ne 0 ] || printf '%s\n' "$output" | grep -q 'undefined symbol'; then
    echo "FAIL: program $index ($name) does not link with only the real-mode platform and bcc's helpers:" >&2
    printf '%s\n' "$output" | sed 's/^/  /' >&2
    failures=$((failures + 1))
  else
    echo "program $index ($name): linked from ${#objects[@]} .cpp files, nothing undefined"
  fi
done

echo "compiled with: ${flags[*]}"
if [ $failures -gt 0 ]; then
  exit 1
fi
echo "PASS"
