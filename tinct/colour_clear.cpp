#include "tinct/colour_clear.h"

#include "runtime/console.h"
#include "runtime/number.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "tinct/box_fill.h"
#include "tinct/texts.h"
#include "tinct/tick_pause.h"

namespace {

struct Colour {
  const char* word;
  const char* shortForm;
  int16_t foreground;
};

// Compared in this order, each word before its short form.
constexpr Colour Colours[] = {
    {"BLUE", "B", 9},
    {"RED", "R", 12},
    {"GREEN", "G", 10},
    {"YELLOW", "Y", 14},
    {"WHITE", "W", 15},
};

// What the command tail asks for.
struct Request {
  String colourWord;
  int32_t beepCount = 0;
};

[[noreturn]] void ShowHelp() {
  ClearScreen();
  PrintLines(HelpScreen, HelpLines);
  EndProgram();
}

[[noreturn]] void ShowError() {
  PrintLines(ErrorMessage, ErrorLines);
  EndProgram();
}

bool Equal(const String& a, const char* b) { return CompareText(a, TextOf(b)) == Ordering::Equal; }

// The foreground of the colour `word` names, or 0 when it names none.
int16_t LookUpColour(const String& word) {
  for (const Colour& colour : Colours) {
    if (Equal(word, colour.word) || Equal(word, colour.shortForm)) return colour.foreground;
  }
  return 0;
}

// The colour word is everything before the first space; the beep count is
// the number at the start of everything after it.
Request ReadRequest(const String& commandText) {
  Request request;
  int16_t spacePosition = FindText(commandText, " ");
  if (spacePosition > 0) {
    request.colourWord = LeftText(commandText, spacePosition - 1);
    request.beepCount = RoundToLong(ParseNumber(MidText(commandText, spacePosition + 1, 32767)));
  } else {
    request.colourWord = commandText;
  }
  return request;
}

void PaintScreen(int16_t foreground) {
  const int16_t background = 0;
  const int16_t attribute = MakeAttribute(foreground, background);
  const int16_t top = 1, left = 1, bottom = 23, right = 80;
  const int16_t fullBlock = 219;
  FillBox(top, left, bottom, right, attribute, fullBlock);
}

void SoundBeeps(int32_t beepCount) {
  if (CompareLong(beepCount, 0) != Ordering::Greater) return;
  const int16_t pause = 9;
  // Counted with a test for the last sound rather than one past it, so the
  // largest count does not overflow the counter.
  for (int32_t beepCounter = 1;; ++beepCounter) {
    Beep();
    PauseTicks(pause);
    if (CompareLong(beepCounter, beepCount) == Ordering::Equal) break;
  }
}

}  // namespace

void ColourClearMain() {
  String commandText = TrimLeft(TrimRight(UpperCase(CommandTail())));
  if (FindText(commandText, "?") != 0) ShowHelp();

  Request request = ReadRequest(commandText);
  int16_t foreground = LookUpColour(request.colourWord);
  if (foreground == 0) ShowError();

  ClearScreen();
  PaintScreen(foreground);
  SoundBeeps(request.beepCount);
  LocateCursor(24, 1);
  EndProgram();
}
