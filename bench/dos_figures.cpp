// Prints the size of each DOS executable, where its bytes go (code and
// initialised data of each linked file, from ld86's map beside it), and what
// the emulated 8086 does for a few typical commands: instructions executed
// (each repetition of a string instruction counted once), port reads and
// service calls. Figures only: nothing here fails on a figure, so each aim is
// printed beside its figure for a person to compare.
//
// usage: dos_figures DIRECTORY_WITH_THE_EXES
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_bytes.h"
#include "emulator/runner.h"
#include "sim/machines.h"

namespace {

sim::MachineConfig CgaStuckAt0() {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  config.video.retraceSignal = sim::StatusSignal::StuckLow;
  return config;
}

sim::MachineConfig CgaStuckAt1() {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  config.video.retraceSignal = sim::StatusSignal::StuckHigh;
  return config;
}

enum class Figure { Instructions, StatusReads };

struct Command {
  const char* label;
  const char* exe;
  const char* tail;
  sim::MachineConfig (*machine)();
  bool oneKey;
  Figure aimed;  // the figure the aim is for
  long aim;      // 0 = none
};

const Command Commands[] = {
    {"TINCT RED on a VGA", "TINCT.EXE", " RED", sim::machines::VgaAnalogColour, false, Figure::Instructions, 5000},
    {"TINCT RED on a CGA", "TINCT.EXE", " RED", sim::machines::ColourGraphicsAdapter, false, Figure::Instructions, 0},
    {"TINCT RED on a Hercules card", "TINCT.EXE", " RED", sim::machines::HerculesCard, false, Figure::Instructions,
     0},
    {"TINCT RED 5 on a VGA", "TINCT.EXE", " RED 5", sim::machines::VgaAnalogColour, false, Figure::Instructions, 0},
    // A CGA whose status bit never changes: the aim is for the reads of 3DAh.
    {"TINCT G on a CGA stuck at 0", "TINCT.EXE", " G", CgaStuckAt0, false, Figure::StatusReads, 2 * 65536},
    {"TINCT G on a CGA stuck at 1", "TINCT.EXE", " G", CgaStuckAt1, false, Figure::StatusReads, 2 * 65536},
    {"VESTRA /1 /2 /3 /4", "VESTRA.EXE", " /1 /2 /3 /4", sim::machines::VgaAnalogColour, false,
     Figure::Instructions, 0},
    {"VESTRA /? with one key", "VESTRA.EXE", " /?", sim::machines::VgaAnalogColour, true, Figure::Instructions, 0},
};

const char* Verdict(long figure, long aim) { return figure <= aim ? "meets its aim" : "OVER ITS AIM"; }

// The bytes of code (segment 0) and of data (segment 3, uninitialised data
// included) of each linked file, from the symbols of ld86's map (-M): a
// file's part runs from its first symbol to the next file's. ld86 writes one
// line a symbol: file, symbol, segment, address (hex), flags.
std::vector<std::pair<std::string, long>> BytesByFile(const std::string& mapPath, int segment) {
  std::vector<std::pair<long, std::string>> symbols;
  std::ifstream map(mapPath);
  std::string line;
  while (std::getline(map, line)) {
    std::istringstream words(line);
    std::string file, symbol, address;
    int symbolSegment = -1;
    if (!(words >> file >> symbol >> symbolSegment >> address) || symbolSegment != segment) continue;
    symbols.push_back({std::stol(address, nullptr, 16), file});
  }
  std::sort(symbols.begin(), symbols.end());
  std::map<std::string, long> bytes;
  for (size_t i = 0; i + 1 < symbols.size(); ++i) bytes[symbols[i].second] += symbols[i + 1].first - symbols[i].first;
  std::vector<std::pair<std::string, long>> sorted(bytes.begin(), bytes.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return sorted;
}

void PrintBytesByFile(const std::string& dir, const char* stem) {
  std::string map = dir + "/" + stem + ".map";
  std::printf("\n%s, code by linked file (%s)\n", stem, map.c_str());
  for (const auto& [file, bytes] : BytesByFile(map, 0)) std::printf("  %-30s %6ld\n", file.c_str(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dos_figures DIRECTORY\n");
    return 2;
  }
  std::string dir = argv[1];

  std::printf("%-32s %12s %10s\n", "executable", "bytes", "aim");
  for (auto [name, aim] : {std::pair<const char*, long>{"TINCT.EXE", 7168}, {"VESTRA.EXE", 4608}}) {
    auto file = file_bytes::Read(dir + "/" + name);
    long bytes = file ? static_cast<long>(file->size()) : -1L;
    std::printf("%-32s %12ld %10ld  %s\n", name, bytes, aim, Verdict(bytes, aim));
  }
  PrintBytesByFile(dir, "TINCT");
  PrintBytesByFile(dir, "VESTRA");

  std::printf("\non the 8086 model\n%-32s %12s %12s %12s %10s\n", "command", "instructions", "port reads",
              "DOS/BIOS", "aim");
  for (const Command& c : Commands) {
    auto file = file_bytes::Read(dir + "/" + c.exe);
    if (!file) {
      std::printf("%-32s cannot read %s\n", c.label, c.exe);
      continue;
    }
    sim::Machine machine(c.machine());
    machine.setCommandTail(c.tail);
    machine.standardOutput().redirect();
    if (c.oneKey) machine.standardInput().typeKey('x');
    emulator::Options options;
    options.processor = emulator::Processor::I8086;
    emulator::Outcome outcome = emulator::Run(machine, *file, options);
    size_t ports = machine.record().count(sim::Event::Kind::PortRead);
    size_t calls = machine.record().count(sim::Event::Kind::Interrupt);
    std::printf("%-32s %12llu %12zu %12zu", c.label, static_cast<unsigned long long>(outcome.instructions), ports,
                calls);
    if (c.aim != 0) {
      long figure = c.aimed == Figure::Instructions ? static_cast<long>(outcome.instructions) : static_cast<long>(ports);
      std::printf(" %10ld  %s %s", c.aim, c.aimed == Figure::Instructions ? "instructions" : "port reads",
                  Verdict(figure, c.aim));
    } else {
      std::printf(" %10s", "-");
    }
    std::printf("%s\n", outcome.stop == emulator::Stop::Ended ? "" : "  (did not end)");
  }
  return 0;
}
