#include "tinct/colour_clear.h"

#include "runtime/console.h"
#include "runtime/number.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "tinct/box_fill.h"
#include "tinct/texts.h"
#include "tinct/tick_pause.h"

/* The colour words, compared in this order, and their foregrounds. Each
   word's short form is its first letter. */
static const char ColourWords[] = "BLUE\0RED\0GREEN\0YELLOW\0WHITE";
#define ColourCount 5
static const uint8_t ColourWordLengths[ColourCount] = {4, 3, 5, 6, 5};
static const int16_t Foregrounds[ColourCount] = {9, 12, 10, 14, 15};

/* What the command tail asks for: the colour word is everything before the
   first space; the beep count is the number at the start of everything after it. */
static String commandText PROGRAM_STATE;
static String colourWord PROGRAM_STATE;
static int32_t beepCount PROGRAM_STATE;

static void ShowHelp(void) {
  ClearScreen();
  PrintLines(HelpScreen);
  EndProgram();
}

static void ShowError(void) {
  PrintLines(ErrorMessage);
  EndProgram();
}

/* The foreground of the colour `word` names, in full or by its first
   letter, or 0 when it names none. */
static int16_t LookUpColour(const String *word) {
  const char *candidate = ColourWords;
  uint8_t i;
  for (i = 0; i < ColourCount; ++i) {
    uint8_t length = ColourWordLengths[i];
    if ((word->length == length || word->length == 1) &&
        FindBytes(word, (const uint8_t *)candidate, word->length, 1) == 1) {
      return Foregrounds[i];
    }
    candidate += length + 1;
  }
  return 0;
}

static void ReadRequest(void) {
  String afterSpace;
  Real number;
  int16_t spacePosition = FindBytes(&commandText, (const uint8_t *)" ", 1, 1);
  if (spacePosition <= 0) {
    AssignString(&colourWord, &commandText);
    return;
  }
  LeftText(&colourWord, &commandText, (int16_t)(spacePosition - 1));
  memset(&afterSpace, 0, sizeof afterSpace);
  MidText(&afterSpace, &commandText, (int16_t)(spacePosition + 1), 32767);
  ParseNumber(&afterSpace, &number);
  ReleaseString(&afterSpace);
  beepCount = RoundToLong(&number);
}

/* The arguments of the paint: rows 1 to 23, columns 1 to 80, the full
   block on black. The routines take them by reference. */
enum { Top, Left, Bottom, Right, FullBlock, Background };
static const int16_t Paint[] = {1, 1, 23, 80, 219, 0};

static void PaintScreen(int16_t foreground) {
  int16_t attribute = MakeAttribute(&foreground, &Paint[Background]);
  FillBox(&Paint[Top], &Paint[Left], &Paint[Bottom], &Paint[Right], &attribute, &Paint[FullBlock]);
}

static void SoundBeeps(void) {
  int16_t pause = 9;
  int32_t beepCounter;
  if (CompareLong(beepCount, (int32_t)0) != OrderingGreater) return;
  /* Counted with a test for the last sound rather than one past it, so the
     largest count does not overflow the counter. */
  for (beepCounter = 1;; ++beepCounter) {
    Beep();
    PauseTicks(&pause);
    if (CompareLong(beepCounter, beepCount) == OrderingEqual) break;
  }
}

void ColourClearMain(void) {
  int16_t foreground;
  CommandTail(&commandText);
  UpperCase(&commandText, &commandText);
  TrimRight(&commandText, &commandText);
  TrimLeft(&commandText, &commandText);
  if (FindBytes(&commandText, (const uint8_t *)"?", 1, 1) != 0) ShowHelp();

  ReadRequest();
  foreground = LookUpColour(&colourWord);
  if (foreground == 0) ShowError();

  ClearScreen();
  PaintScreen(foreground);
  SoundBeeps();
  LocateCursor(24, 1);
  EndProgram();
}
