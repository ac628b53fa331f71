// One call of a BIOS or DOS service of the simulated PC with everything a
// program controls around it made from a string of bytes: the named machine,
// all of the BIOS data area (0040:0000-00FF), the registers, a buffer at DS:DX
// and what standard input and output are. The seeded test and the coverage-
// guided fuzzer both make calls from bytes and check them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/platform.h"

namespace service_calls {

struct Call {
  size_t machine = 0;  // of emulator::NamedMachines()
  uint8_t dataArea[256] = {};
  uint8_t vector = 0x10;
  Registers registers;
  uint8_t buffer[64] = {};  // at DS:DX, each further byte at the next offset within DS
  bool outputRedirected = false;
  uint8_t keys = 0;            // typed before the call
  bool inputRedirected = false;
};

// How many functions of INT 10h and INT 21h the simulated PC serves.
size_t ServedFunctions();

// The call that `bytes` stand for; bytes past their end read as zero. The
// first byte chooses the named machine (modulo their number), the second the
// function: below 240, the served function of that number modulo their
// number (with the subfunction it needs in AL, BL or DL), else any AH of
// INT 10h or INT 21h, which may be served or not.
Call CallFrom(std::span<const uint8_t> bytes);

// Makes calls on machines as they start and checks each: that every byte the
// services wrote (as the memory watcher is told) is inside memory, that every
// byte that changed was told to the watcher with the value it now holds, and
// that the same call on another such machine ends in the same state. Its
// machines and bookkeeping serve one call after another.
class Checker {
 public:
  Checker();
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Empty when all holds, else what did not.
  std::string check(const Call& call);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// A readable account of `call`, for a failure.
std::string Describe(const Call& call);

}  // namespace service_calls
