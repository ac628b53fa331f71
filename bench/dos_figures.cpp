// Prints the size of each DOS executable and the instructions the emulated
// CPU executes for a few typical commands. Figures only: nothing here fails
// on a figure, so the aims are printed beside them for a person to compare.
//
// usage: dos_figures DIRECTORY_WITH_THE_EXES
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/runner.h"
#include "sim/machines.h"

namespace {

struct Command {
  const char* label;
  const char* exe;
  const char* tail;
  sim::MachineConfig (*machine)();
  bool oneKey;
  long aim;  // instructions, 0 = none
};

const Command Commands[] = {
    {"TINCT RED on a VGA", "TINCT.EXE", " RED", sim::machines::VgaAnalogColour, false, 12000},
    {"TINCT RED on a CGA", "TINCT.EXE", " RED", sim::machines::ColourGraphicsAdapter, false, 0},
    {"TINCT RED on a Hercules card", "TINCT.EXE", " RED", sim::machines::HerculesCard, false, 0},
    {"TINCT RED 5 on a VGA", "TINCT.EXE", " RED 5", sim::machines::VgaAnalogColour, false, 0},
    {"VESTRA /1 /2 /3 /4", "VESTRA.EXE", " /1 /2 /3 /4", sim::machines::VgaAnalogColour, false, 0},
    {"VESTRA /? with one key", "VESTRA.EXE", " /?", sim::machines::VgaAnalogColour, true, 0},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dos_figures DIRECTORY\n");
    return 2;
  }
  std::string dir = argv[1];

  std::printf("%-32s %10s %10s\n", "executable", "bytes", "aim");
  for (auto [name, aim] : {std::pair<const char*, long>{"TINCT.EXE", 2560}, {"VESTRA.EXE", 3072}}) {
    auto file = emulator::ReadFile(dir + "/" + name);
    std::printf("%-32s %10ld %10ld\n", name, file ? static_cast<long>(file->size()) : -1L, aim);
  }

  std::printf("\n%-32s %12s %12s %12s %10s\n", "command", "instructions", "port reads", "DOS/BIOS", "aim");
  for (const Command& c : Commands) {
    auto file = emulator::ReadFile(dir + "/" + c.exe);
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
    std::string aim = c.aim ? std::to_string(c.aim) : "-";
    std::printf("%-32s %12llu %12zu %12zu %10s%s\n", c.label, static_cast<unsigned long long>(outcome.instructions),
                ports, calls, aim.c_str(), outcome.stop == emulator::Stop::Ended ? "" : "  (did not end)");
  }
  return 0;
}
