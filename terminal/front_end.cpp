#include "terminal/front_end.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/pc.h"
#include "sim/text_screen.h"
#include "terminal/terminal_modes.h"

namespace terminal {

FrontEnd::FrontEnd(sim::Machine& machine, ScreenTerminal* screen, bool outputIsScreen, TimeSource& time,
                   OutputSink output)
    : machine_(machine), screen_(screen), drawsScreen_(screen && screen->controls().drawsScreen()),
      outputIsScreen_(outputIsScreen && drawsScreen_), clock_(time), output_(std::move(output)) {
  if (drawsScreen_) mirror_.emplace(screen_->controls());
  // The count is set from the clock at each read (beforeTickRead), and only
  // then: the local time costs a command that never reads it a look-up of the
  // time zone.
  machine_.useSimulatedTime(false);
  // The simulated console draws nothing until the screen is taken over:
  // until then its picture is not the terminal's.
  machine_.standardOutput().redirect();
  machine_.standardOutput().connect([this](const char* data, size_t length) {
    if (!(outputIsScreen_ && ownsScreen_)) output_(data, length);
  });
  machine_.setObserver(this);
}

FrontEnd::~FrontEnd() { machine_.setObserver(nullptr); }

namespace {

bool isBlank(const sim::TextScreenView& screen) {
  const std::vector<uint8_t>& cells = screen.cells;
  // Without this, size minus 2 would wrap round for an empty page.
  if (cells.size() < 2) return true;
  // Every cell is the first one when the page, moved by a cell, matches itself.
  return cells[0] == ' ' && cells[1] == ScreenMirror::BlankAttribute &&
         std::memcmp(cells.data(), cells.data() + 2, cells.size() - 2) == 0;
}

}  // namespace

bool FrontEnd::pageIsBlank() const { return isBlank(sim::ViewOfDisplayedPage(machine_)); }

bool FrontEnd::screenUntouched() const {
  sim::TextScreenView screen = sim::ViewOfDisplayedPage(machine_);
  return screen.cursorRow == 0 && screen.cursorColumn == 0 && isBlank(screen);
}

void FrontEnd::takeOverScreen() {
  ownsScreen_ = true;
  screen_->claim();
  if (outputIsScreen_) machine_.standardOutput().toConsole();
}

void FrontEnd::redraw() {
  if (!drawsScreen_) return;
  if (!ownsScreen_) {
    if (screenUntouched()) return;
    takeOverScreen();
  }
  if (TakeRedrawRequest()) mirror_->forget();
  sim::TextScreenView screen = sim::ViewOfDisplayedPage(machine_);
  TextPage page{screen.cells.data(), screen.rows, screen.columns, screen.cursorRow, screen.cursorColumn};
  std::string changes = mirror_->update(page, screen_->size());
  if (changes.empty()) return;
  screen_->send(changes);
  if (std::string leaving = mirror_->moveBelowPicture(); leaving != leaving_) {
    leaving_ = std::move(leaving);
    SetCursorOnLeaving(leaving_);
  }
}

void FrontEnd::heartbeat(Moment moment) {
  if (moment == Moment::ScreenCleared && drawsScreen_) {
    // A clear is the program's own picture, even where nothing else changed.
    if (!ownsScreen_) takeOverScreen();
    // A screen blanked whole is a cleared terminal, not 2,000 blanks drawn.
    if (pageIsBlank()) mirror_->forget();
  }
  redraw();
  switch (moment) {
    case Moment::Bell:
      if (screen_) screen_->send(screen_->controls().bell());
      break;
    case Moment::TickRead:
      machine_.setTicks(clock_.read());
      if (clock_.passedMidnight()) machine_.physWriteByte(sim::Machine::linear(BiosDataSegment, TimerOverflow), 1);
      break;
    case Moment::End:
      if (ownsScreen_) screen_->send(screen_->controls().normal());
      break;
    case Moment::KeyPoll:
    case Moment::ScreenCleared:
      break;
  }
}

}  // namespace terminal
