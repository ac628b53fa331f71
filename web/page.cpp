#include "web/page.h"

#include <optional>
#include <utility>

#include "platform/pc.h"
#include "platform/sim/hosted.h"
#include "web/programs.h"

namespace web {

namespace {

constexpr uint8_t ClearAttribute = 0x07;  // what CLS leaves: grey on black

}  // namespace

Page::Page(const sim::MachineConfig& config, pictures::Cp437Fonts fonts, Browser browser)
    : machine_(config), browser_(std::move(browser)), clock_(browser_.now, browser_.sleep),
      screen_(std::move(fonts)), editor_(machine_) {
  // Nothing reads the record, which would only grow for as long as the page is open.
  machine_.record().setEnabled(false);
  machine_.standardOutput().keepAtMost(0);
  machine_.standardInput().connect([this] { return nextKey(); });
  machine_.setObserver(this);
}

Page::~Page() { machine_.setObserver(nullptr); }

int Page::nextKey() {
  if (keys_.empty()) return sim::StandardInput::NothingWaiting;
  uint8_t byte = keys_.front();
  keys_.pop_front();
  return byte;
}

std::string Page::readLine() {
  editor_.prompt();
  atPrompt_ = true;
  for (;;) {
    while (keys_.empty()) clock_.pause(machine_);
    uint8_t byte = keys_.front();
    keys_.pop_front();
    if (std::optional<std::string> line = editor_.type(byte)) {
      atPrompt_ = false;
      return *line;
    }
  }
}

void Page::clearScreen() {
  Registers r;
  r.ah = ScrollWindowUp;
  r.bh = ClearAttribute;
  r.dh = static_cast<uint8_t>(machine_.rows() - 1);
  r.dl = static_cast<uint8_t>(machine_.columns() - 1);
  machine_.interrupt(VideoService, r);
  r = Registers{};
  r.ah = SetCursorPosition;
  r.bh = machine_.displayedPage();
  machine_.interrupt(VideoService, r);
}

void Page::runCommand(const std::string& line) {
  Command command = SplitCommandLine(line);
  if (command.name.empty()) return;
  if (command.name == "CLS") {
    clearScreen();
    return;
  }
  if (const Program* program = ProgramNamed(command.name)) {
    machine_.loadNextProgram();
    machine_.setCommandTail(command.tail);
    hosted::RunProgram(machine_, program->entry);
  } else {
    WriteText(machine_, BadCommand);
  }
  // DOS leaves a blank line before the next prompt.
  WriteText(machine_, "\r\n");
}

void Page::run() {
  for (;;) runCommand(readLine());
}

void Page::beforeBell(sim::Machine& machine) {
  // The bell sounds when the machine's time says, not earlier.
  clock_.keepPace(machine);
  browser_.bell();
}

void Page::beforeTickRead(sim::Machine& machine) { clock_.keepPace(machine); }

void Page::beforeKeyPoll(sim::Machine& machine) { clock_.keepPace(machine); }

void Page::atEnd(sim::Machine& machine) { browser_.ended(machine.exitCode().value_or(0)); }

}  // namespace web
