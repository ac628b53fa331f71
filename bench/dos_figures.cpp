// Prints the size of each DOS executable and what the emulated CPU does for a
// few typical commands: instructions executed (each iteration of a string
// instruction counted once), port reads and service calls. Figures only:
// nothing here fails on a figure, so each aim is printed beside its figure
// for a person to compare.
//
// usage: dos_figures DIRECTORY_WITH_THE_EXES
#include <cstdio>
#include <string>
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
    {"TINCT RED on a VGA", "TINCT.EXE", " RED", sim::machines::VgaAnalogColour, false, Figure::Instructions, 4500},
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dos_figures DIRECTORY\n");
    return 2;
  }
  std::string dir = argv[1];

  std::printf("%-32s %12s %10s\n", "executable", "bytes", "aim");
  for (auto [name, aim] : {std::pair<const char*, long>{"TINCT.EXE", 4096}, {"VESTRA.EXE", 3584}}) {
    auto file = file_bytes::Read(dir + "/" + name);
    long bytes = file ? static_cast<long>(file->size()) : -1L;
    std::printf("%-32s %12ld %10ld  %s\n", name, bytes, aim, Verdict(bytes, aim));
  }

  std::printf("\n%-32s %12s %12s %12s %10s\n", "command", "instructions", "port reads", "DOS/BIOS", "aim");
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
    emulator::Outcome outcome = emulator::Run(machine, *file);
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
