#!/usr/bin/env bash
# Disassembles the code of real-mode objects or linked programs and fails on
# any x87 instruction, any instruction that a 386 does not have, and anything
# the disassembler cannot decode.
#
# usage: check_386.sh FILE...
set -euo pipefail

# Introduced with the 486 or later, or outside the integer instruction set.
newer='^(bswap|cmpxchg|cmpxchg8b|cmpxchg16b|xadd|invd|wbinvd|invlpg|cpuid|rdtsc|rdtscp|rdmsr|wrmsr|rdpmc|rsm|sysenter|sysexit|syscall|sysret|ud2|cmov[a-z]*|movbe|popcnt|lzcnt|tzcnt|emms|femms|prefetch[a-z0-9]*|clflush|lfence|mfence|sfence|movnti|fxsave|fxrstor|xgetbv|xsave|endbr32|endbr64|nopw|nopl|nopq)$'
prefix='^(rep|repz|repnz|repe|repne|lock|data16|data32|addr16|addr32|cs|ds|es|fs|gs|ss)$'

status=0
for file in "$@"; do
  listing=$(objdump -d -M i8086 --no-show-raw-insn "$file")
  count=0
  bad=()
  while IFS=$'\t' read -r address instruction; do
    [ -n "$instruction" ] || continue
    read -ra words <<<"$instruction"
    mnemonic=""
    for word in "${words[@]}"; do
      if [[ ! $word =~ $prefix ]]; then mnemonic=$word; break; fi
    done
    [ -n "$mnemonic" ] || continue
    count=$((count + 1))
    if [[ $mnemonic == "(bad)" || $mnemonic =~ ^f || $mnemonic == wait || $mnemonic =~ $newer ||
          $instruction =~ %(xmm|ymm|mm|st|cr4) ]]; then
      bad+=("$address $instruction")
    fi
  done < <(printf '%s\n' "$listing" | grep -E '^ +[0-9a-f]+:')
  if [ $count -eq 0 ]; then
    echo "$file: no instructions found" >&2
    status=1
  elif [ ${#bad[@]} -gt 0 ]; then
    echo "$file: ${#bad[@]} instructions a 386 without coprocessor cannot run:" >&2
    printf '  %s\n' "${bad[@]}" >&2
    status=1
  else
    echo "$file: $count instructions, all 386 integer instructions"
  fi
done
exit $status
