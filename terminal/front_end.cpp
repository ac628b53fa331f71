#include "terminal/front_end.h"

#include <cstring>
#include <utility>

#include "platform/pc.h"
#include "terminal/terminal_modes.h"

namespace terminal {

FrontEnd::FrontEnd(sim::Machine& machine, ScreenTerminal* screen, bool outputIsScreen, TimeSource& time,
                   OutputSink output)
    : machine_(machine), screen_(screen), drawsScreen_(screen && screen->controls().drawsScreen()),
      outputIsScreen_(outputIsScreen && drawsScreen_), clock_(time), output_(std::move(output)) {
  if (drawsScreen_) mirror_.emplace(screen_->controls());
  machine_.useSimulatedTime(false);
  machine_.setTicks(TicksAfterMidnight(time.microsecondsAfterMidnight()));
  // The simulated console draws nothing until the screen is taken over:
  // until then its picture is not the terminal's.
  machine_.standardOutput().redirect();
  machine_.standardOutput().connect([this](const char* data, size_t length) {
    if (!(outputIsScreen_ && ownsScreen_)) output_(data, length);
  });
  machine_.setObserver(this);
}

FrontEnd::~FrontEnd() { machine_.setObserver(nullptr); }

bool FrontEnd::pageIsBlank() const {
  const uint8_t* cells = machine_.memory() + machine_.pageAddress(0);
  size_t bytes = 2 * static_cast<size_t>(machine_.rows()) * machine_.columns();
  // Every cell is the first one when the page, moved by a cell, matches itself.
  return cells[0] == ' ' && cells[1] == ScreenMirror::BlankAttribute &&
         std::memcmp(cells, cells + 2, bytes - 2) == 0;
}

bool FrontEnd::screenUntouched() const {
  return machine_.cursorRow(0) == 0 && machine_.cursorColumn(0) == 0 && pageIsBlank();
}

void FrontEnd::takeOverScreen() {
  ownsScreen_ = true;
  screen_->claim();
  if (outputIsScreen_) machine_.standardOutput().toConsole();
}

void FrontEnd::show() {
  if (!drawsScreen_) return;
  if (!ownsScreen_) {
    if (screenUntouched()) return;
    takeOverScreen();
  }
  if (TakeRedrawRequest()) mirror_->forget();
  uint8_t rows = machine_.rows();
  uint8_t columns = machine_.columns();
  TextPage page{machine_.memory() + machine_.pageAddress(0), rows, columns, machine_.cursorRow(0),
                machine_.cursorColumn(0)};
  std::string changes = mirror_->update(page, screen_->size());
  if (changes.empty()) return;
  screen_->send(changes);
  if (std::string leaving = mirror_->moveBelowPicture(); leaving != leaving_) {
    leaving_ = std::move(leaving);
    SetCursorOnLeaving(leaving_);
  }
}

void FrontEnd::beforeBell(sim::Machine&) {
  show();
  if (screen_) screen_->send(screen_->controls().bell());
}

void FrontEnd::beforeTickRead(sim::Machine&) {
  show();
  uint32_t ticks = clock_.read();
  machine_.setTicks(ticks);
  if (clock_.passedMidnight()) {
    machine_.poke(sim::Machine::linear(pc::BiosDataSegment, pc::TimerOverflow), 1);
  }
}

void FrontEnd::beforeKeyPoll(sim::Machine&) {
  show();
}

void FrontEnd::afterScreenCleared(sim::Machine&) {
  if (!drawsScreen_) return;
  if (!ownsScreen_) takeOverScreen();
  // A screen blanked whole is a cleared terminal, not 2,000 blanks drawn.
  if (pageIsBlank()) mirror_->forget();
  show();
}

void FrontEnd::atEnd(sim::Machine&) {
  show();
  if (ownsScreen_) screen_->send(screen_->controls().normal());
}

}  // namespace terminal
