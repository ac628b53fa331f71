#include "tinct/colour_clear.h"

#include "runtime/console.h"
#include "runtime/number.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "tinct/box_fill.h"
#include "tinct/texts.h"
#include "tinct/tick_pause.h"

namespace {

// The colour words, compared in this order, and their foregrounds. Each
// word's short form is its first letter.
constexpr char ColourWords[] = "BLUE\0RED\0GREEN\0YELLOW\0WHITE";
constexpr uint8_t ColourCount = 5;
constexpr int16_t Foregrounds[ColourCount] = {9, 12, 10, 14, 15};

// What the command tail asks for.
struct Request {
  String colourWord;
  int32_t beepCount;
};

[[noreturn]] void ShowHelp() {
  ClearScreen();
  PrintLines(HelpScreen);
  EndProgram();
}

[[noreturn]] void ShowError() {
  PrintLines(ErrorMessage);
  EndProgram();
}

// The foreground of the colour `word` names, in full or by its first
// letter, or 0 when it names none.
int16_t LookUpColour(const String& word) {
  const uint16_t length = word.length();
  const char* colourWord = ColourWords;
  for (uint8_t i = 0; i < ColourCount; ++i) {
    uint16_t wordLength = 0;
    while (colourWord[wordLength] != 0) ++wordLength;
    if ((length == wordLength || length == 1) && __builtin_memcmp(word.bytes(), colourWord, length) == 0) {
      return Foregrounds[i];
    }
    colourWord += wordLength + 1;
  }
  return 0;
}

// The colour word is everything before the first space; the beep count is
// the number at the start of everything after it.
Request ReadRequest(const String& commandText) {
  int16_t spacePosition = FindText(commandText, " ");
  if (spacePosition <= 0) return {commandText, 0};
  return {LeftText(commandText, spacePosition - 1),
          RoundToLong(ParseNumber(MidText(commandText, spacePosition + 1, 32767)))};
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
