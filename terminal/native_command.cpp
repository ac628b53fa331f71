#include "terminal/native_command.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "base/result.h"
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

// The program's standard output, passed on as it comes. What a file, pipe or
// terminal does not take is lost, as DOS loses what a full disk does not
// take; the first refusal is kept, for the command to tell once the program
// has ended, as a Unix tool tells a write error.
class StandardOutputWriter {
 public:
  void write(const char* data, size_t length) {
    base::Result<void> result = unix_command::WriteAll(STDOUT_FILENO, std::string_view(data, length));
    if (result || !written_.ok()) return;
    written_ = base::Failure{"write to standard output: " + result.error()};
  }
  const base::Result<void>& written() const { return written_; }

 private:
  base::Result<void> written_;
};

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
  StandardOutputWriter output;
  FrontEnd frontEnd(machine, terminal.get(), outputIsTerminal, time,
                    [&output](const char* data, size_t length) { output.write(data, length); });
  hosted::Outcome outcome;
  std::string failure;
  try {
    outcome = hosted::RunProgram(machine, entry);
    if (!outcome.ended) failure = "the program did not end through DOS";
  } catch (const std::exception& thrown) {
    failure = thrown.what();
  }
  RestoreTerminal(outcome.ended ? CursorOnLeaving::WhereTheProgramLeftIt : CursorOnLeaving::BelowThePicture);
  if (!output.written()) std::fprintf(stderr, "%s: cannot %s\n", argv[0], output.written().error().c_str());
  if (!failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], failure.c_str());
    return 255;
  }
  return output.written() ? outcome.exitCode : 1;
}

}  // namespace terminal
