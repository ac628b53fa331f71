// VESTRA on a simulated PC, the switch road: what goes to standard output, byte
// for byte; what the COM port table holds afterwards, read back from raw
// memory at 0000:0400; and the order of the single-byte stores against the
// lines that report them, from the machine's record.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_runner.h"
#include "tests/vestra/program_run.h"

using program_runner::Lines;
using program_runner::OutputWrites;
using vestra_tests::RunVestra;

namespace {

using case_table::CaseName;
using case_table::PrintTo;

// Its length matters to kFull below, whose limits are counted from the start of this line.
const std::string& Banner = expected_texts::VestraBanner;

// Words the table holds before each run, chosen so that an entry that changes
// shows it and an entry that must stay can be told from any value VESTRA writes.
constexpr uint16_t Seed[4] = {0x1111, 0x2222, 0x3333, 0x4444};
// This word of the BIOS data area carries a count of serial ports, so a program that changes the
// table might be expected to adjust it. The tests hold that VESTRA leaves it as it was.
constexpr uint16_t SeedEquipment = 0xD426;

// Call before the run. The writes made here must stay out of the record of stores, since
// ExpectedTrace starts with the banner and has no entry for them.
void SeedTable(sim::Machine& machine, const uint16_t (&words)[4]) {
  for (int i = 0; i < 4; ++i) machine.physWriteWord(addresses::SerialPortTable + 2 * i, words[i]);
  machine.physWriteWord(addresses::EquipmentWord, SeedEquipment);
}

// One single-byte store, as a value that EXPECT_EQ can compare whole, so that a wrong address and
// a wrong byte show up in the same failure.
struct Store {
  uint32_t address;
  uint8_t value;
  bool operator==(const Store&) const = default;
};

// Lets a failed comparison print, for example, [400h]=F8h instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Store& s) {
  char text[32];
  std::snprintf(text, sizeof text, "[%03Xh]=%02Xh", s.address, s.value);
  return os << text;
}

// The two stores each message stands for: low byte, then high byte.
std::vector<Store> StoresOf(const std::string& message) {
  // The addresses and bytes are written out as literals, so the expectation does not depend on the
  // constants used elsewhere to seed and read the table.
  struct Row {
    const char* message;
    uint32_t low;
    uint8_t lowByte;
    uint8_t highByte;
  };
  // A port word is stored low byte first: COM1 at 3F8h gives F8h at 400h and 03h at 401h. A
  // removal stores two zero bytes, not one.
  static const Row rows[] = {
      {"COM1 added", 0x400, 0xF8, 0x03},   {"COM2 added", 0x402, 0xF8, 0x02},
      {"COM3 added", 0x404, 0xE8, 0x03},   {"COM4 added", 0x406, 0xE8, 0x02},
      {"COM1 removed", 0x400, 0x00, 0x00}, {"COM2 removed", 0x402, 0x00, 0x00},
      {"COM3 removed", 0x404, 0x00, 0x00}, {"COM4 removed", 0x406, 0x00, 0x00},
  };
  for (const Row& row : rows) {
    if (message == row.message) return {{row.low, row.lowByte}, {row.low + 1, row.highByte}};
  }
  // A misspelt message in a case table fails by name here, instead of as a puzzling difference
  // between two traces.
  ADD_FAILURE() << "no such message in the test's table: " << message;
  return {};
}

// The stores and output writes of a run, in the order the machine saw them.
std::vector<std::string> StoresAndWrites(const sim::Machine& machine) {
  // Putting stores and writes into one list is what makes their order testable; comparing each
  // kind alone could not tell a message printed before its store from one printed after it.
  std::vector<std::string> trace;
  for (const sim::Event& event : machine.record().events()) {
    if (event.kind == sim::Event::Kind::LowMemoryWrite) {
      char text[32];
      std::snprintf(text, sizeof text, "store [%03Xh]=%02Xh", event.address, event.value);
      trace.push_back(text);
    } else if (event.kind == sim::Event::Kind::StandardOutput) {
      // The line end is spelt out so that a failure message stays on one line.
      trace.push_back("write \"" + (event.bytes == "\r\n" ? std::string("CRLF") : event.bytes) + "\"");
    }
  }
  return trace;
}

// For "COM1 added" this yields store [400h]=F8h, store [401h]=03h, write "COM1 added", write
// "CRLF". The text is compared as it stands, so the format strings here and in StoresAndWrites
// must stay alike. The run closes with an empty line, which is still two writes, the first of them
// of no bytes.
std::vector<std::string> ExpectedTrace(const std::vector<std::string>& messages) {
  std::vector<std::string> trace = {"write \"" + Banner + "\"", "write \"CRLF\""};
  for (const std::string& message : messages) {
    for (const Store& store : StoresOf(message)) {
      char text[32];
      std::snprintf(text, sizeof text, "store [%03Xh]=%02Xh", store.address, store.value);
      trace.push_back(text);
    }
    trace.push_back("write \"" + message + "\"");
    trace.push_back("write \"CRLF\"");
  }
  trace.push_back("write \"\"");
  trace.push_back("write \"CRLF\"");
  return trace;
}

// The empty string at the end becomes a bare line end when Lines joins the list, so a run without
// switches still prints two lines.
std::vector<std::string> WithBannerAndEmptyLine(const std::vector<std::string>& messages) {
  std::vector<std::string> lines = {Banner};
  lines.insert(lines.end(), messages.begin(), messages.end());
  lines.push_back("");
  return lines;
}

// One row serves four tests, so messages and table must describe the same run: the messages also
// give the expected stores, and table holds what those stores leave of the seed.
struct TailCase {
  const char* name;
  std::string tail;  // as DOS stores it: what was typed after the name
  std::vector<std::string> messages;
  uint16_t table[4];  // the words afterwards, from the seed
};

// Each test of this suite runs on a fresh machine for each row of kTails, so nothing carries over
// from one tail to the next.
class VestraTails : public testing::TestWithParam<TailCase> {};

// Compares all of the output at once, so an extra, missing or reordered line fails as well as a
// wrong one.
TEST_P(VestraTails, PrintsTheBannerOneLinePerChangeAndAnEmptyLine) {
  const TailCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  SeedTable(machine, Seed);
  hosted::Outcome outcome = RunVestra(machine, c.tail);

  EXPECT_EQ(machine.standardOutput().bytes(), Lines(WithBannerAndEmptyLine(c.messages)));
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// Reads the words back from memory, which catches a store that was reported but went to the wrong
// entry, and compares the entries that no switch named with their seeds.
TEST_P(VestraTails, LeavesTheTableWithTheNamedEntriesChanged) {
  const TailCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  SeedTable(machine, Seed);
  RunVestra(machine, c.tail);

  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(machine.physReadWord(addresses::SerialPortTable + 2 * i), c.table[i]) << "COM" << i + 1;
  }
  EXPECT_EQ(machine.physReadWord(addresses::EquipmentWord), SeedEquipment);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// The table alone cannot show this order. A message printed first, or a high byte stored first,
// would leave the same words behind.
TEST_P(VestraTails, StoresLowByteThenHighByteAndThenPrintsTheMessage) {
  const TailCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  SeedTable(machine, Seed);
  RunVestra(machine, c.tail);

  EXPECT_EQ(StoresAndWrites(machine), ExpectedTrace(c.messages));
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// The table is not seeded because only the interrupt calls are examined. INT 10h AH=06h and INT
// 21h AH=06h belong to the help road; without a question mark neither may occur, and the program
// ends once, with exit code 0.
TEST_P(VestraTails, NeverTouchesTheScreenThroughTheBios) {
  const TailCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  RunVestra(machine, c.tail);
  EXPECT_EQ(program_runner::Calls(machine, 0x10, 0x06).size(), 0u) << "cleared the screen";
  EXPECT_EQ(program_runner::Calls(machine, 0x21, 0x06).size(), 0u) << "read a key";
  std::vector<sim::Event> ends = program_runner::Calls(machine, 0x21, 0x4C);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].in.al, 0);
}

// The rows fit a search of the upper-cased tail for each switch, additions first and then
// removals, both from COM1 to COM4. So " /1 /R1" and " /R1 /1" both end with 0000h, a repeated
// switch acts once, " /10" counts as /1, and " /12" does not contain /2. In " /R1" the R parts
// slash and digit, so it adds nothing. A blank after the slash or the R breaks the switch.
const TailCase kTails[] = {
    {"NothingTyped", "", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"OnlyBlanks", "   \t ", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"AddCom1", " /1", {"COM1 added"}, {0x03F8, 0x2222, 0x3333, 0x4444}},
    {"AddCom2", " /2", {"COM2 added"}, {0x1111, 0x02F8, 0x3333, 0x4444}},
    {"TheHelpsExample", " /3 /4", {"COM3 added", "COM4 added"}, {0x1111, 0x2222, 0x03E8, 0x02E8}},
    {"TableOrderNotCommandLineOrder", " /4 /3", {"COM3 added", "COM4 added"}, {0x1111, 0x2222, 0x03E8, 0x02E8}},
    {"LowerCaseRemove", " /r2", {"COM2 removed"}, {0x1111, 0x0000, 0x3333, 0x4444}},
    {"NoSeparatorsNeeded", " /1/2/3/4", {"COM1 added", "COM2 added", "COM3 added", "COM4 added"},
     {0x03F8, 0x02F8, 0x03E8, 0x02E8}},
    {"AddThenRemove", " /1 /R1", {"COM1 added", "COM1 removed"}, {0x0000, 0x2222, 0x3333, 0x4444}},
    {"RemoveThenAddActsInTableOrder", " /R1 /1", {"COM1 added", "COM1 removed"}, {0x0000, 0x2222, 0x3333, 0x4444}},
    {"RepeatedSwitchActsOnce", " /2 /2", {"COM2 added"}, {0x1111, 0x02F8, 0x3333, 0x4444}},
    {"SlashTenContainsSlashOne", " /10", {"COM1 added"}, {0x03F8, 0x2222, 0x3333, 0x4444}},
    {"SlashTwelveAddsCom1Only", " /12", {"COM1 added"}, {0x03F8, 0x2222, 0x3333, 0x4444}},
    {"R12RemovesCom1Only", " /R12", {"COM1 removed"}, {0x0000, 0x2222, 0x3333, 0x4444}},
    {"R1DoesNotAdd", " /R1", {"COM1 removed"}, {0x0000, 0x2222, 0x3333, 0x4444}},
    {"SlashFive", " /5", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"SlashR5", " /R5", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"LoneSlash", " /", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"SlashBlankDigit", " / 1", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"SlashRBlankDigit", " /R 1", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"WordsWithoutSwitches", " add com1 please", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"BackslashIsNoSwitch", " \\1", {}, {0x1111, 0x2222, 0x3333, 0x4444}},
    {"RemoveAll", " /R1/R2/R3/R4", {"COM1 removed", "COM2 removed", "COM3 removed", "COM4 removed"},
     {0x0000, 0x0000, 0x0000, 0x0000}},
    {"EverySwitchAddsThenRemoves", " /r4 /r3 /r2 /r1 /4 /3 /2 /1",
     {"COM1 added", "COM2 added", "COM3 added", "COM4 added", "COM1 removed", "COM2 removed", "COM3 removed",
      "COM4 removed"},
     {0x0000, 0x0000, 0x0000, 0x0000}},
    {"MixedCaseAnywhereInText", " x/r3y/2z", {"COM2 added", "COM3 removed"}, {0x1111, 0x02F8, 0x0000, 0x4444}},
    {"LeadingTab", "\t/4", {"COM4 added"}, {0x1111, 0x2222, 0x3333, 0x02E8}},
    {"TrailingBlanks", " /3   ", {"COM3 added"}, {0x1111, 0x2222, 0x03E8, 0x4444}},
    {"SwitchAtTheVeryEndOfALongTail", " " + std::string(122, 'x') + "/4", {"COM4 added"},
     {0x1111, 0x2222, 0x3333, 0x02E8}},
};

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tails, VestraTails, testing::ValuesIn(kTails), CaseName<TailCase>);

// --- Entries that already hold the value -----------------------------------------

TEST(Vestra, RemovingAnAbsentPortStillStoresBothZeroBytesAndSaysSo) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // COM3 starts at zero, so the word looks the same before and after the run. Only the record can
  // show that the two stores were made.
  SeedTable(machine, {0x03F8, 0x02F8, 0x0000, 0x0000});
  RunVestra(machine, " /R3");
  EXPECT_EQ(machine.standardOutput().bytes(), Lines({Banner, "COM3 removed", ""}));
  std::vector<sim::Event> stores = machine.record().only(sim::Event::Kind::LowMemoryWrite);
  ASSERT_EQ(stores.size(), 2u);
  // The inner parentheses keep the commas of the braces from being taken as further macro
  // arguments.
  EXPECT_EQ((Store{stores[0].address, stores[0].value}), (Store{0x404, 0x00}));
  EXPECT_EQ((Store{stores[1].address, stores[1].value}), (Store{0x405, 0x00}));
  EXPECT_EQ(machine.physReadWord(0x404), 0x0000);
}

TEST(Vestra, AddingAPresentPortRewritesTheSameValueAndSaysSo) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  SeedTable(machine, {0x03F8, 0x02F8, 0x0000, 0x0000});
  // The entry already holds 03F8h. Skipping the store, or the message, because nothing changes
  // would fail this test.
  RunVestra(machine, " /1");
  EXPECT_EQ(machine.standardOutput().bytes(), Lines({Banner, "COM1 added", ""}));
  std::vector<sim::Event> stores = machine.record().only(sim::Event::Kind::LowMemoryWrite);
  // Exactly two stores: the other three entries may not be rewritten, even with the values they
  // already have.
  ASSERT_EQ(stores.size(), 2u);
  EXPECT_EQ((Store{stores[0].address, stores[0].value}), (Store{0x400, 0xF8}));
  EXPECT_EQ((Store{stores[1].address, stores[1].value}), (Store{0x401, 0x03}));
  EXPECT_EQ(machine.physReadWord(0x400), 0x03F8);
}

TEST(Vestra, ReadsASwitchInTheLastBytesOfAFull127ByteTail) {
  // DOS stores at most 126 typed bytes, but the length byte may say 127: the
  // tail then runs from 81h to FFh of the prefix, and all of it counts.
  sim::Machine machine(sim::machines::VgaAnalogColour());
  SeedTable(machine, Seed);
  // One blank, 124 letters and the two characters of the switch make 127, which puts the digit in
  // the very last byte of the prefix.
  std::string tail = " " + std::string(124, 'x') + "/4";
  ASSERT_EQ(tail.size(), 127u);
  // Length and bytes are put into the prefix directly, before the program starts. With all 127
  // bytes used no room is left for a closing carriage return, so the end of the tail can come from
  // the length byte alone.
  machine.physWriteByte(addresses::CommandTailLength, 127);
  for (size_t i = 0; i < tail.size(); ++i) machine.physWriteByte(addresses::CommandTailBytes + i, tail[i]);
  hosted::Outcome outcome = hosted::RunProgram(machine, [] { StartProgram(PortTableMain); });
  EXPECT_EQ(machine.standardOutput().bytes(), Lines({Banner, "COM4 added", ""}));
  EXPECT_EQ(machine.physReadWord(0x406), 0x02E8);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// --- Nothing else of low memory ---------------------------------------------------

struct UntouchedCase {
  const char* name;
  std::string tail;
  // Each address is listed once, even if the run stores to it twice. It serves both as the list of
  // bytes allowed to change and as the basis for the number of stores.
  std::vector<uint32_t> written;  // the bytes the switches name
};

class VestraLeavesLowMemory : public testing::TestWithParam<UntouchedCase> {};

// Works from both sides: memory outside the named bytes must equal the copy taken before the run,
// and each recorded store must hit a named byte. The second check catches a stray store that
// happened to write the value already there.
TEST_P(VestraLeavesLowMemory, ChangesNoByteOfTheBiosDataAreaOrInterruptTableButTheNamedEntries) {
  const UntouchedCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // Redirected, so that the BIOS teletype does not move the cursor in the data area.
  machine.standardOutput().redirect();
  SeedTable(machine, Seed);
  // Covers the interrupt table, 000h to 3FFh, and the BIOS data area, 400h to 4FFh.
  std::span<const uint8_t> low = machine.memory(0, 0x500);
  // A span owns no bytes of its own, so the contents have to be copied before the run to have
  // something to compare with.
  std::vector<uint8_t> before(low.begin(), low.end());
  RunVestra(machine, c.tail);

  for (uint32_t address = 0; address < 0x500; ++address) {
    bool named = false;
    for (uint32_t w : c.written) named = named || w == address;
    if (named) continue;
    EXPECT_EQ(machine.physReadByte(address), before[address]) << "byte at " << std::hex << address << "h changed";
  }
  std::vector<sim::Event> stores = machine.record().only(sim::Event::Kind::LowMemoryWrite);
  // Eight addresses mean that all switches were given, so each byte is stored once by the addition
  // and once by the removal: 16 stores. With fewer addresses each is stored once, as " /2" gives
  // two. A new row that names eight bytes but writes each once would need this rule changed.
  ASSERT_EQ(stores.size(), c.written.size() == 8 ? 16u : c.written.size());
  for (const sim::Event& store : stores) {
    bool named = false;
    for (uint32_t w : c.written) named = named || w == store.address;
    EXPECT_TRUE(named) << "stored at " << std::hex << store.address << "h";
  }
  EXPECT_EQ(machine.physReadWord(addresses::EquipmentWord), SeedEquipment);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// The addresses come in pairs, since a switch writes both bytes of its word. A row listing half a
// pair would fail on the other half.
const UntouchedCase kUntouched[] = {
    {"NoSwitch", " hello", {}},
    {"Com2Only", " /2", {0x402, 0x403}},
    {"Com3AndCom4", " /3 /4", {0x404, 0x405, 0x406, 0x407}},
    {"EverySwitch", " /1/2/3/4/R1/R2/R3/R4", {0x400, 0x401, 0x402, 0x403, 0x404, 0x405, 0x406, 0x407}},
};

INSTANTIATE_TEST_SUITE_P(Runs, VestraLeavesLowMemory, testing::ValuesIn(kUntouched), CaseName<UntouchedCase>);

TEST(Vestra, LeavesInterruptsEnabledThroughTheTableWrites) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  RunVestra(machine, " /1/2/3/4");
  // Masking interrupts around the stores and enabling them again would leave the final state
  // unchanged, so each recorded change of the flag is examined as well as the state at the end.
  for (const sim::Event& event : machine.record().only(sim::Event::Kind::InterruptFlag)) {
    EXPECT_TRUE(event.interruptsEnabled) << "interrupts were masked during the run";
  }
  EXPECT_TRUE(machine.interruptsEnabled());
}

TEST(Vestra, ActsTheSameOnAMonochromeAdapter) {
  sim::Machine machine(sim::machines::MonochromeDisplayAdapter());
  SeedTable(machine, Seed);
  // The removal is typed first but reported second: additions come before removals on this adapter
  // too.
  hosted::Outcome outcome = RunVestra(machine, " /R2 /4");
  EXPECT_EQ(machine.standardOutput().bytes(), Lines({Banner, "COM4 added", "COM2 removed", ""}));
  EXPECT_EQ(machine.physReadWord(0x402), 0x0000);
  EXPECT_EQ(machine.physReadWord(0x406), 0x02E8);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// --- Standard output that goes elsewhere or fails ---------------------------------

TEST(Vestra, RedirectedOutputHoldsExactlyTheLinesAndTheScreenIsNotWritten) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  // 4000 bytes are the 25 x 80 cells of the first colour text page, two bytes each. The span looks
  // at the machine's memory, so reading it again after the run gives the new contents, and the
  // copy below keeps the old.
  std::span<const uint8_t> page0 = machine.memory(0xB8000, 4000);
  std::vector<uint8_t> screen(page0.begin(), page0.end());
  hosted::Outcome outcome = RunVestra(machine, " /3 /4");
  EXPECT_EQ(machine.standardOutput().bytes(), Lines({Banner, "COM3 added", "COM4 added", ""}));
  EXPECT_EQ(std::vector<uint8_t>(page0.begin(), page0.end()), screen);
  EXPECT_EQ(machine.physReadWord(0x404), 0x03E8);
  EXPECT_EQ(machine.physReadWord(0x406), 0x02E8);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(Vestra, OnTheConsoleTheLinesAppearOnTheScreen) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  RunVestra(machine, " /1");
  // Collects the characters of a row from its left edge, stepping over the attribute byte that
  // follows each one.
  auto row = [&](int r, size_t length) {
    std::string text;
    for (size_t col = 0; col < length; ++col)
      text += static_cast<char>(machine.physReadByte(0xB8000 + 2 * (r * 80 + col)));
    return text;
  };
  EXPECT_EQ(row(0, Banner.size()), Banner);
  // The message has ten characters; the eleventh shows that nothing is printed after it.
  EXPECT_EQ(row(1, 11), "COM1 added ");
  EXPECT_EQ(row(2, 4), "    ");
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0 + 1), 3);  // below the empty line
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0), 0);
}

TEST(Vestra, AClosedOutputLosesTheLinesButTheTableIsStillWritten) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().closeHandle();
  SeedTable(machine, Seed);
  hosted::Outcome outcome = RunVestra(machine, " /2 /R4");
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  // Every line is still attempted, text and line end.
  EXPECT_EQ(OutputWrites(machine),
            (std::vector<std::string>{Banner, "\r\n", "COM2 added", "\r\n", "COM4 removed", "\r\n", "", "\r\n"}));
  // The table must change although no message could be delivered: a failed write may not stop the
  // switches that follow.
  EXPECT_EQ(machine.physReadWord(0x402), 0x02F8);
  EXPECT_EQ(machine.physReadWord(0x406), 0x0000);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

struct FullCase {
  const char* name;
  // Bytes that standard output accepts before the disk counts as full.
  size_t room;
};

class VestraOnAFullDisk : public testing::TestWithParam<FullCase> {};

// A write that meets the limit keeps the part that fits, so the output is a plain prefix of the
// full text. The program must still attempt the eight writes of its four lines and make both
// changes to the table.
TEST_P(VestraOnAFullDisk, KeepsWhatFitsAndStillChangesTheTable) {
  const FullCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  machine.standardOutput().limitTo(c.room);
  SeedTable(machine, Seed);
  hosted::Outcome outcome = RunVestra(machine, " /1 /3");
  // substr cuts at the end of the string by itself, so a limit equal to the full length gives the
  // whole text.
  std::string all = Lines({Banner, "COM1 added", "COM3 added", ""});
  EXPECT_EQ(machine.standardOutput().bytes(), all.substr(0, c.room));
  EXPECT_EQ(OutputWrites(machine).size(), 8u);
  EXPECT_EQ(machine.physReadWord(0x400), 0x03F8);
  EXPECT_EQ(machine.physReadWord(0x404), 0x03E8);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// The full text is 95 bytes: 67 for the banner, 10 for each of the two messages, and four line
// ends of 2. A limit of 67 stops before the first line end, 73 lets through that line end and
// "COM1", and 94 loses the final line feed. A banner of another length moves these limits.
const FullCase kFull[] = {
    {"NoRoom", 0},
    {"PartOfTheBanner", 10},
    {"BannerWithoutItsLineEnd", 67},
    {"BannerAndPartOfAMessage", 73},
    {"AllButTheLastByte", 94},
    {"ExactlyEnough", 95},
};

INSTANTIATE_TEST_SUITE_P(Rooms, VestraOnAFullDisk, testing::ValuesIn(kFull), CaseName<FullCase>);

// --- A full string space ------------------------------------------------------------

// VESTRA's own runs never fill the string space. Here a string made before its
// main flow leaves room for the command tail and its upper-case copy, twice
// the tail's length, and nothing more: no message fits there, even after
// compaction (every tail here is shorter than the shortest message). Each is still printed whole, and the table written.
struct FullSpaceCase {
  const char* name;
  std::string tail;
  std::vector<std::string> messages;
  uint16_t table[4];
};

// Each row gets its own machine and its own filler, sized from the length of that row's tail.
class VestraAtAFullStringSpace : public testing::TestWithParam<FullSpaceCase> {};

TEST_P(VestraAtAFullStringSpace, PrintsEveryMessageWholeAndChangesTheTable) {
  const FullSpaceCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  SeedTable(machine, Seed);
  machine.setCommandTail(c.tail);
  // For " /3" this is 2 x 2 = 4 bytes, and for " /2/R3" it is 2 x 5 = 10. The tail must begin with
  // exactly one blank; an empty one would make the subtraction wrap.
  const uint16_t room = static_cast<uint16_t>(2 * (c.tail.size() - 1));  // the tail without its leading blank
  uint16_t freeBefore = 0;
  // Made outside the flow, because the program's end jumps out of the lambda and would skip the
  // destructor of a string created inside it.
  const std::string fillerBytes(StringSpaceSize - room, 'x');
  hosted::Outcome outcome = program_runner::RunFlow(machine, [&] {
    // A plain descriptor: the program's end leaves this frame by a jump, with
    // nothing to destroy, and the space goes with the program.
    String filler{};
    MakeString(&filler, reinterpret_cast<const uint8_t*>(fillerBytes.data()),
               static_cast<uint16_t>(fillerBytes.size()));
    // Has to be read between the filler and the main flow: earlier the space is not yet filled,
    // and later the program may have used it or ended.
    freeBefore = StringSpaceFree();
    PortTableMain();
  });

  // Proves the setup: if the filler had left more room, a message might fit after all and the
  // checks below would say nothing about a full space.
  EXPECT_EQ(freeBefore, room);
  EXPECT_EQ(machine.standardOutput().bytes(), Lines(WithBannerAndEmptyLine(c.messages)));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(machine.physReadWord(addresses::SerialPortTable + 2 * i), c.table[i]) << "COM" << i + 1;
  }
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// The rows cover an addition, a removal and both together, so both kinds of message are printed
// with the space full, and a second message follows a first.
const FullSpaceCase kFullSpaces[] = {
    {"OneAddition", " /3", {"COM3 added"}, {0x1111, 0x2222, 0x03E8, 0x4444}},
    {"OneRemoval", " /R4", {"COM4 removed"}, {0x1111, 0x2222, 0x3333, 0x0000}},
    {"AnAdditionAndARemoval", " /2/R3", {"COM2 added", "COM3 removed"}, {0x1111, 0x02F8, 0x0000, 0x4444}},
};

INSTANTIATE_TEST_SUITE_P(Tails, VestraAtAFullStringSpace, testing::ValuesIn(kFullSpaces),
                         CaseName<FullSpaceCase>);

}  // namespace
