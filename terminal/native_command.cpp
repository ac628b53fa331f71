#include "terminal/native_command.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

#include "platform/sim/hosted.h"
#include "sim/dos_services.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "terminal/character_set.h"
#include "terminal/front_end.h"
#include "terminal/keyboard.h"
#include "terminal/screen_terminal.h"
#include "terminal/terminal_modes.h"
#include "terminal/tick_clock.h"
#include "unix/write_all.h"

namespace terminal {

namespace {

// What a file, pipe or terminal does not take is lost, as DOS loses what a
// full disk does not take.
void writeStandardOutput(const char* data, size_t length) {
  static_cast<void>(unix_command::WriteAll(STDOUT_FILENO, std::string_view(data, length)));
}

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Raw keys whenever standard input is a terminal, but for a controlling
// terminal that this process does not have in the foreground: a background
// job would be stopped for touching its modes. Another session's terminal
// (under `setsid`, say) raises no signal here: its Ctrl-C is read as a key
// and ends the command all the same, so `byHand` receives the keys whose
// signals the command raises itself.
bool takeKeysRaw(SignalKeys& byHand) {
  if (!isatty(STDIN_FILENO)) return false;
  bool controlling = tcgetsid(STDIN_FILENO) == getsid(0);
  if (controlling && tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
  SignalKeys keys = KeysThatSignal(STDIN_FILENO);
  if (!EnterRawKeys(STDIN_FILENO, controlling)) return false;
  if (!controlling) byHand = keys;
  return true;
}

// The real clock, whose sleeps are pauses of the keyboard: where the terminal
// raises no signal itself, its Ctrl-C is read while the program waits for a
// tick, and ends the command at once.
class ClockWatchingKeys : public SystemTime {
 public:
  explicit ClockWatchingKeys(Keyboard& keys) : keys_(keys) {}
  void sleepFor(uint64_t microseconds) override {
    if (!keys_.pause(microseconds)) SystemTime::sleepFor(microseconds);
  }

 private:
  Keyboard& keys_;
};

}  // namespace

int RunNativeCommand(int argc, char** argv, void (*entry)()) {
  // A closed pipe is a refused write, not the end of the command.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.record().setEnabled(false);
  machine.setCommandTail(sim::CommandTailFromArguments(arguments));
  if (!isOpen(STDOUT_FILENO)) machine.standardOutput().closeHandle();

  int terminalFd = UserTerminal::Open();
  // The character set matters only to a terminal drawn on or typed at; the
  // locale's lookup costs a command without one more than its whole run.
  CharacterSet characters =
      terminalFd >= 0 || isatty(STDIN_FILENO) ? CharacterSetOfLocale() : CharacterSet::Utf8;
  std::unique_ptr<UserTerminal> terminal;
  if (terminalFd >= 0) terminal = std::make_unique<UserTerminal>(terminalFd, characters);
  // Standard output the terminal itself: once the screen is drawn, the
  // program's output is drawn on it by the simulated console, not written
  // beside the picture.
  bool outputIsTerminal = terminal && terminal->isSameTerminal(STDOUT_FILENO);

  RestoreOnSignals();
  SignalKeys signalledByHand;
  bool keysFromTerminal = takeKeysRaw(signalledByHand);
  Keyboard keyboard(STDIN_FILENO, keysFromTerminal, characters);
  keyboard.raiseSignalsFor(signalledByHand.interrupt, signalledByHand.quit);
  machine.standardInput().connect([&keyboard] { return keyboard.next(); });

  ClockWatchingKeys time(keyboard);
  FrontEnd frontEnd(machine, terminal.get(), outputIsTerminal, time, writeStandardOutput);
  hosted::Outcome outcome;
  try {
    outcome = hosted::RunProgram(machine, entry);
  } catch (const std::exception& failure) {
    RestoreTerminal(CursorOnLeaving::BelowThePicture);
    std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
    return 255;
  }
  RestoreTerminal(outcome.ended ? CursorOnLeaving::WhereTheProgramLeftIt : CursorOnLeaving::BelowThePicture);
  if (!outcome.ended) {
    std::fprintf(stderr, "%s: the program did not end through DOS\n", argv[0]);
    return 255;
  }
  return outcome.exitCode;
}

}  // namespace terminal
