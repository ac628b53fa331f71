#include "vestra/port_table.h"

#include "platform/pc.h"
#include "runtime/console.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "vestra/texts.h"

#define Switches 8
#define Ports 4

static String commandText PROGRAM_STATE;
static String key PROGRAM_STATE;

/* Switch `i` of eight, tested in this order so that the messages come in
   table order whatever the order on the command line: /1 to /4 add COM1 to
   COM4, /R1 to /R4 remove them. */
static bool Removes(uint8_t i) { return i >= Ports; }
static uint8_t PortDigit(uint8_t i) { return (uint8_t)('1' + (i & (Ports - 1))); }

/* Whether the command text holds switch `i`: /1 to /4, or /R1 to /R4. */
static bool Mentions(uint8_t i) {
  uint8_t text[3];
  text[0] = '/';
  text[1] = 'R';
  text[2] = PortDigit(i);
  if (!Removes(i)) text[1] = text[2];
  return FindBytes(&commandText, text, Removes(i) ? 3 : 2, 1) > 0;
}

static const uint16_t StandardBasePorts[Ports] = {Com1BasePort, Com2BasePort, Com3BasePort, Com4BasePort};

static void WaitForKey(void) {
  do {
    PollKey(&key);
  } while (key.length == 0);
}

static void ShowHelp(void) {
  ClearScreen();
  PrintLines(HelpPageOne);
  WaitForKey();
  ClearScreen();
  PrintLines(HelpPageTwo);
  EndProgram();
}

/* Writes the entry low byte first, then says what changed: an added port's
   entry is its standard base port, a removed port's 0. The line is made in an
   array of its own, where the digit always has its place: it needs no room in
   the string space, which may be full. */
static void ApplySwitch(uint8_t i) {
  uint16_t entry = (uint16_t)(SerialPortTableLinear + 2 * (i & (Ports - 1)));
  uint16_t value = Removes(i) ? 0 : StandardBasePorts[i & (Ports - 1)];
  static char message[] = "COM? removed";
  PokeByte(InterruptTableSegment, entry, (int16_t)(value & 0xFF));
  PokeByte(InterruptTableSegment, (uint16_t)(entry + 1), (int16_t)(value >> 8));
  message[3] = (char)PortDigit(i);
  memcpy(message + 5, Removes(i) ? "removed" : "added", Removes(i) ? sizeof "removed" : sizeof "added");
  PrintLines(message);
}

void PortTableMain(void) {
  uint8_t i;
  PrintLines(Banner);
  CommandTail(&commandText);
  UpperCase(&commandText, &commandText);
  if (FindBytes(&commandText, (const uint8_t *)"?", 1, 1) > 0) ShowHelp();
  for (i = 0; i < Switches; ++i) {
    if (Mentions(i)) ApplySwitch(i);
  }
  PrintLines("\n"); /* an empty line */
  EndProgram();
}
