// The processor a run models. Unicorn emulates a later processor than a
// 386; for each the runner ends the run at an instruction that processor
// does not have, as an invalid instruction, and corrects the FLAGS word PUSHF stores
// to what that processor stores.
//
//   bits 12-15 of FLAGS as PUSHF stores them
//   8086, 80186   always ones
//   80286         always zeros (in real mode POPF and IRET cannot set them)
//   386           IOPL (12-13) and NT (14) as last written, bit 15 zero
//
// A 386 has the two-byte opcodes listed in processor.cpp and raises 06h on
// any other (unicorn runs those of later processors, and 0F 05 as a no-op);
// it raises 06h, too, on LOCK before any instruction but those that change
// a memory operand in place: ADD, ADC, AND, OR, SBB, SUB, XOR, NOT, NEG,
// INC, DEC, XCHG, and BT, BTS, BTR, BTC, to memory. Its undocumented
// LOADALL (0F 07) is not emulated.
//
// An 8086 runs 0Fh as POP CS; the model takes it as an invalid instruction,
// as the 80186 does. An 80286 has, of the two-byte opcodes, those a program
// in real mode can run: SGDT, SIDT, LGDT, LIDT, SMSW, LMSW (0F 01) and CLTS
// (0F 06), which unicorn runs as a 386 does; its undocumented LOADALL
// (0F 05) is not emulated.
//
// An 8086 or 80186 has no segment limit: an offset past FFFFh wraps to 0000h
// within the segment, so a word at offset FFFFh is the bytes at FFFFh and
// 0000h, and code runs on from offset FFFFh at 0000h; an 80286 and a 386
// raise exception 0Dh (0Ch through SS) there. The runner wraps it for the
// first two. Other differences (PUSH SP, shift counts) are as on a 386.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "emulator/instruction.h"
#include "sim/machine.h"

namespace emulator {

enum class Processor : uint8_t { I8086, I80186, I80286, I80386 };

// "8086", "186", "286", "386": the names dosrun's --cpu takes.
const char* ProcessorName(Processor processor);
std::optional<Processor> ProcessorNamed(std::string_view name);

// What `i` is, if `processor` does not have it or refuses it in this form.
const RefusedInstruction* InstructionLacked(Processor processor, const Instruction& i);

// Whether an offset past FFFFh wraps within its segment on `processor`.
bool OffsetsWrap(Processor processor);

// The FLAGS word `processor` pushes where a 386 pushes `flags`.
uint16_t FlagsAsPushed(Processor processor, uint16_t flags);

// Follows a run on unicorn for the runner. PUSHF has done its store by the
// time a hook can see it, so the word is corrected in two steps: the CPU's
// write is reported to the machine with the corrected value, and the
// corrected word goes into memory before the next instruction.
class ProcessorModel {
 public:
  explicit ProcessorModel(Processor processor = Processor::I80386) : processor_(processor) {}

  Processor processor() const { return processor_; }

  // Before `i` runs: what it is if the processor lacks it; otherwise
  // nullptr, and a PUSHF is noted.
  const RefusedInstruction* beforeInstruction(const Instruction& i);
  // A write of the CPU: the value as this processor writes it.
  uint64_t written(uint32_t address, int size, uint64_t value);
  // Once the noted instruction has run: its corrected word into memory.
  void settle(sim::Machine& machine);

 private:
  Processor processor_;
  bool pushingFlags_ = false;
  bool correcting_ = false;
  uint32_t correctionAddress_ = 0;
  uint16_t correctedFlags_ = 0;
};

}  // namespace emulator
