// The MS-DOS services (INT 21h) the programs use, standard input and output
// as DOS sees them, and what DOS does for a program before it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/standard_streams.h"

namespace sim {

class Machine;

// The command tail DOS builds from a command line: a blank, then the
// arguments joined by single blanks, cut to the bytes the PSP keeps.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments);

struct ResizeRequest {
  uint16_t segment;
  uint16_t paragraphs;
};

class DosServices {
 public:
  explicit DosServices(Machine& machine) : machine_(machine) {}

  // INT 21h with `r`, answered in place; false for a function this DOS lacks.
  bool service(Registers& r);

  // Stores `tail` in the PSP as DOS does: its length, its bytes (as many as
  // the PSP keeps) and a carriage return.
  void setCommandTail(const std::string& tail);

  // The program's end, through function 4Ch.
  bool ended() const { return exitCode_.has_value(); }
  std::optional<uint8_t> exitCode() const { return exitCode_; }
  std::optional<ResizeRequest> resizeRequest() const { return resize_; }
  void refuseResize() { refuseResize_ = true; }
  // Forgets the end and the resize request of the program that ran.
  void forgetProgram() {
    exitCode_.reset();
    resize_.reset();
  }

  StandardOutput& standardOutput() { return output_; }
  const StandardOutput& standardOutput() const { return output_; }
  StandardInput& standardInput() { return input_; }

  // Takes the state of `image` (the DOS of another machine).
  void restart(const DosServices& image);

 private:
  void writeHandle(Registers& r);
  void directConsoleInput(Registers& r);
  void resizeMemoryBlock(Registers& r);
  void endProcess(Registers& r);

  Machine& machine_;
  std::optional<uint8_t> exitCode_;
  std::optional<ResizeRequest> resize_;
  bool refuseResize_ = false;
  StandardOutput output_;
  StandardInput input_;
};

}  // namespace sim
