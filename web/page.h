// The simulated PC of the page and its DOS prompt: the loop that reads a
// command line, runs TINCT or VESTRA on the machine or says what DOS says,
// and comes back to the prompt; the machine shown to the browser meanwhile.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "pictures/cp437_fonts.h"
#include "sim/machine.h"
#include "web/command_line.h"
#include "web/page_clock.h"
#include "web/page_screen.h"

namespace web {

// What the page tells the browser of.
struct Browser {
  std::function<double()> now;         // milliseconds
  std::function<void(int)> sleep;      // gives control back for so many milliseconds
  std::function<void()> bell;
  std::function<void(uint8_t)> ended;  // a program ended with this exit code
};

class Page : public sim::Observer {
 public:
  Page(const sim::MachineConfig& config, pictures::Cp437Fonts fonts, Browser browser);
  ~Page() override;
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Shows the prompt and runs what is typed at it, for as long as the page is open.
  [[noreturn]] void run();
  // One byte typed, as DOS's direct console input gives it (extended keys as 00h, scan code).
  void type(uint8_t byte) { keys_.push_back(byte); }

  bool atPrompt() const { return atPrompt_; }
  const sim::Machine& machine() const { return machine_; }
  PageScreen& screen() { return screen_; }

  void beforeBell(sim::Machine&) override;
  void beforeTickRead(sim::Machine&) override;
  void beforeKeyPoll(sim::Machine&) override;
  void atEnd(sim::Machine&) override;

 private:
  std::string readLine();
  void runCommand(const std::string& line);
  void clearScreen();
  int nextKey();

  sim::Machine machine_;
  Browser browser_;
  PageClock clock_;
  PageScreen screen_;
  LineEditor editor_;
  std::deque<uint8_t> keys_;
  bool atPrompt_ = false;
};

}  // namespace web
