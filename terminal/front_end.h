// Shows a simulated PC on a real terminal: the displayed page of its text screen, its
// cursor and its bell on the terminal, its keys from standard input, its
// tick count from the real clock, and its standard output passed on.
//
// The terminal's picture belongs to the command only once the program
// changes the simulated screen (clears it, paints it, moves the cursor):
// until then the program's output flows onto the terminal as any command's
// does, below the shell prompt. From then on the terminal shows the
// simulated screen, and, when standard output is that terminal, the program's
// output is drawn by the simulated console like any other change of the screen.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "sim/machine.h"
#include "terminal/display.h"
#include "terminal/screen_mirror.h"
#include "terminal/tick_clock.h"

namespace terminal {

class FrontEnd : public sim::Observer {
 public:
  using OutputSink = std::function<void(const char*, size_t)>;
  // Records of the machine beyond this many events are dropped: nothing reads
  // them here, and a long wait for a key would keep adding to them.
  static constexpr size_t RecordLimit = 4096;

  // `screen` may be null (no terminal: the screen is not shown, the bell is
  // silent). On a terminal that cannot draw the screen (no cursor
  // addressing) only the bell is sent. `outputIsScreen`: standard output is
  // that same terminal.
  // `output` takes the bytes that go to standard output itself.
  FrontEnd(sim::Machine& machine, Display* screen, bool outputIsScreen, TimeSource& time, OutputSink output);
  ~FrontEnd() override;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  bool ownsScreen() const { return ownsScreen_; }

  void beforeBell(sim::Machine&) override;
  void beforeTickRead(sim::Machine&) override;
  void beforeKeyPoll(sim::Machine&) override;
  void afterScreenCleared(sim::Machine&) override;
  void atEnd(sim::Machine&) override;

 private:
  bool pageIsBlank() const;
  bool screenUntouched() const;
  void show();
  void takeOverScreen();
  void trimRecord();

  sim::Machine& machine_;
  Display* screen_;
  bool drawsScreen_;
  bool outputIsScreen_;
  TickClock clock_;
  OutputSink output_;
  std::optional<ScreenMirror> mirror_;  // while the screen is drawn
  bool ownsScreen_ = false;
};

}  // namespace terminal
