#include "vestra/port_table.h"

#include "platform/pc.h"
#include "runtime/console.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "vestra/texts.h"

namespace {

// One switch: the entry of the serial port table it writes, and what it says.
struct Switch {
  const char* text;
  uint16_t lowByteOffset;  // in segment 0000h; the high byte follows it
  uint8_t lowByte;
  uint8_t highByte;
  const char* message;
};

// Tested in this order, so the messages come in table order whatever the
// order on the command line.
constexpr Switch Switches[] = {
    {"/1", pc::SerialPortTableLinear + 0, 0xF8, 0x03, "COM1 added"},
    {"/2", pc::SerialPortTableLinear + 2, 0xF8, 0x02, "COM2 added"},
    {"/3", pc::SerialPortTableLinear + 4, 0xE8, 0x03, "COM3 added"},
    {"/4", pc::SerialPortTableLinear + 6, 0xE8, 0x02, "COM4 added"},
    {"/R1", pc::SerialPortTableLinear + 0, 0x00, 0x00, "COM1 removed"},
    {"/R2", pc::SerialPortTableLinear + 2, 0x00, 0x00, "COM2 removed"},
    {"/R3", pc::SerialPortTableLinear + 4, 0x00, 0x00, "COM3 removed"},
    {"/R4", pc::SerialPortTableLinear + 6, 0x00, 0x00, "COM4 removed"},
};

void WaitForKey() {
  while (CompareText(PollKey(), String()) == Ordering::Equal) {
  }
}

[[noreturn]] void ShowHelp() {
  ClearScreen();
  PrintLines(HelpPageOne, HelpPageOneLines);
  WaitForKey();
  ClearScreen();
  PrintLines(HelpPageTwo, HelpPageTwoLines);
  EndProgram();
}

void ApplySwitch(const Switch& entry) {
  PokeByte(pc::InterruptTableSegment, entry.lowByteOffset, entry.lowByte);
  PokeByte(pc::InterruptTableSegment, entry.lowByteOffset + 1, entry.highByte);
  PrintLine(TextOf(entry.message));
}

}  // namespace

void PortTableMain() {
  PrintLine(TextOf(Banner));
  String commandText = UpperCase(CommandTail());
  if (FindText(commandText, "?") > 0) ShowHelp();
  for (const Switch& entry : Switches) {
    if (FindText(commandText, TextOf(entry.text)) > 0) ApplySwitch(entry);
  }
  PrintLine("");
  EndProgram();
}
