// The number and text services of the DOS build against those of the native
// build, on tens of thousands of pseudo-random inputs. Both builds run the
// same source, the run-time and tests/dos/services/service_probe.cpp; only
// the compilers differ: bcc makes 8086 code whose int is 16 bits, whose
// 32-bit arithmetic is calls into its helpers and which passes an argument
// without converting it to its parameter's type, g++ makes host code whose
// int is 32 bits. A result that depends on any of that shows up here as a
// line that PROBE.EXE on the emulated 8086 prints otherwise than the native
// run. The native build's results are the documented ones (tests/runtime).
//
// A line of the probe is one number text for ParseNumber and RoundToLong,
// one byte string for UpperCase, TrimLeft, TrimRight, LeftText, MidText,
// FindBytes, FindText and CompareText, a pair of longs for CompareLong and a
// real for RoundToLong. Each shard is one seed: both runs get the command
// tail "<seed> <lines>", and must end with exit code 0, print exactly that
// many lines, and print the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/runner.h"
#include "platform/sim/hosted.h"
#include "runtime/process.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/dos/dos_fixture.h"
#include "tests/dos/services/service_probe.h"
#include "tests/support/file_bytes.h"

namespace dostest {
namespace {

// Lines per shard, and the shards: a shard takes a few seconds, nearly all
// of them on the emulated 8086, which runs some 10 million instructions a
// second with its check of each one.
constexpr unsigned LinesPerShard = 1000;
// 16 in the plain build; the sanitizer build, five times slower here and
// with nothing more to find in the emulated 8086's code, runs 4 (the build
// sets SERVICE_PROBE_SHARDS).
constexpr uint32_t Shards = SERVICE_PROBE_SHARDS;

// A line takes some 32,000 instructions on average; a shard has room to spare.
constexpr uint64_t InstructionBudget = 200'000'000;

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < output.size()) {
    size_t end = output.find("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(output.substr(from));  // an unfinished last line
      break;
    }
    lines.push_back(output.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// The bytes of a field written as hexadecimal digits, shown as text with
// the bytes outside printable ASCII in angle brackets.
std::string Decoded(const std::string& hex) {
  std::string shown;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    unsigned byte = std::stoul(hex.substr(i, 2), nullptr, 16);
    if (byte >= 0x20 && byte < 0x7F && byte != '<' && byte != '"') {
      shown += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "<%02X>", byte);
      shown += escaped;
    }
  }
  return '"' + shown + '"';
}

// The inputs of a line printed with them, one to a line: the strings as
// text, the other values in hexadecimal under their names.
std::string Input(const std::string& line) {
  static const char* const StringNames[] = {"number text", "S", "B", "pattern"};
  static const char* const ArgumentNames[] = {"LeftText count",  "MidText start", "MidText count",  "FindBytes start",
                                              "FindText start",  "long a",        "long b",         "real",
                                              "aliased results", "ballast slot",  "ballast length", "ballast offset",
                                              "slot looked at",  "big length"};
  std::istringstream fields(line.substr(0, line.find(" |")));
  std::string field, described;
  size_t argument = 0;
  fields >> field;  // the line's number
  for (int i = 0; i < 4 && fields >> field; ++i) {
    described += std::string("\n    ") + StringNames[i] + ": " + Decoded(field.substr(1));
  }
  while (fields >> field && argument < std::size(ArgumentNames)) {
    if (argument == 0) field = field.substr(1);  // after the A
    described += std::string("\n    ") + ArgumentNames[argument++] + ": " + field;
  }
  return described;
}

// The output of the probe run natively with the command tail `tail`.
std::string NativeOutput(const std::string& tail, uint16_t residentParagraphs) {
  sim::Machine native(sim::machines::VgaAnalogColour());
  native.setCommandTail(tail);
  native.standardOutput().redirect();
  hosted::Outcome outcome = hosted::RunProgram(
      native, [] { StartProgram(ServiceProbeMain); }, residentParagraphs);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  return native.standardOutput().bytes();
}

// The first line where the runs differ, with its input: the lines compared
// give a line's number and results only, and a native run that also prints
// the inputs tells what they were.
std::string FirstDifference(const std::vector<std::string>& emulated, const std::vector<std::string>& native,
                            const std::string& tail, uint16_t residentParagraphs) {
  size_t i = 0;
  while (i < emulated.size() && i < native.size() && emulated[i] == native[i]) ++i;
  if (i == emulated.size() && i == native.size()) return "the lines agree, the bytes after them differ";
  std::vector<std::string> withInputs = Lines(NativeOutput(tail + " 1", residentParagraphs));
  std::string input = i < withInputs.size() ? Input(withInputs[i]) : "(not printed)";
  auto shown = [](const std::vector<std::string>& lines, size_t at) {
    return at < lines.size() ? lines[at] : std::string("(no line)");
  };
  return "the first is line " + std::to_string(i) + " of the run with the command tail \"" + tail +
         "\"\n  8086:   " + shown(emulated, i) + "\n  native: " + shown(native, i) + "\n  input:" + input;
}

class ServiceProbe : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ServiceProbe, DosBuildPrintsWhatTheNativeBuildPrints) {
  const std::string tail = " " + std::to_string(GetParam()) + " " + std::to_string(LinesPerShard);
  const std::string path = DOS_OUTPUT_DIR "/PROBE.EXE";
  std::optional<std::vector<uint8_t>> exe = file_bytes::Read(path);
  ASSERT_TRUE(exe.has_value()) << "cannot read " << path;

  // Output to a file, as PROBE > FILE: nothing goes to the screen.
  sim::Machine emulated(sim::machines::VgaAnalogColour());
  emulated.setCommandTail(tail);
  emulated.standardOutput().redirect();
  emulator::Options options = On8086();
  options.instructionBudget = InstructionBudget;
  emulator::Outcome outcome = emulator::Run(emulated, *exe, options);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(outcome.exitCode, std::optional<uint8_t>(0));
  ASSERT_TRUE(emulated.resizeRequest().has_value());

  const uint16_t paragraphs = emulated.resizeRequest()->paragraphs;
  const std::string& e = emulated.standardOutput().bytes();
  const std::string n = NativeOutput(tail, paragraphs);
  std::vector<std::string> emulatedLines = Lines(e);
  std::vector<std::string> nativeLines = Lines(n);
  EXPECT_EQ(nativeLines.size(), LinesPerShard) << "lines of the native run";
  EXPECT_EQ(emulatedLines.size(), LinesPerShard) << "lines of the 8086 run";
  if (e != n) {
    ADD_FAILURE() << "the 8086 run printed other bytes than the native run: "
                  << FirstDifference(emulatedLines, nativeLines, tail, paragraphs);
  }
  RecordProperty("instructions", std::to_string(outcome.instructions));
}

INSTANTIATE_TEST_SUITE_P(Seeds, ServiceProbe, ::testing::Range<uint32_t>(1, Shards + 1));

}  // namespace
}  // namespace dostest
