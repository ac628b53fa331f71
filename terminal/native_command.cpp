#include "terminal/native_command.h"

#include <unistd.h>

#include <cstdio>

#include "platform/sim/hosted.h"
#include "sim/machine.h"
#include "sim/machines.h"

namespace terminal {

std::string CommandTailFromArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) tail += " " + argument;
  if (tail.size() > 126) tail.resize(126);
  return tail;
}

namespace {

void writeAll(const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(STDOUT_FILENO, data, length);
    if (written <= 0) return;
    data += written;
    length -= static_cast<size_t>(written);
  }
}

int readKey() {
  unsigned char byte;
  ssize_t got = ::read(STDIN_FILENO, &byte, 1);
  return got == 1 ? byte : sim::StandardInput::EndOfInput;
}

}  // namespace

int RunNativeCommand(int argc, char** argv, void (*entry)()) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setCommandTail(CommandTailFromArguments(arguments));
  machine.standardOutput().redirect();
  machine.standardOutput().connect(writeAll);
  machine.standardInput().connect(readKey);
  hosted::Outcome outcome = hosted::RunProgram(machine, entry);
  if (!outcome.ended) {
    std::fprintf(stderr, "%s: the program did not end through DOS\n", argv[0]);
    return 255;
  }
  return outcome.exitCode;
}

}  // namespace terminal
