// dosrun: runs a DOS executable on the emulated CPU attached to a simulated PC.
//
//   dosrun [--machine NAME] [--cpu TYPE] [--tail TEXT] [--keys TEXT] [--extended-key HEX]
//          [--input FILE] [--stdin] [--report FILE] [--screenshot FILE.png] [--budget N]
//          [--time-limit SECONDS] [--memory-top HEX] PROGRAM [ARGUMENT...]
//   dosrun --help | --version
//
// Standard output of the program goes to this process's standard output byte
// for byte. The command tail is --tail exactly, or else made from the
// arguments as DOS makes it. Keys are typed on the simulated keyboard in
// order; --input or --stdin redirect the program's standard input instead.
// --screenshot draws the screen as the run left it, however it stopped (100
// when the picture cannot be made).
// The emulation runs in a child process (emulator/isolation.h), so that a
// fault of the CPU library is reported as a fault of the program; the report
// and the screenshot are made there. The exit statuses are in the help text.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dosrun/file_reading.h"
#include "emulator/isolation.h"
#include "sim/machine_names.h"
#include "dosrun/report.h"
#include "emulator/runner.h"
#include "pictures/screenshot.h"
#include "sim/dos_services.h"
#include "sim/machine.h"
#include "unix/unix_options.h"

namespace {

constexpr int UsageError = 100;
constexpr uint64_t LargestBudget = 1'000'000'000'000;
constexpr uint64_t LongestTimeLimit = 86'400;  // seconds
constexpr uint64_t DefaultTimeLimit = 120;
// What the report keeps of a long run: the machine's record and standard output.
constexpr size_t RecordBytes = 64u << 20;
constexpr size_t KeptOutputBytes = 4u << 20;

void writeUsage(std::ostream& out) {
  out << "usage: dosrun [--machine NAME] [--cpu TYPE] [--tail TEXT] [--keys TEXT]\n"
      << "              [--extended-key HEX] [--input FILE] [--stdin] [--report FILE]\n"
      << "              [--screenshot FILE.png] [--budget N] [--time-limit SECONDS]\n"
      << "              [--memory-top HEX] PROGRAM [ARGUMENT...]\n"
      << "       dosrun --help | --version\n"
      << "machines:";
  for (const auto& m : sim::NamedMachines()) out << " " << m.name;
  out << "\n";
}

int usage(const std::string& message) {
  std::cerr << "dosrun: " << message << "\n";
  writeUsage(std::cerr);
  return UsageError;
}

const char* const Options =
    "Runs a DOS executable (MZ or COM) on an emulated CPU attached to a simulated PC.\n"
    "  --machine NAME        the PC to simulate, one of the machines above (default vga)\n"
    "  --cpu TYPE            the processor: 8086, 186, 286 or 386 (default 386)\n"
    "  --tail TEXT           the command tail exactly; else one made from the ARGUMENTs\n"
    "  --keys TEXT           type these keys on the simulated keyboard, in order\n"
    "  --extended-key HEX    type the extended key of this scan code, in order with --keys\n"
    "  --input FILE          the program's standard input from FILE (at most 16 MiB)\n"
    "  --stdin               the program's standard input from this standard input\n"
    "  --report FILE         write the end state of the machine to FILE as JSON\n"
    "  --screenshot FILE.png draw the screen as the run left it to FILE.png\n"
    "  --budget N            stop after N instructions, 1 to 10^12 (default 50000000)\n"
    "  --time-limit SECONDS  stop after this many seconds, 1 to 86400 (default 120)\n"
    "  --memory-top HEX      the segment just past the program's memory block (A000)\n"
    "Exit status: the program's exit code when it ended through DOS (0 after\n"
    "INT 20h or INT 21h function 00h); otherwise:\n"
    "  100  usage error, or a file that cannot be read or written\n"
    "  101  DOS would not load the program\n"
    "  102  an interrupt the simulated PC has no service for\n"
    "  103  a CPU fault: an exception, an invalid instruction, or the CPU emulator failing on it\n"
    "  104  the instruction budget ran out\n"
    "  105  the CPU stopped (HLT), or the program waits for a key that nobody types\n"
    "  106  the time limit ran out\n"
    "  107  dosrun itself failed\n"
    "More: man dosrun\n";

// --help and --version, only as the one argument; 1 when they cannot be written.
std::optional<int> answerUnixOption(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  std::string a = argv[1];
  if (a == "--help") {
    writeUsage(std::cout);
    std::cout << Options;
  } else if (a == "--version") std::cout << unix_command::VersionText("dosrun");
  else return std::nullopt;
  std::cout.flush();
  if (std::cout) return 0;
  std::cerr << "dosrun: cannot write to standard output\n";
  return 1;
}

// A whole number of decimal digits from `least` to `most`, or nothing.
std::optional<uint64_t> wholeNumber(const std::string& text, uint64_t least, uint64_t most) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits (an optional trailing h) of at most `most`, or nothing.
std::optional<uint32_t> hexNumber(std::string text, uint32_t most) {
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (hexDigit(c) < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(hexDigit(c));
  }
  if (value > most) return std::nullopt;
  return static_cast<uint32_t>(value);
}

int cannot(const char* what, const std::string& path, const std::string& why) {
  std::cerr << "dosrun: cannot " << what << " " << path << ": " << why << "\n";
  return UsageError;
}

// Empty, or the reason `text` could not be written to `path`.
std::string writeFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return std::strerror(errno);
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  std::string error = written ? std::string() : std::strerror(errno);
  if (std::fclose(file) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

int exitStatus(const emulator::Outcome& outcome) {
  switch (outcome.stop) {
    case emulator::Stop::Ended: return *outcome.exitCode;
    case emulator::Stop::LoadRefused: return 101;
    case emulator::Stop::UnexpectedInterrupt: return 102;
    case emulator::Stop::CpuFault: return 103;
    case emulator::Stop::BudgetExhausted: return 104;
    case emulator::Stop::StoppedWithoutEnd: return 105;
    case emulator::Stop::TimeLimit: return 106;
    case emulator::Stop::InternalError: return 107;
  }
  return 107;
}

struct Key {
  bool extended;
  uint8_t code;
};

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = answerUnixOption(argc, argv)) return *answered;
  std::string machineName = "vga";
  std::optional<std::string> tail, inputFile, reportFile, screenshotFile;
  bool fromStdin = false;
  std::vector<Key> keys;
  emulator::Options options;
  options.timeLimit = std::chrono::seconds(DefaultTimeLimit);
  std::optional<uint16_t> memoryTop;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--machine") {
      auto v = value();
      if (!v) return usage("--machine needs a name");
      machineName = *v;
    } else if (a == "--cpu") {
      auto v = value();
      auto processor = v ? emulator::ProcessorNamed(*v) : std::nullopt;
      if (!processor) return usage("--cpu needs one of 8086, 186, 286, 386");
      options.processor = *processor;
    } else if (a == "--tail") {
      tail = value();
      if (!tail) return usage("--tail needs a text");
    } else if (a == "--keys") {
      auto v = value();
      if (!v) return usage("--keys needs a text");
      for (unsigned char c : *v) keys.push_back({false, c});
    } else if (a == "--extended-key") {
      auto v = value();
      auto code = v ? hexNumber(*v, 0xFF) : std::nullopt;
      if (!code) return usage("--extended-key needs a scan code of two hex digits");
      keys.push_back({true, static_cast<uint8_t>(*code)});
    } else if (a == "--input") {
      inputFile = value();
      if (!inputFile) return usage("--input needs a file");
    } else if (a == "--stdin") {
      fromStdin = true;
    } else if (a == "--report") {
      reportFile = value();
      if (!reportFile) return usage("--report needs a file");
    } else if (a == "--screenshot") {
      screenshotFile = value();
      if (!screenshotFile) return usage("--screenshot needs a file");
    } else if (a == "--budget") {
      auto v = value();
      auto budget = v ? wholeNumber(*v, 1, LargestBudget) : std::nullopt;
      if (!budget) return usage("--budget needs a whole number of instructions from 1 to 10^12");
      options.instructionBudget = *budget;
    } else if (a == "--time-limit") {
      auto v = value();
      auto seconds = v ? wholeNumber(*v, 1, LongestTimeLimit) : std::nullopt;
      if (!seconds) return usage("--time-limit needs a whole number of seconds from 1 to 86400");
      options.timeLimit = std::chrono::seconds(*seconds);
    } else if (a == "--memory-top") {
      auto v = value();
      auto segment = v ? hexNumber(*v, 0xFFFF) : std::nullopt;
      if (!segment) return usage("--memory-top needs a segment of at most four hex digits");
      memoryTop = static_cast<uint16_t>(*segment);
    } else if (a == "--") {
      ++i;
      break;
    } else if (a.rfind("--", 0) == 0) {
      return usage("unknown option " + a);
    } else {
      break;
    }
  }
  if (i >= argc) return usage("no program given");
  std::string program = argv[i++];
  std::vector<std::string> arguments(argv + i, argv + argc);

  std::optional<sim::MachineConfig> config = sim::MachineNamed(machineName);
  if (!config) return usage("no machine named " + machineName);
  if (memoryTop) config->memoryTopSegment = *memoryTop;
  dosrun::FileContents file = dosrun::ReadWholeFile(program, dosrun::MaxProgramBytes);
  if (!file.error.empty()) return cannot("read", program, file.error);
  // Made now, so that a report that cannot be written stops dosrun before the run.
  if (reportFile) {
    std::string error = writeFile(*reportFile, "");
    if (!error.empty()) return cannot("write", *reportFile, error);
  }

  sim::Machine machine(*config);
  machine.record().limitTo(RecordBytes);
  machine.standardOutput().keepAtMost(KeptOutputBytes);
  machine.setCommandTail(tail ? *tail : sim::CommandTailFromArguments(arguments));
  machine.standardOutput().connect([](const char* data, size_t length) {
    std::fwrite(data, 1, length, stdout);
    std::fflush(stdout);
  });
  for (const Key& key : keys) {
    if (key.extended) machine.standardInput().typeExtendedKey(key.code);
    else machine.standardInput().typeKey(key.code);
  }
  if (inputFile) {
    auto input = dosrun::ReadWholeFile(*inputFile, dosrun::MaxInputBytes, dosrun::FileKind::AnyReadable);
    if (!input.error.empty()) return cannot("read", *inputFile, input.error);
    machine.standardInput().redirect(std::string(input.bytes.begin(), input.bytes.end()));
  } else if (fromStdin) {
    auto input = dosrun::ReadStream(0, dosrun::MaxInputBytes);
    if (!input.error.empty()) return cannot("read", "standard input", input.error);
    machine.standardInput().redirect(std::string(input.bytes.begin(), input.bytes.end()));
  }

  // In the process that ran the program: the report and the screenshot, and
  // the lines that say what could not be made of them.
  auto afterRun = [&](sim::Machine& m, const emulator::Outcome& o) {
    std::string problems;
    if (reportFile) {
      std::string error = writeFile(*reportFile, dosrun::ReportJson(m, o, machineName));
      if (!error.empty()) problems += "dosrun: cannot write " + *reportFile + ": " + error + "\n";
    }
    std::string screenshotError;
    if (screenshotFile && !pictures::WriteScreenshot(m, *screenshotFile, screenshotError)) {
      problems += "dosrun: no screenshot: " + screenshotError + "\n";
    }
    return problems;
  };
  emulator::IsolatedRun run = emulator::RunIsolated(machine, file.bytes, options, afterRun);
  if (!run.taken.empty()) {
    std::cerr << run.taken;
    return UsageError;
  }
  const emulator::Outcome& outcome = run.outcome;
  if (outcome.stop != emulator::Stop::Ended) {
    std::cerr << "dosrun: " << emulator::StopName(outcome.stop) << ": " << outcome.detail << "\n";
  }
  return exitStatus(outcome);
}
