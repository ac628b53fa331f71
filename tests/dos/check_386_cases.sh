#!/usr/bin/env bash
# The 386 check itself: each instruction below must be rejected on its own,
# and a sample of the 386's own 32-bit instructions must pass.
# usage: check_386_cases.sh CHECKER CXX WORK_DIR
set -uo pipefail
checker=$1 cxx=$2 work=$3
mkdir -p "$work"

rejected=(
  "x87 load:fld1"
  "x87 store:fstps (%bx)"
  "coprocessor wait:fwait"
  "486 byte swap:bswap %eax"
  "486 compare and exchange:cmpxchg %ebx,%ecx"
  "486 exchange and add:xadd %eax,%ebx"
  "Pentium identification:cpuid"
  "Pentium time stamp:rdtsc"
  "Pentium Pro conditional move:cmovz %eax,%ebx"
  "Pentium Pro long nop:nopw 0(%bx)"
  "SSE register:movd %eax,%xmm0"
  "control-flow marker:endbr32"
)
accepted="movzbl %al,%eax; shld \$4,%ebx,%eax; bt %eax,%ebx; setc %al; imul %ebx,%eax; movw %ax,%fs:(%ebx); rep movsb; cli; sti; inb %dx,%al; int \$0x21"

assemble() {
  printf '.code16\n%s\n' "$2" >"$work/$1.s"
  "$cxx" -m16 -c -x assembler "$work/$1.s" -o "$work/$1.o"
}

failures=0
index=0
for case in "${rejected[@]}"; do
  name=${case%%:*}
  index=$((index + 1))
  assemble "rejected$index" "${case#*:}" || { echo "cannot assemble: $name"; failures=$((failures + 1)); continue; }
  if bash "$checker" "$work/rejected$index.o" >/dev/null 2>&1; then
    echo "FAIL: accepted $name (${case#*:})"
    failures=$((failures + 1))
  else
    echo "ok: rejects $name"
  fi
done

assemble accepted "${accepted//; /$'\n'}" || exit 1
if bash "$checker" "$work/accepted.o"; then
  echo "ok: accepts the 386's own instructions"
else
  echo "FAIL: rejected 386 instructions"
  failures=$((failures + 1))
fi
exit $((failures > 0))
