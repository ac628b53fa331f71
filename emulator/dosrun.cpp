// dosrun: runs a DOS executable on the emulated CPU attached to a simulated PC.
//
//   dosrun [--machine NAME] [--tail TEXT] [--keys TEXT] [--extended-key HEX]
//          [--input FILE] [--stdin] [--report FILE] [--screenshot FILE.png] [--budget N]
//          [--memory-top HEX] PROGRAM [ARGUMENT...]
//   dosrun --help | --version
//
// Standard output of the program goes to this process's standard output byte
// for byte. The command tail is --tail exactly, or else made from the
// arguments as DOS makes it. Keys are typed on the simulated keyboard in
// order; --input or --stdin redirect the program's standard input instead.
// --screenshot draws the screen as the run left it, however it stopped (100
// when the picture cannot be made).
// Exit status: the program's exit code when it ended through function 4Ch;
// otherwise 100 (usage), 101 (load refused), 102 (unexpected interrupt),
// 103 (CPU fault), 104 (budget exhausted), 105 (stopped without ending).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/machine_names.h"
#include "emulator/report.h"
#include "emulator/runner.h"
#include "emulator/screenshot.h"
#include "sim/dos_services.h"
#include "sim/machine.h"

namespace {

void writeUsage(std::ostream& out) {
  out << "usage: dosrun [--machine NAME] [--tail TEXT] [--keys TEXT] [--extended-key HEX] [--input FILE]\n"
      << "              [--stdin] [--report FILE] [--screenshot FILE.png] [--budget N] [--memory-top HEX]\n"
      << "              PROGRAM [ARGUMENT...]\n"
      << "       dosrun --help | --version\n"
      << "machines:";
  for (const auto& m : emulator::NamedMachines()) out << " " << m.name;
  out << "\n";
}

int usage(const std::string& message) {
  std::cerr << "dosrun: " << message << "\n";
  writeUsage(std::cerr);
  return 100;
}

const char* const Options =
    "Runs a DOS executable (MZ or COM) on an emulated CPU attached to a simulated PC.\n"
    "  --machine NAME      the PC to simulate, one of the machines above (default vga)\n"
    "  --tail TEXT         the command tail exactly; else one made from the ARGUMENTs\n"
    "  --keys TEXT         type these keys on the simulated keyboard, in order\n"
    "  --extended-key HEX  type the extended key of this scan code, in order with --keys\n"
    "  --input FILE        the program's standard input from FILE\n"
    "  --stdin             the program's standard input from this standard input\n"
    "  --report FILE       write the end state of the machine to FILE as JSON\n"
    "  --budget N          stop after N instructions (default 50000000)\n"
    "  --memory-top HEX    the segment just past the program's memory block (A000)\n"
    "Exit status: the program's exit code when it ended through DOS; otherwise\n"
    "100 usage, 101 load refused, 102 unexpected interrupt, 103 CPU fault,\n"
    "104 budget exhausted, 105 stopped without ending. More: man dosrun\n";

// --help and --version, only as the one argument; 1 when they cannot be written.
std::optional<int> answerUnixOption(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  std::string a = argv[1];
  if (a == "--help") {
    writeUsage(std::cout);
    std::cout << Options;
  } else if (a == "--version") std::cout << "dosrun " << DOSRUN_VERSION << "\n";
  else return std::nullopt;
  std::cout.flush();
  if (std::cout) return 0;
  std::cerr << "dosrun: cannot write to standard output\n";
  return 1;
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
    } else if (a == "--tail") {
      tail = value();
      if (!tail) return usage("--tail needs a text");
    } else if (a == "--keys") {
      auto v = value();
      if (!v) return usage("--keys needs a text");
      for (unsigned char c : *v) keys.push_back({false, c});
    } else if (a == "--extended-key") {
      auto v = value();
      if (!v) return usage("--extended-key needs a scan code");
      keys.push_back({true, static_cast<uint8_t>(std::strtoul(v->c_str(), nullptr, 16))});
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
      if (!v) return usage("--budget needs a number");
      options.instructionBudget = std::strtoull(v->c_str(), nullptr, 10);
    } else if (a == "--memory-top") {
      auto v = value();
      if (!v) return usage("--memory-top needs a segment");
      memoryTop = static_cast<uint16_t>(std::strtoul(v->c_str(), nullptr, 16));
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

  std::optional<sim::MachineConfig> config = emulator::MachineNamed(machineName);
  if (!config) return usage("no machine named " + machineName);
  if (memoryTop) config->memoryTopSegment = *memoryTop;
  std::optional<std::vector<uint8_t>> file = emulator::ReadFile(program);
  if (!file) {
    std::cerr << "dosrun: cannot read " << program << "\n";
    return 100;
  }

  sim::Machine machine(*config);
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
    auto bytes = emulator::ReadFile(*inputFile);
    if (!bytes) {
      std::cerr << "dosrun: cannot read " << *inputFile << "\n";
      return 100;
    }
    machine.standardInput().redirect(std::string(bytes->begin(), bytes->end()));
  } else if (fromStdin) {
    machine.standardInput().redirect(std::string(std::istreambuf_iterator<char>(std::cin), {}));
  }

  emulator::Outcome outcome = emulator::Run(machine, *file, options);
  if (reportFile) {
    std::ofstream report(*reportFile);
    report << emulator::ReportJson(machine, outcome, machineName);
  }
  std::string screenshotError;
  if (screenshotFile && !emulator::WriteScreenshot(machine, *screenshotFile, screenshotError)) {
    std::cerr << "dosrun: no screenshot: " << screenshotError << "\n";
    return 100;
  }
  if (outcome.stop != emulator::Stop::Ended) {
    std::cerr << "dosrun: " << emulator::StopName(outcome.stop) << ": " << outcome.detail << "\n";
  }
  switch (outcome.stop) {
    case emulator::Stop::Ended: return *outcome.exitCode;
    case emulator::Stop::LoadRefused: return 101;
    case emulator::Stop::UnexpectedInterrupt: return 102;
    case emulator::Stop::CpuFault: return 103;
    case emulator::Stop::BudgetExhausted: return 104;
    case emulator::Stop::StoppedWithoutEnd: return 105;
  }
  return 105;
}
