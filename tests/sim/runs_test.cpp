// The machine's runs of words give what one word at a time gives: the
// program's run of word writes (programFillWords) the same bytes, the same record
// of video and low-memory writes and the same key-wait bookkeeping as
// programWriteWord after programWriteWord; the services' copy (realCopyWords) and a scroll
// the same bytes as realReadWord and realWriteWord cell after cell, wherever a
// program's BIOS data area puts the page and however the rows overlap.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/machines.h"

namespace {

using sim::Machine;

// The first address at which two machines' memories differ, or none.
std::optional<uint32_t> FirstDifference(const Machine& a, const Machine& b) {
  std::span<const uint8_t> x = a.memory(), y = b.memory();
  for (uint32_t address = 0; address < Machine::MemorySize; ++address) {
    if (x[address] != y[address]) return address;
  }
  return std::nullopt;
}

struct Seen {
  sim::Event::Kind kind;
  uint32_t address;
  uint8_t value;
  bool interruptsEnabled;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << std::hex << "{" << static_cast<int>(s.kind) << ", " << s.address << "h, " << static_cast<int>(s.value)
      << "h, " << s.interruptsEnabled << "}";
}

std::vector<Seen> EventsOf(const Machine& machine) {
  std::vector<Seen> seen;
  for (const sim::Event& e : machine.record().events()) {
    seen.push_back({e.kind, e.address, e.value, e.interruptsEnabled});
  }
  return seen;
}

class WatchedWrites : public sim::MemoryWatcher {
 public:
  void serviceWrote(uint32_t address, uint8_t value) override { writes.push_back({address, value}); }
  struct Write {
    uint32_t address;
    uint8_t value;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;
};

void OneWordAtATime(Machine& machine, uint16_t segment, uint16_t offset, size_t count, uint16_t value) {
  for (size_t i = 0; i < count; ++i) machine.programWriteWord(segment, static_cast<uint16_t>(offset + 2 * i), value);
}

// --- The program's run of word writes --------------------------------------------

struct RunCase {
  const char* name;
  uint16_t segment;
  uint16_t offset;
  size_t count;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class AProgramsRunOfWords : public ::testing::TestWithParam<RunCase> {};

TEST_P(AProgramsRunOfWords, LeavesTheBytesAndTheRecordOfOneWordAtATime) {
  const RunCase& c = GetParam();
  for (bool recording : {true, false}) {
    Machine bulk(sim::machines::VgaAnalogColour()), single(sim::machines::VgaAnalogColour());
    for (Machine* m : {&bulk, &single}) {
      m->record().setEnabled(recording);
      m->setInterruptFlag(false);  // the record keeps the flag of each write
    }
    bulk.programFillWords(c.segment, c.offset, c.count, 0x4EDB);
    OneWordAtATime(single, c.segment, c.offset, c.count, 0x4EDB);
    EXPECT_EQ(FirstDifference(bulk, single), std::nullopt) << recording;
    EXPECT_EQ(EventsOf(bulk), EventsOf(single)) << recording;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AProgramsRunOfWords,
    ::testing::Values(RunCase{"OnTheScreen", 0xB800, 0x00A0, 1840},
                      RunCase{"AtAnOddOffset", 0xB800, 0x0001, 7},
                      RunCase{"PastTheEndOfItsSegment", 0xB800, 0xFFFB, 6},
                      RunCase{"InOrdinaryMemory", 0x2000, 0x0010, 100},
                      RunCase{"WrappingJustBelowVideoMemory", 0x9000, 0xFFF8, 8},
                      RunCase{"IntoVideoMemory", 0x9FFF, 0x0008, 8},
                      RunCase{"IntoLowMemoryAsItsOffsetWraps", 0x0000, 0xFFFE, 3},
                      RunCase{"InTheHighMemoryArea", 0xFFFF, 0xFFF0, 16},
                      RunCase{"RoundItsSegmentAndMore", 0x3000, 0x0003, 0x8002},
                      RunCase{"OfNoWords", 0xB800, 0x0000, 0}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Polls that find nothing, with a run of words after each, as programWriteWord
// after programWriteWord would be between them; whether the 301st poll still finds
// the program waiting for nobody.
bool WaitsForNobodyWithARunBetween(bool recording, uint16_t segment, uint16_t offset, size_t count) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.record().setEnabled(recording);
  for (uint32_t i = 0; i <= sim::StandardInput::PatienceInPolls; ++i) {
    Registers r{};
    r.ah = 0x06;
    r.dl = 0xFF;
    try {
      machine.interrupt(0x21, r);
    } catch (const std::runtime_error&) {
      return true;
    }
    machine.programFillWords(segment, offset, count, 0x0720);
  }
  return false;
}

TEST(AProgramsRunOfWords, KeepsAKeyWaitGoingWhereverOneOfItsBytesReachesVideoOrLowMemory) {
  for (bool recording : {true, false}) {
    EXPECT_FALSE(WaitsForNobodyWithARunBetween(recording, 0xB800, 0x0000, 80)) << recording;
    EXPECT_FALSE(WaitsForNobodyWithARunBetween(recording, 0x9FFF, 0x000E, 2)) << recording << ": its last word";
    EXPECT_TRUE(WaitsForNobodyWithARunBetween(recording, 0x9000, 0xFFFE, 2)) << recording << ": wrapped below";
    EXPECT_FALSE(WaitsForNobodyWithARunBetween(recording, 0x0000, 0xFFFE, 2)) << recording << ": wrapped";
    EXPECT_FALSE(WaitsForNobodyWithARunBetween(recording, 0x0040, 0x00F0, 1)) << recording;
    EXPECT_TRUE(WaitsForNobodyWithARunBetween(recording, 0x0800, 0x0200, 80)) << recording;
    EXPECT_TRUE(WaitsForNobodyWithARunBetween(recording, 0xC000, 0x0000, 80)) << recording << ": past video memory";
    EXPECT_TRUE(WaitsForNobodyWithARunBetween(recording, 0xB800, 0x0000, 0)) << recording << ": no word at all";
  }
}

// --- The services' copy of a run -------------------------------------------------

// Memory from 6000:0000 on holds its offset's low byte, in both machines;
// the watched one copies word by word.
struct CopyPair {
  Machine unwatched{sim::machines::VgaAnalogColour()};
  Machine watched{sim::machines::VgaAnalogColour()};
  WatchedWrites watcher;
  CopyPair() {
    std::vector<uint8_t> bytes(0x10000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    unwatched.physLoad(0x60000, bytes);
    watched.physLoad(0x60000, bytes);
    watched.setMemoryWatcher(&watcher);
  }
  void copy(uint16_t from, uint16_t to, size_t count) {
    unwatched.realCopyWords(0x6000, from, to, count);
    watched.realCopyWords(0x6000, from, to, count);
  }
};

TEST(TheServicesCopyOfARun, ToATargetInsideItsSourceRepeatsWhatItHasCopied) {
  CopyPair pair;
  pair.copy(0x0100, 0x0103, 4);  // each word read after the one before it was written
  // 00 01 02 | 00 01 02 | 00 01 from 6000:0100.
  std::vector<uint8_t> expected = {0x00, 0x01, 0x02, 0x00, 0x01, 0x02, 0x00, 0x01, 0x02, 0x00, 0x01};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pair.unwatched.physReadByte(0x60100 + static_cast<uint32_t>(i)), expected[i]) << i;
  }
  EXPECT_EQ(FirstDifference(pair.unwatched, pair.watched), std::nullopt);
}

TEST(TheServicesCopyOfARun, GivesTheBytesOfOneWordAtATimeAndTellsEachInOrder) {
  struct Copy {
    uint16_t from, to;
    size_t count;
  };
  for (Copy c : {Copy{0x0200, 0x0100, 0x80}, Copy{0x0101, 0x0100, 0x80}, Copy{0x0100, 0x0101, 0x80},
                 Copy{0x0100, 0x0100, 0x10}, Copy{0xFFF0, 0x1000, 0x10}, Copy{0x1000, 0xFFF9, 0x10},
                 Copy{0xFF00, 0x0000, 0x100}, Copy{0x0000, 0x8000, 0x8000}, Copy{0x0010, 0x0000, 0}}) {
    CopyPair pair;
    pair.copy(c.from, c.to, c.count);
    EXPECT_EQ(FirstDifference(pair.unwatched, pair.watched), std::nullopt) << c.from << " " << c.to;
    ASSERT_EQ(pair.watcher.writes.size(), 2 * c.count);
    for (size_t i = 0; i < pair.watcher.writes.size(); ++i) {
      uint32_t address = Machine::linear(0x6000, static_cast<uint16_t>(c.to + i));
      ASSERT_EQ(pair.watcher.writes[i].address, address) << c.from << " " << c.to << " " << i;
    }
  }
}

// --- A scroll -----------------------------------------------------------------------

// INT 10h AH=06h cell after cell, as the BIOS's 16-bit code forms each
// cell's offset: the bytes every scroll must leave.
void ScrollCellByCell(Machine& m, const Registers& r) {
  sim::VideoBios& bios = m.videoBios();
  uint8_t top = r.ch, left = r.cl, bottom = r.dh, right = r.dl, lines = r.al;
  uint8_t lastRow = static_cast<uint8_t>(bios.rows() - 1), lastColumn = static_cast<uint8_t>(bios.columns() - 1);
  if (bottom > lastRow) bottom = lastRow;
  if (right > lastColumn) right = lastColumn;
  if (top > bottom || left > right) return;
  uint8_t height = static_cast<uint8_t>(bottom - top + 1);  // 0 for 256 rows, as the BIOS's byte has it
  if (lines == 0 || lines > height) lines = height;
  uint16_t segment = bios.segment(), base = bios.pageOffset(bios.displayedPage());
  uint8_t width = bios.columns();
  auto cell = [&](int row, int column) { return static_cast<uint16_t>(base + (row * width + column) * 2); };
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      int source = row + lines;
      uint16_t value = source <= bottom ? m.realReadWord(segment, cell(source, column)) : (r.bh << 8) | ' ';
      m.realWriteWord(segment, cell(row, column), value);
    }
  }
}

// What a program leaves in the BIOS data area for the scroll, and the call.
struct ScrollSetting {
  uint8_t columns;
  uint16_t pageSize;
  uint8_t page;
  uint8_t rowsLessOne;
  Registers call;
};

// The scroll as the machine makes it, unwatched and watched, against the
// scroll cell by cell, over a screen of `screen`'s bytes; the first address
// where they differ, or none.
std::optional<uint32_t> ScrollAgainstCellByCell(const ScrollSetting& s, const std::vector<uint8_t>& screen) {
  auto fast = std::make_unique<Machine>(sim::machines::VgaAnalogColour());
  auto watched = std::make_unique<Machine>(sim::machines::VgaAnalogColour());
  auto reference = std::make_unique<Machine>(sim::machines::VgaAnalogColour());
  WatchedWrites watcher;
  watched->setMemoryWatcher(&watcher);
  for (Machine* m : {fast.get(), watched.get(), reference.get()}) {
    m->physLoad(0xB8000, screen);
    m->physWriteByte(0x44A, s.columns);
    m->physWriteWord(0x44C, s.pageSize);
    m->physWriteByte(0x462, s.page);
    m->physWriteByte(0x484, s.rowsLessOne);
  }
  Registers fastCall = s.call, watchedCall = s.call;
  fast->interrupt(0x10, fastCall);
  watched->interrupt(0x10, watchedCall);
  ScrollCellByCell(*reference, s.call);
  if (auto at = FirstDifference(*fast, *reference)) return at;
  return FirstDifference(*watched, *reference);
}

Registers ScrollCall(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  Registers r{};
  r.ah = 0x06;
  r.al = lines;
  r.bh = attribute;
  r.ch = top;
  r.cl = left;
  r.dh = bottom;
  r.dl = right;
  return r;
}

TEST(AScroll, LeavesTheBytesOfACellAtATimeWhereverTheDataAreaPutsThePage) {
  std::mt19937 random(20260101);
  auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
  std::vector<uint8_t> screen(0x10000);
  // Rows 255 cells wide and 128 lines up: each source row starts 256 bytes
  // (65,280 bytes, cut to 16 bits) before the row it goes to, so that a row
  // copied a cell at a time reads cells it has just written.
  std::vector<ScrollSetting> settings = {{0xFF, 0, 0, 0xFF, ScrollCall(128, 0x1E, 0, 0, 200, 254)},
                                         {0xFF, 0, 0, 0xFF, ScrollCall(0, 0x1E, 0, 0, 255, 255)},
                                         {0x00, 0x1234, 3, 0x10, ScrollCall(1, 0x1E, 0, 0, 255, 255)}};
  for (int trial = 0; trial < 200; ++trial) {
    // Every other one the screen as the BIOS leaves it; else what a
    // program may leave: any width, page size, page and number of rows.
    bool hostile = trial % 2 == 1;
    ScrollSetting s{};
    s.columns = hostile ? byte() : 80;
    s.pageSize = hostile ? static_cast<uint16_t>(random()) : 0x1000;
    s.page = hostile ? byte() : static_cast<uint8_t>(random() % 8);
    s.rowsLessOne = hostile ? byte() : 24;
    uint8_t top = static_cast<uint8_t>(byte() % (hostile ? 256 : 25));
    uint8_t left = static_cast<uint8_t>(byte() % (hostile ? 256 : 80));
    s.call = ScrollCall(static_cast<uint8_t>(trial % 5 == 0 ? 0 : byte() % (hostile ? 256 : 26)), byte(), top, left,
                        static_cast<uint8_t>(top + byte() % (hostile ? 256 : 25)),
                        static_cast<uint8_t>(left + byte() % (hostile ? 256 : 80)));
    settings.push_back(s);
  }
  for (size_t i = 0; i < settings.size(); ++i) {
    for (uint8_t& b : screen) b = byte();
    ASSERT_EQ(ScrollAgainstCellByCell(settings[i], screen), std::nullopt) << "setting " << i;
  }
}

}  // namespace
