// dosrun's command line, the GNU way: options before PROGRAM, each value as
// --name=VALUE or --name VALUE (or an unambiguous beginning of the name),
// "--" to end them; PROGRAM and everything after it are the DOS program's.
// --help and --version are answered, as by every native command, only as the
// one argument (unix/unix_options.h); among other options they are unknown.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "emulator/runner.h"
#include "sim/configuration.h"

namespace dosrun {

struct Key {
  bool extended;  // arrives as 00h and then `code`, its scan code
  uint8_t code;
};

// What the command line asks for.
struct Request {
  std::string machineName = "vga";
  sim::MachineConfig machine;  // the machine of that name
  std::optional<uint16_t> memoryTop;
  emulator::Processor processor = emulator::Processor::I80386;
  std::optional<std::string> tail;
  std::vector<Key> keys;  // in the order typed
  std::optional<std::string> inputFile;
  bool fromStdin = false;
  std::optional<std::string> reportFile;
  std::optional<std::string> screenshotFile;
  uint64_t budget = emulator::Options{}.instructionBudget;
  std::chrono::seconds timeLimit{120};
  std::string program;
  std::vector<std::string> arguments;
};

// One option of the table: its name without the dashes; the name of its
// value in --help, or none when it takes no value; its line of --help; and
// what it does to the request. A value that `apply` refuses without a reason
// of its own is reported as "--NAME needs NEEDS".
struct OptionEntry {
  const char* name;
  const char* value;
  const char* needs;
  const char* help;
  base::Result<void> (*apply)(Request& request, const std::string& value);
};

extern const std::vector<OptionEntry> OptionTable;

// The request, or the line that says what is wrong with the command line.
base::Result<Request> ParseOptions(int argc, char* const* argv);

// The usage, the machines and what belongs to the program, for after a
// usage error; and all of --help. Each line is at most 79 columns.
std::string UsageText();
std::string HelpText();

}  // namespace dosrun
