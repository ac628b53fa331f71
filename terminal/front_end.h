// Shows a simulated PC on a real terminal: the displayed page of its text screen, its
// cursor and its bell on the terminal, its keys from standard input, its
// tick count from the real clock, and its standard output passed on.
//
// The terminal's picture belongs to the command only once the program
// changes the simulated screen (clears it, paints it, moves the cursor):
// until then the program's output flows onto the terminal as any command's
// does, below the shell prompt. From then on the terminal shows the
// simulated screen, and, when standard output is that terminal, the program's
// output is drawn by the simulated console like any other change of the
// screen; should a signal end the command, the cursor goes below the picture
// (SetCursorOnLeaving is kept up to date with it).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "sim/machine.h"
#include "terminal/screen_mirror.h"
#include "terminal/screen_terminal.h"
#include "terminal/tick_clock.h"

namespace terminal {

class FrontEnd : public sim::Observer {
 public:
  using OutputSink = std::function<void(const char*, size_t)>;

  // `screen` may be null (no terminal: the screen is not shown, the bell is
  // silent). On a terminal that cannot draw the screen (no cursor
  // addressing) only the bell is sent. `outputIsScreen`: standard output is
  // that same terminal.
  // `output` takes the bytes that go to standard output itself.
  FrontEnd(sim::Machine& machine, ScreenTerminal* screen, bool outputIsScreen, TimeSource& time, OutputSink output);
  ~FrontEnd() override;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  bool ownsScreen() const { return ownsScreen_; }

  // The moments the machine shows itself to a person: each is a heartbeat.
  void beforeBell(sim::Machine&) override { heartbeat(Moment::Bell); }
  void beforeTickRead(sim::Machine&) override { heartbeat(Moment::TickRead); }
  void beforeKeyPoll(sim::Machine&) override { heartbeat(Moment::KeyPoll); }
  void afterScreenCleared(sim::Machine&) override { heartbeat(Moment::ScreenCleared); }
  void atEnd(sim::Machine&) override { heartbeat(Moment::End); }

 private:
  enum class Moment { Bell, TickRead, KeyPoll, ScreenCleared, End };

  // The one point at which the terminal is brought up to date with the
  // machine, before the bell is heard, the clock or the keys are waited on,
  // or the command ends; then what the moment itself asks (the bell, the
  // tick count, the terminal's own colours back).
  void heartbeat(Moment moment);
  void redraw();
  bool pageIsBlank() const;
  bool screenUntouched() const;
  void takeOverScreen();

  sim::Machine& machine_;
  ScreenTerminal* screen_;
  bool drawsScreen_;
  bool outputIsScreen_;
  TickClock clock_;
  OutputSink output_;
  std::optional<ScreenMirror> mirror_;  // while the screen is drawn
  bool ownsScreen_ = false;
  std::string leaving_;  // as last given to SetCursorOnLeaving
};

}  // namespace terminal
