#!/usr/bin/env bash
# Compiles the program code as the DOS build does, makes one relocatable link
# of it and fails when anything outside the platform seam and the memory
# functions is left undefined: such a symbol would have to come from libgcc or
# the C library, which a DOS executable does not have.
#
# usage: realmode_gate.sh CXX WORK_DIR SOURCE_ROOT DIR...
set -euo pipefail

cxx=$1 work=$2 root=$3
shift 3

flags=(-m16 -march=i386 -Os -ffreestanding -fno-pic -fno-pie -fno-exceptions -fno-rtti
       -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none
       -fno-threadsafe-statics -mgeneral-regs-only -std=c++20)

rm -rf "$work"
mkdir -p "$work"

objects=()
for dir in "$@"; do
  [ -d "$root/$dir" ] || continue
  for source in "$root/$dir"/*.cpp; do
    [ -e "$source" ] || continue
    object="$work/${dir//\//_}_$(basename "$source" .cpp).o"
    "$cxx" "${flags[@]}" -I "$root" -c "$source" -o "$object"
    objects+=("$object")
  done
done

if [ ${#objects[@]} -eq 0 ]; then
  echo "no program sources found under $root" >&2
  exit 1
fi

ld -m elf_i386 -r -o "$work/program.o" "${objects[@]}"

allowed='^(platform::.*|memcpy|memmove|memset|memcmp)$'
undefined=$(nm -u -C "$work/program.o" | sed -E 's/^ *U //' | sed -E 's/\(.*$//')
offending=$(printf '%s\n' "$undefined" | grep -Ev "$allowed" | grep -v '^$' || true)

echo "compiled ${#objects[@]} sources from: $*"
echo "undefined symbols:"
printf '  %s\n' $undefined
if [ -n "$offending" ]; then
  echo "FAIL: the real-mode link needs symbols that no DOS executable provides:" >&2
  printf '  %s\n' "$offending" >&2
  exit 1
fi
echo "PASS"
