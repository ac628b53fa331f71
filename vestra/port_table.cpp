#include "vestra/port_table.h"

#include "platform/pc.h"
#include "runtime/console.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "vestra/texts.h"

namespace {

constexpr uint8_t Switches = 8;
constexpr uint8_t Ports = 4;

// Switch `i` of eight, tested in this order so that the messages come in
// table order whatever the order on the command line: /1 to /4 add COM1 to
// COM4, /R1 to /R4 remove them.
bool Removes(uint8_t i) { return i >= Ports; }
uint8_t PortDigit(uint8_t i) { return static_cast<uint8_t>('1' + (i & (Ports - 1))); }

// Whether the command text holds switch `i`: /1 to /4, or /R1 to /R4.
bool Mentions(const String& commandText, uint8_t i) {
  uint8_t text[3] = {'/', 'R', PortDigit(i)};
  if (!Removes(i)) text[1] = text[2];
  return FindBytes(commandText, text, Removes(i) ? 3 : 2) > 0;
}

constexpr uint16_t StandardBasePorts[Ports] = {pc::Com1BasePort, pc::Com2BasePort, pc::Com3BasePort,
                                               pc::Com4BasePort};

// An added port's entry is its standard base port; a removed port's is 0.
uint16_t EntryValue(uint8_t i) {
  if (Removes(i)) return 0;
  return StandardBasePorts[i & (Ports - 1)];
}

void WaitForKey() {
  while (PollKey().length() == 0) {
  }
}

[[noreturn]] void ShowHelp() {
  ClearScreen();
  PrintLines(HelpPageOne);
  WaitForKey();
  ClearScreen();
  PrintLines(HelpPageTwo);
  EndProgram();
}

// Writes the entry low byte first, then says what changed. The line is made
// in an array of its own, where the digit always has its place: it needs no
// room in the string space, which may be full.
void ApplySwitch(uint8_t i) {
  const uint16_t entry = pc::SerialPortTableLinear + 2 * (i & (Ports - 1));
  const uint16_t value = EntryValue(i);
  PokeByte(pc::InterruptTableSegment, entry, static_cast<int16_t>(value & 0xFF));
  PokeByte(pc::InterruptTableSegment, entry + 1, static_cast<int16_t>(value >> 8));
  char message[] = "COM? removed";
  message[3] = static_cast<char>(PortDigit(i));
  if (!Removes(i)) __builtin_memcpy(message + 5, "added", sizeof "added");
  PrintLines(message);
}

}  // namespace

void PortTableMain() {
  PrintLines(Banner);
  String commandText = UpperCase(CommandTail());
  if (FindText(commandText, "?") > 0) ShowHelp();
  for (uint8_t i = 0; i < Switches; ++i) {
    if (Mentions(commandText, i)) ApplySwitch(i);
  }
  PrintLines("\n");  // an empty line
  EndProgram();
}
