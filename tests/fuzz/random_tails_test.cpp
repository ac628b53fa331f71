// Both programs under random command tails from fixed seeds: every run ends
// with exit code 0, says one of the program's own things, and changes no byte
// of memory that the road it took has no business with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/hosted.h"
#include "runtime/process.h"
#include "sim/machines.h"
#include "tests/support/expected_texts.h"
#include "tests/tinct/expected_texts.h"
#include "tests/tinct/program_run.h"
#include "tinct/colour_clear.h"
#include "vestra/port_table.h"
#include "vestra/texts.h"

namespace {

using sim::Event;
using sim::Machine;
using sim::MemoryRange;

constexpr int Shards = 10;
constexpr int TailsPerShard = 10000;  // 100,000 tails for each program

std::string Describe(const std::string& tail) {
  std::string text = "\"";
  for (unsigned char c : tail) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text + "\" (" + std::to_string(tail.size()) + " bytes)";
}

// --- Machines started again from an image ----------------------------------

constexpr MemoryRange AllMemory{0, Machine::MemorySize};

// The parts of `ranges` that lie in none of `cut`.
std::vector<MemoryRange> Outside(const std::vector<MemoryRange>& ranges, std::vector<MemoryRange> cut) {
  std::sort(cut.begin(), cut.end(), [](const MemoryRange& a, const MemoryRange& b) { return a.from < b.from; });
  std::vector<MemoryRange> parts;
  for (const MemoryRange& range : ranges) {
    uint32_t from = range.from;
    for (const MemoryRange& c : cut) {
      if (c.to <= from || c.from >= range.to) continue;
      if (c.from > from) parts.push_back({from, c.from});
      from = std::max(from, c.to);
    }
    if (from < range.to) parts.push_back({from, range.to});
  }
  return parts;
}

// The first address in `ranges` whose byte differs between the two machines; -1 when there is none.
int64_t FirstDifference(const Machine& machine, const Machine& image, const std::vector<MemoryRange>& ranges) {
  const uint8_t* now = machine.memory().data();
  const uint8_t* then = image.memory().data();
  for (const MemoryRange& range : ranges) {
    if (std::memcmp(now + range.from, then + range.from, range.to - range.from) == 0) continue;
    for (uint32_t address = range.from; address < range.to; ++address) {
      if (now[address] != then[address]) return address;
    }
  }
  return -1;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%Xh", static_cast<unsigned>(value));
  return text;
}

MemoryRange ProgramArea(const Machine& machine) {
  tinct_tests::Range area = tinct_tests::ProgramArea(machine);
  return {area.from, area.to};
}

// How much of memory a run's check looks at.
enum class Scope {
  Restored,    // the ranges copied back between runs; the rest is looked at after a window of runs
  Everywhere,  // all of memory, the run started from a whole image
};

// A machine of one kind that every run starts again from an image of the kind
// made once: mapping and faulting in a fresh megabyte for each run would cost
// more than the run. Between runs only `restored`, the memory some road may
// change, is copied back. That a run changed nothing else is checked in two
// steps: in the restored ranges after each run, and in the rest of memory after
// a window of runs, where a change stays until it is seen.
class ReusedMachine {
 public:
  using RangesOf = std::vector<MemoryRange> (*)(const Machine& image);

  ReusedMachine(const sim::MachineConfig& config, RangesOf restored)
      : image_(config), machine_(config), restored_(restored(image_)), elsewhere_(Outside({AllMemory}, restored_)) {}

  // The machine as the image stands, for the next run.
  Machine& start(Scope scope) {
    if (scope == Scope::Everywhere) {
      machine_.restartFrom(image_);
    } else {
      machine_.restartFrom(image_, restored_);
    }
    return machine_;
  }

  // That the run changed no byte outside `allowed`, in the scope.
  ::testing::AssertionResult unchangedOutside(const std::vector<MemoryRange>& allowed, Scope scope) const {
    std::vector<MemoryRange> looked =
        scope == Scope::Everywhere ? Outside({AllMemory}, allowed) : Outside(restored_, allowed);
    int64_t changed = FirstDifference(machine_, image_, looked);
    if (changed < 0) return ::testing::AssertionSuccess();
    uint32_t address = static_cast<uint32_t>(changed);
    return ::testing::AssertionFailure() << "memory changed at " << Hex(address) << " from "
                                         << Hex(image_.physReadByte(address)) << " to "
                                         << Hex(machine_.physReadByte(address));
  }
  // The first address outside the restored ranges that any run since the last
  // whole start changed; -1 when there is none.
  int64_t firstChangeElsewhere() const { return FirstDifference(machine_, image_, elsewhere_); }

 private:
  Machine image_;
  Machine machine_;
  std::vector<MemoryRange> restored_;
  std::vector<MemoryRange> elsewhere_;
};

// Runs between two looks at the memory outside the restored ranges.
constexpr int RunsPerWindow = 64;

// After a window of runs: that no run changed memory outside the restored
// ranges of `machines`. When one did, every run of the window is made again
// from a whole image and checked everywhere by `replay`, to name the run.
::testing::AssertionResult NothingElseChanged(const std::vector<ReusedMachine*>& machines, int firstRun, int lastRun,
                                              const std::function<::testing::AssertionResult(int run)>& replay) {
  for (const ReusedMachine* machine : machines) {
    int64_t changed = machine->firstChangeElsewhere();
    if (changed < 0) continue;
    for (int run = firstRun; run <= lastRun; ++run) {
      ::testing::AssertionResult result = replay(run);
      if (!result) return result << " (run " << run << ")";
    }
    return ::testing::AssertionFailure() << "memory at " << Hex(static_cast<uint32_t>(changed))
                                         << " changed in one of the runs " << firstRun << " to " << lastRun
                                         << ", but none did again";
  }
  return ::testing::AssertionSuccess();
}

// --- Tails --------------------------------------------------------------------

class TailMaker {
 public:
  TailMaker(uint64_t seed, std::vector<std::string> words) : random_(seed), words_(std::move(words)) {}

  uint32_t below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }

  // Any bytes at all.
  std::string bytes(size_t length) {
    std::string tail;
    for (size_t i = 0; i < length; ++i) tail.push_back(static_cast<char>(below(256)));
    return tail;
  }

  // Words of the program, blanks, digits, signs and odd bytes, mixed.
  std::string pieces(size_t length) {
    static const std::string Odd[] = {" ", " ", "  ", "\t", std::string(1, '\0'), "\r", "\n", "?", "/", ".",
                                      "+", "-", "E", "e", "D", "d", ",", "\x80", "\xDB", "\xFF", "\x1A"};
    std::string tail;
    while (tail.size() < length) {
      switch (below(4)) {
        case 0: tail += words_[below(static_cast<uint32_t>(words_.size()))]; break;
        case 1: tail += Odd[below(sizeof Odd / sizeof Odd[0])]; break;
        case 2: tail.push_back(static_cast<char>('0' + below(10))); break;
        default: tail.push_back(static_cast<char>(below(256))); break;
      }
    }
    if (below(8) == 0 && !tail.empty()) tail[below(static_cast<uint32_t>(tail.size()))] = '\0';
    tail.resize(length);
    return tail;
  }

  std::string anyCase(const std::string& word) {
    std::string result = word;
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z' && below(2) == 0) c = static_cast<char>(c + 32);
    }
    return result;
  }

  size_t length() { return below(128); }

 private:
  std::mt19937_64 random_;
  std::vector<std::string> words_;
};

// The tail as the program finds it in its PSP: DOS keeps at most 126 bytes.
std::string AsStored(const std::string& tail) { return tail.substr(0, 126); }

std::string UpperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// --- TINCT's roads, worked out from the command tail -----------------------

enum class Road { Help, Error, Paint };

struct TinctExpectation {
  Road road = Road::Error;
  uint8_t attribute = 0;
  // The number of bells when it is sure; none for counts near a rounding tie.
  std::optional<int> bells;
  // A count that might be large: such tails are not run, to keep the runs short.
  bool mayBeepLong = false;
};

bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The count as the number syntax reads it, for counts whose integer part has
// at most one digit and no exponent digits; anything else may beep long.
void ReadCount(const std::string& text, TinctExpectation& expectation) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string integerDigits, fractionDigits;
  bool point = false;
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      (point ? fractionDigits : integerDigits).push_back(text[i]);
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'D')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      expectation.mayBeepLong = true;
      return;
    }
  }
  if (integerDigits.size() > 1) {
    expectation.mayBeepLong = true;
    return;
  }
  int whole = integerDigits.empty() ? 0 : integerDigits[0] - '0';
  // Only the first eighteen digits count.
  size_t taken = 18 - integerDigits.size();
  if (fractionDigits.size() > taken) fractionDigits.resize(taken);
  while (!fractionDigits.empty() && fractionDigits.back() == '0') fractionDigits.pop_back();
  int rounded;
  if (fractionDigits.empty() || fractionDigits[0] < '5') {
    rounded = whole;
  } else if (fractionDigits == "5") {
    rounded = whole % 2 == 0 ? whole : whole + 1;  // a tie goes to the even neighbour
  } else {
    rounded = whole + 1;
  }
  // Long fractions close to a tie may round either way in double precision.
  bool nearTie = fractionDigits.size() > 14 &&
                 (fractionDigits.compare(0, 6, "499999") == 0 || fractionDigits.compare(0, 6, "500000") == 0);
  if (nearTie) {
    expectation.bells.reset();
    return;
  }
  expectation.bells = negative || rounded <= 0 ? 0 : rounded;
}

TinctExpectation ExpectTinct(const std::string& tail) {
  std::string text = AsStored(tail);
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  text = UpperCased(text.substr(start));
  while (!text.empty() && IsBlankOrNul(text.back())) text.pop_back();
  start = 0;
  while (start < text.size() && IsBlankOrNul(text[start])) ++start;
  text = text.substr(start);

  TinctExpectation expectation;
  if (text.find('?') != std::string::npos) {
    expectation.road = Road::Help;
    return expectation;
  }
  size_t space = text.find(' ');
  std::string word = space == std::string::npos ? text : text.substr(0, space);
  struct Colour {
    const char* word;
    uint8_t foreground;
  };
  static const Colour Colours[] = {{"BLUE", 9}, {"B", 9},    {"RED", 12},   {"R", 12},     {"GREEN", 10},
                                   {"G", 10},   {"YELLOW", 14}, {"Y", 14}, {"WHITE", 15}, {"W", 15}};
  for (const Colour& colour : Colours) {
    if (word == colour.word) {
      expectation.road = Road::Paint;
      expectation.attribute = colour.foreground;
    }
  }
  if (expectation.road != Road::Paint) return expectation;
  expectation.bells = 0;
  if (space != std::string::npos) ReadCount(text.substr(space + 1), expectation);
  return expectation;
}

// Tails of three kinds: any bytes, pieces of the program's words, and a
// colour word followed by a count text.
std::string MakeTinctTail(TailMaker& maker) {
  switch (maker.below(8)) {
    case 0: case 1: case 2:
      return maker.bytes(maker.length());
    case 3: case 4: case 5:
      return maker.pieces(maker.length());
    default: {
      static const char* const Words[] = {"BLUE", "B", "RED", "R", "GREEN", "G", "YELLOW", "Y", "WHITE", "W"};
      std::string tail = maker.pieces(maker.below(4) == 0 ? maker.below(4) : 0);
      tail += maker.anyCase(Words[maker.below(10)]);
      if (maker.below(4) != 0) tail += std::string(1 + maker.below(2), ' ') + maker.pieces(maker.below(12));
      return tail.substr(0, 127);
    }
  }
}

const std::vector<std::string> TinctWords = {"BLUE", "blue", "B", "RED", "red", "R", "r", "GREEN", "G", "YELLOW",
                                             "Y", "WHITE", "w", "BLACK", "/?", "1E2", "2.5", "5X"};

// --- Running TINCT -----------------------------------------------------------

struct TinctMachine {
  const char* name;
  sim::MachineConfig (*make)();
  uint32_t page0;
};

constexpr int TinctKinds = 5;

// Mostly a VGA; now and then the adapters with the other paths through the
// detection and the fill. The colour graphics adapter's retrace waits and the
// monochrome adapters' status port test make thousands of recorded port reads
// per paint, so they come up more rarely.
const TinctMachine& PickTinctMachine(uint32_t index) {
  static const TinctMachine Machines[TinctKinds] = {
      {"a VGA with analog colour display", sim::machines::VgaAnalogColour, 0xB8000},
      {"a colour graphics adapter", sim::machines::ColourGraphicsAdapter, 0xB8000},
      {"a monochrome display adapter", sim::machines::MonochromeDisplayAdapter, 0xB0000},
      {"a Hercules card", sim::machines::HerculesCard, 0xB0000},
      {"an MCGA with analog colour display", sim::machines::McgaAnalogColour, 0xB8000},
  };
  if (index % 256 == 1) return Machines[1];
  switch (index % 64) {
    case 2: return Machines[2];
    case 3: return Machines[3];
    case 4: return Machines[4];
    default: return Machines[0];
  }
}

// What a run of TINCT may change on any road: the program's own data, the
// clock, page 0 of the screen and the cursor.
std::vector<MemoryRange> TinctRestored(const Machine& image) {
  uint32_t page0 = image.pageAddress(0);
  return {ProgramArea(image), {0x46C, 0x471}, {page0, page0 + 4000}, {0x450, 0x452}};
}

// One reused machine for each kind TINCT runs on, made at its first run.
class TinctMachines {
 public:
  ReusedMachine& of(const TinctMachine& kind) {
    for (size_t i = 0; i < kinds_.size(); ++i) {
      if (kinds_[i] == &kind) return *machines_[i];
    }
    kinds_.push_back(&kind);
    machines_.push_back(std::make_unique<ReusedMachine>(kind.make(), TinctRestored));
    return *machines_.back();
  }
  std::vector<ReusedMachine*> all() const {
    std::vector<ReusedMachine*> machines;
    for (const auto& machine : machines_) machines.push_back(machine.get());
    return machines;
  }

 private:
  std::vector<const TinctMachine*> kinds_;
  std::vector<std::unique_ptr<ReusedMachine>> machines_;
};

::testing::AssertionResult CheckTinctRun(const std::string& tail, const TinctMachine& kind,
                                         const TinctExpectation& expected, size_t& bellsHeard, ReusedMachine& reused,
                                         Scope scope) {
  Machine& machine = reused.start(scope);
  machine.standardOutput().redirect();
  machine.setCommandTail(tail);
  hosted::Outcome outcome = hosted::RunProgram(machine, [] { StartProgram(ColourClearMain); });

  auto fail = [&] { return ::testing::AssertionFailure() << "on " << kind.name << " with the tail " << Describe(tail) << ": "; };
  if (!outcome.ended) return fail() << "did not end through DOS";
  if (outcome.exitCode != 0) return fail() << "exit code " << int(outcome.exitCode);
  if (machine.unexpectedCalls() != 0) return fail() << machine.unexpectedCalls() << " unexpected calls";

  const std::string& out = machine.standardOutput().bytes();
  size_t bells = machine.record().count(Event::Kind::Bell);
  bellsHeard = bells;
  size_t videoWrites = machine.record().count(Event::Kind::VideoWrite);
  std::vector<MemoryRange> allowed = {ProgramArea(machine), {0x46C, 0x471}};
  switch (expected.road) {
    case Road::Help: {
      ::testing::AssertionResult help = tinct_tests::IsHelp(out);
      if (!help) return fail() << "expected the help: " << help.message();
      if (bells != 0 || videoWrites != 0) return fail() << "the help painted or beeped";
      for (uint32_t offset = 0; offset < 4000; offset += 2) {
        if (machine.physReadWord(kind.page0 + offset) != 0x0720)
          return fail() << "help: screen not cleared at " << offset;
      }
      if (machine.physReadWord(0x450) != 0) return fail() << "help: cursor not homed";
      allowed.push_back({kind.page0, kind.page0 + 4000});
      allowed.push_back({0x450, 0x452});
      break;
    }
    case Road::Error:
      if (out != tinct_tests::ErrorBytes) return fail() << "expected the error message, got " << Describe(out);
      if (bells != 0 || videoWrites != 0) return fail() << "the error road painted or beeped";
      if (tinct_tests::VideoInterrupts(machine) != 0) return fail() << "the error road called the video BIOS";
      break;
    case Road::Paint: {
      if (!out.empty()) return fail() << "the paint road wrote " << Describe(out);
      for (uint32_t offset = 0; offset < 3680; offset += 2) {
        if (machine.physReadByte(kind.page0 + offset) != 219 ||
            machine.physReadByte(kind.page0 + offset + 1) != expected.attribute) {
          return fail() << "cell at offset " << offset << " holds " << std::hex
                        << machine.physReadWord(kind.page0 + offset) << ", attribute " << int(expected.attribute)
                        << " expected";
        }
      }
      for (uint32_t offset = 3680; offset < 4000; offset += 2) {
        if (machine.physReadWord(kind.page0 + offset) != 0x0720)
          return fail() << "row 24 or 25 not blank at " << offset;
      }
      if (machine.physReadByte(0x451) != 23 || machine.physReadByte(0x450) != 0) {
        return fail() << "cursor at row " << int(machine.physReadByte(0x451)) << ", column "
                      << int(machine.physReadByte(0x450));
      }
      if (expected.bells && bells != static_cast<size_t>(*expected.bells)) {
        return fail() << bells << " bells, " << *expected.bells << " expected";
      }
      if (bells > 10) return fail() << bells << " bells from a count below 10";
      std::vector<Event> bellEvents = machine.record().only(Event::Kind::Bell);
      for (size_t i = 1; i < bellEvents.size(); ++i) {
        uint32_t gap = bellEvents[i].tick - bellEvents[i - 1].tick;
        if (gap < 9 || gap > 10) return fail() << "bells " << gap << " ticks apart";
      }
      allowed.push_back({kind.page0, kind.page0 + 4000});
      allowed.push_back({0x450, 0x452});
      break;
    }
  }
  ::testing::AssertionResult unchanged = reused.unchangedOutside(allowed, scope);
  if (!unchanged) return fail() << unchanged.message();
  return ::testing::AssertionSuccess();
}

class RandomTinctTails : public ::testing::TestWithParam<int> {};

TEST_P(RandomTinctTails, EndWithCode0OnOneOfTheRoadsAndTouchOnlyTheScreenCursorAndClock) {
  TailMaker maker(0x71AC7000 + GetParam(), TinctWords);
  int roads[3] = {};
  int longCountsRedrawn = 0;
  int beepingRuns = 0;
  TinctMachines machines;
  std::vector<std::string> window;  // the tails since the last look at all of memory
  for (int run = 0; run < TailsPerShard; ++run) {
    std::string tail = MakeTinctTail(maker);
    TinctExpectation expected = ExpectTinct(tail);
    // A count of ten or more beeps for seconds of simulated time each; such
    // tails are drawn again, and the flow tests cover large counts.
    while (expected.road == Road::Paint && expected.mayBeepLong) {
      ++longCountsRedrawn;
      tail = MakeTinctTail(maker);
      expected = ExpectTinct(tail);
    }
    ++roads[static_cast<int>(expected.road)];
    size_t bells = 0;
    const TinctMachine& kind = PickTinctMachine(static_cast<uint32_t>(run));
    ASSERT_TRUE(CheckTinctRun(tail, kind, expected, bells, machines.of(kind), Scope::Restored)) << "run " << run;
    beepingRuns += bells > 0;
    window.push_back(tail);
    if (window.size() == RunsPerWindow || run == TailsPerShard - 1) {
      int firstRun = run + 1 - static_cast<int>(window.size());
      ASSERT_TRUE(NothingElseChanged(machines.all(), firstRun, run, [&](int again) {
        const TinctMachine& againOn = PickTinctMachine(static_cast<uint32_t>(again));
        const std::string& againTail = window[again - firstRun];
        size_t ignored = 0;
        return CheckTinctRun(againTail, againOn, ExpectTinct(againTail), ignored, machines.of(againOn),
                             Scope::Everywhere);
      }));
      window.clear();
    }
  }
  EXPECT_GT(beepingRuns, 50);
  // Every road is taken in every shard.
  EXPECT_GT(roads[static_cast<int>(Road::Help)], 100);
  EXPECT_GT(roads[static_cast<int>(Road::Error)], 100);
  EXPECT_GT(roads[static_cast<int>(Road::Paint)], 100);
  RecordProperty("help", roads[0]);
  RecordProperty("error", roads[1]);
  RecordProperty("paint", roads[2]);
  RecordProperty("redrawn", longCountsRedrawn);
  RecordProperty("beeping", beepingRuns);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomTinctTails, ::testing::Range(0, Shards));

// --- VESTRA -------------------------------------------------------------------

struct Switch {
  const char* text;
  uint32_t entry;  // linear address of the low byte
  uint16_t word;
  const char* message;
};

const Switch Switches[] = {
    {"/1", 0x400, 0x03F8, "COM1 added"},   {"/2", 0x402, 0x02F8, "COM2 added"},
    {"/3", 0x404, 0x03E8, "COM3 added"},   {"/4", 0x406, 0x02E8, "COM4 added"},
    {"/R1", 0x400, 0x0000, "COM1 removed"}, {"/R2", 0x402, 0x0000, "COM2 removed"},
    {"/R3", 0x404, 0x0000, "COM3 removed"}, {"/R4", 0x406, 0x0000, "COM4 removed"},
};

using expected_texts::VestraPageOneAfterTitle;

// The banner, the title line and page 2 are worded by the program; their
// shape is checked by VESTRA's own tests.
std::string VestraHelpBytes() {
  std::string pageOne = HelpPageOne;
  std::string bytes = std::string(Banner) + "\r\n" + pageOne.substr(0, pageOne.find('\n')) + "\r\n" +
                      tinct_tests::Lines(VestraPageOneAfterTitle);
  for (char c : std::string(HelpPageTwo)) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return bytes;
}

const std::vector<std::string> VestraWords = {"/1", "/2", "/3", "/4", "/R1", "/R2", "/R3", "/R4", "/r1", "/r4",
                                              "/", "R", "r", "/5", "/R", "/R0", "/ 1", "/R12", "/10", "VESTRA"};

std::string MakeVestraTail(TailMaker& maker) {
  switch (maker.below(4)) {
    case 0: return maker.bytes(maker.length());
    default: return maker.pieces(maker.length());
  }
}

// What a run of VESTRA may change on any road: the program's own data, the
// clock, the serial port table, page 0 of the screen and the cursor.
std::vector<MemoryRange> VestraRestored(const Machine& image) {
  return {ProgramArea(image), {0x46C, 0x471}, {0x400, 0x408}, {0xB8000, 0xB8000 + 4000}, {0x450, 0x452}};
}

::testing::AssertionResult CheckVestraRun(const std::string& tail, ReusedMachine& reused, Scope scope) {
  Machine& machine = reused.start(scope);
  machine.standardOutput().redirect();
  machine.standardInput().redirect("k");
  machine.setCommandTail(tail);
  hosted::Outcome outcome = hosted::RunProgram(machine, [] { StartProgram(PortTableMain); });

  auto fail = [&] { return ::testing::AssertionFailure() << "with the tail " << Describe(tail) << ": "; };
  if (!outcome.ended) return fail() << "did not end through DOS";
  if (outcome.exitCode != 0) return fail() << "exit code " << int(outcome.exitCode);
  if (machine.unexpectedCalls() != 0) return fail() << machine.unexpectedCalls() << " unexpected calls";

  std::string text = UpperCased(AsStored(tail));
  const std::string& out = machine.standardOutput().bytes();
  std::vector<MemoryRange> allowed = {ProgramArea(machine), {0x46C, 0x471}};
  std::vector<Event> pokes = machine.record().only(Event::Kind::LowMemoryWrite);
  if (text.find('?') != std::string::npos) {
    if (out != VestraHelpBytes()) return fail() << "expected the help, got " << Describe(out);
    if (machine.standardInput().consumed() != 1) return fail() << "the help did not take the one key";
    if (!pokes.empty()) return fail() << "the help wrote to low memory";
    allowed.push_back({0xB8000, 0xB8000 + 4000});
    allowed.push_back({0x450, 0x452});
  } else {
    std::string expectedOut = std::string(Banner) + "\r\n";
    uint16_t table[4] = {0x03F8, 0x02F8, 0, 0};
    std::vector<std::pair<uint32_t, uint8_t>> expectedPokes;
    for (const Switch& s : Switches) {
      if (text.find(s.text) == std::string::npos) continue;
      expectedOut += std::string(s.message) + "\r\n";
      table[(s.entry - 0x400) / 2] = s.word;
      expectedPokes.push_back({s.entry, static_cast<uint8_t>(s.word & 0xFF)});
      expectedPokes.push_back({s.entry + 1, static_cast<uint8_t>(s.word >> 8)});
      allowed.push_back({s.entry, s.entry + 2});
    }
    expectedOut += "\r\n";
    if (out != expectedOut) return fail() << "wrote " << Describe(out) << ", expected " << Describe(expectedOut);
    if (machine.standardInput().consumed() != 0) return fail() << "took a key without the help";
    if (pokes.size() != expectedPokes.size()) return fail() << pokes.size() << " low memory writes";
    for (size_t i = 0; i < pokes.size(); ++i) {
      if (pokes[i].address != expectedPokes[i].first || pokes[i].value != expectedPokes[i].second) {
        return fail() << "write " << i << " put " << std::hex << int(pokes[i].value) << " at " << pokes[i].address;
      }
    }
    for (int n = 0; n < 4; ++n) {
      if (machine.physReadWord(0x400 + 2 * n) != table[n]) {
        return fail() << "COM" << n + 1 << " holds " << std::hex << machine.physReadWord(0x400 + 2 * n);
      }
    }
  }
  ::testing::AssertionResult unchanged = reused.unchangedOutside(allowed, scope);
  if (!unchanged) return fail() << unchanged.message();
  return ::testing::AssertionSuccess();
}

class RandomVestraTails : public ::testing::TestWithParam<int> {};

TEST_P(RandomVestraTails, EndWithCode0PrintTheirMessagesInTableOrderAndTouchOnlyTheNamedEntries) {
  TailMaker maker(0x7E57A000 + GetParam(), VestraWords);
  int helps = 0, switchRuns = 0;
  ReusedMachine reused(sim::machines::VgaAnalogColour(), VestraRestored);
  std::vector<std::string> window;  // the tails since the last look at all of memory
  for (int run = 0; run < TailsPerShard; ++run) {
    std::string tail = MakeVestraTail(maker);
    std::string text = UpperCased(AsStored(tail));
    if (text.find('?') != std::string::npos) {
      ++helps;
    } else {
      for (const Switch& s : Switches) {
        if (text.find(s.text) != std::string::npos) {
          ++switchRuns;
          break;
        }
      }
    }
    ASSERT_TRUE(CheckVestraRun(tail, reused, Scope::Restored)) << "run " << run;
    window.push_back(tail);
    if (window.size() == RunsPerWindow || run == TailsPerShard - 1) {
      int firstRun = run + 1 - static_cast<int>(window.size());
      ASSERT_TRUE(NothingElseChanged({&reused}, firstRun, run, [&](int again) {
        return CheckVestraRun(window[again - firstRun], reused, Scope::Everywhere);
      }));
      window.clear();
    }
  }
  EXPECT_GT(helps, 100);
  EXPECT_GT(switchRuns, 1000);
  RecordProperty("help", helps);
  RecordProperty("switches", switchRuns);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomVestraTails, ::testing::Range(0, Shards));

}  // namespace
