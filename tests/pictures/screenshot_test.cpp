// Pictures of the end screens of TINCT.EXE and VESTRA.EXE run on the emulated
// CPU, written as PNG files and read back through libpng: the picture size of
// each adapter, a painted cell in its colour, a blank cell black, and the
// pixels of a letter against the rows of the console font it comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "sim/machine_names.h"
#include "emulator/runner.h"
#include "pictures/screenshot.h"
#include "tests/pictures/installed_fonts.h"
#include "tests/pictures/png_reader.h"
#include "tests/support/case_table.h"
#include "tests/support/command_run.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

using pictures::Adapter;
using screenshot_test::ColoursIn;
using screenshot_test::Picture;

// Colours are packed as 0xRRGGBB, the form in which the pixels read back are compared. Grey is the
// AAh level that attribute 07h gives a character.
constexpr uint32_t Black = 0x000000, Grey = 0xAAAAAA;

std::string DosExecutable(const char* name) { return std::string(DOS_OUTPUT_DIR) + "/" + name; }

// Builds a path in the test temp directory from suite, test and file name, so tests running side
// by side do not overwrite each other's files. It has to be called from a running test, because
// current_test_info() is null outside one. Asking twice for the same name in one test gives the
// same path.
std::string ScratchFile(const std::string& name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
  // A parameterised test has slashes in its names: "Tinct/PaintedScreens" would otherwise be read
  // as a folder Tinct that does not exist. The loop runs before the temp directory is put in
  // front, so the slashes of that directory stay.
  for (char& c : unique) {
    if (c == '/') c = '_';
  }
  return ::testing::TempDir() + unique;
}

sim::MachineConfig Named(const std::string& name) {
  std::optional<sim::MachineConfig> config = sim::MachineNamed(name);
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. An unknown name
  // marks the test failed, and the default configuration below lets it run on without reading an
  // empty optional.
  EXPECT_TRUE(config) << "no machine named " << name;
  return config.value_or(sim::MachineConfig{});
}

// Runs a DOS executable on `machine`; VESTRA's help waits for a key, and with
// none to come the run ends there.
emulator::Outcome RunProgram(sim::Machine& machine, const char* executable, const std::string& tail) {
  std::optional<std::vector<uint8_t>> file = file_bytes::Read(DosExecutable(executable));
  EXPECT_TRUE(file) << "cannot read " << DosExecutable(executable);
  machine.setCommandTail(tail);
  emulator::Options options;
  // The budget bounds the run, so a program that loops forever ends as a failed stop check and
  // does not hang the test.
  options.instructionBudget = 2'000'000;
  // RunDosrun passes --cpu 8086, so the runs in this process and those through the command line
  // use the same processor.
  options.processor = emulator::Processor::I8086;
  return emulator::Run(machine, file.value_or(std::vector<uint8_t>{}), options);
}

// Takes the picture the long way round, through a PNG file and the reader, so the encoded file is
// tested and not just the pixels in memory. Each failure falls back to a default Picture, and the
// caller's checks then go on against that.
Picture Screenshot(const sim::Machine& machine, const std::string& name) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  if (!fonts) return Picture{};
  base::Result<std::string> png = pictures::ScreenshotPng(machine, *fonts);
  EXPECT_TRUE(png) << png.error();
  std::string path = ScratchFile(name);
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before ReadPng opens it. Binary mode keeps newline bytes in the PNG from being
  // translated on platforms that do so.
  std::ofstream(path, std::ios::binary) << (png ? *png : std::string());
  std::optional<Picture> picture = screenshot_test::ReadPng(path);
  EXPECT_TRUE(picture) << "cannot read back " << path;
  std::remove(path.c_str());
  return picture.value_or(Picture{});
}


// TINCT paints rows 1 to 23 of 25 with full blocks and leaves the last two blank.
struct PaintCase {
  const char* name;
  const char* machine;
  // Starts with the space that separates the program's name from its arguments on a DOS command
  // line.
  const char* tail;
  int width, height;      // of the picture
  // These must agree with the picture size for an 80 by 25 screen: 80 * 9 = 720 and 25 * 16 = 400
  // on a VGA, 25 * 14 = 350 on an EGA.
  int cellWidth, cellHeight;
  uint32_t painted;
};

class PaintedScreens : public ::testing::TestWithParam<PaintCase> {};

TEST_P(PaintedScreens, ShowThePaintInTheAdaptersCells) {
  const PaintCase& c = GetParam();
  sim::Machine machine(Named(c.machine));
  emulator::Outcome outcome = RunProgram(machine, "TINCT.EXE", c.tail);
  // The picture means something only if the program finished by itself: a run cut short could
  // leave the screen half painted.
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  Picture picture = Screenshot(machine, c.name);
  // The sizes are asserted because the rectangles below are worked out from the cell size and must
  // lie inside the picture.
  ASSERT_EQ(picture.width, c.width);
  ASSERT_EQ(picture.height, c.height);
  // Looks at the cell in column 40 of row 12, counted from 0; on a VGA that is the 9 by 16 block
  // at x = 360, y = 192. The expected list has one colour, so a single stray pixel in the block
  // fails the check, the ninth column included.
  EXPECT_EQ(ColoursIn(picture, 40 * c.cellWidth, 12 * c.cellHeight, c.cellWidth, c.cellHeight),
            std::vector<uint32_t>{c.painted})
      << "a painted cell";
  EXPECT_EQ(ColoursIn(picture, 0, 0, c.width, 23 * c.cellHeight), std::vector<uint32_t>{c.painted})
      << "the painted rows";
  // The last two text rows: with 16-pixel cells they start at y = 23 * 16 = 368 and are 32 pixels
  // high, which reaches the bottom edge at 400.
  EXPECT_EQ(ColoursIn(picture, 0, 23 * c.cellHeight, c.width, 2 * c.cellHeight), std::vector<uint32_t>{Black})
      << "the blank rows";
}

INSTANTIATE_TEST_SUITE_P(
    Tinct, PaintedScreens,
    ::testing::Values(PaintCase{"RedOnAVga", "vga", " RED", 720, 400, 9, 16, 0xFF5555},
                      PaintCase{"GreenOnAVga", "vga", " GREEN", 720, 400, 9, 16, 0x55FF55},
                      PaintCase{"RedOnAnMcga", "mcga", " RED", 640, 400, 8, 16, 0xFF5555},
                      PaintCase{"YellowOnACga", "cga", " YELLOW", 640, 400, 8, 16, 0xFFFF55},
                      PaintCase{"BlueOnAnEga", "ega", " BLUE", 640, 350, 8, 14, 0x5555FF},
                      // A monochrome adapter shows the bright green attribute 0Ah as intense.
                      PaintCase{"GreenOnAMonochromeAdapter", "mda", " GREEN", 720, 350, 9, 14, 0xFFFFFF},
                      PaintCase{"GreenOnAHerculesCard", "hercules", " GREEN", 720, 350, 9, 14, 0xFFFFFF},
                      PaintCase{"RedOnAnEgaInMonochromeMode", "ega-mono", " RED", 720, 350, 9, 14, 0xFFFFFF}),
    CaseName<PaintCase>);

// VESTRA's help page 1 starts with "Vestra" in grey on black: the V in the
// top left cell, drawn from the rows of the adapter's font.
struct LetterCase {
  const char* name;
  const char* machine;
  int cellWidth;
  // One byte for each pixel row, with bit 7 as the leftmost dot. The length decides how many rows
  // of the picture are compared, so a screen that doubles its font rows needs each byte listed
  // twice.
  std::vector<uint8_t> rows;  // of 'V' in the console-data font of that height
};

class HelpPageLetters : public ::testing::TestWithParam<LetterCase> {};

TEST_P(HelpPageLetters, AreTheFontsGlyph) {
  const LetterCase& c = GetParam();
  sim::Machine machine(Named(c.machine));
  emulator::Outcome outcome = RunProgram(machine, "VESTRA.EXE", " /?");
  ASSERT_EQ(outcome.stop, emulator::Stop::StoppedWithoutEnd) << outcome.detail;
  // The text of the stop is compared too, so a stop for some other reason does not pass. Rewording
  // the emulator's message means changing it here as well.
  ASSERT_EQ(outcome.detail, "the program waits for a key that nobody types") << "VESTRA waits for a key at page 1";
  uint32_t page = machine.pageAddress(machine.displayedPage());
  // Text memory holds the character at the even address and its attribute right after it. Checking
  // both before the picture tells a program that wrote the wrong cell from a renderer that drew it
  // wrongly.
  ASSERT_EQ(machine.physReadByte(page), 'V');
  ASSERT_EQ(machine.physReadByte(page + 1), 0x07);

  Picture picture = Screenshot(machine, c.name);
  for (int y = 0; y < static_cast<int>(c.rows.size()); ++y) {
    std::string drawn, font;
    for (int x = 0; x < c.cellWidth; ++x) {
      // A pixel that is neither grey nor black becomes '?', which the font string does not
      // contain, so it fails the comparison and shows up in the message.
      drawn += picture.at(x, y) == Grey ? '#' : picture.at(x, y) == Black ? '.' : '?';
      // The mask runs from the leftmost dot to the right: C3h is 11000011 in binary and gives
      // "##....##". A ninth column has no bit in the font and is expected blank, since 'V' is not
      // a line-drawing character.
      font += x < 8 && (c.rows[y] & (0x80 >> x)) ? '#' : '.';
    }
    EXPECT_EQ(drawn, font) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vestra, HelpPageLetters,
    ::testing::Values(
        LetterCase{"Vga9x16", "vga", 9,
                   {0x00, 0x00, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0x66, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x00}},
        LetterCase{"Mcga8x16", "mcga", 8,
                   {0x00, 0x00, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0x66, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x00}},
        LetterCase{"MonochromeDisplayAdapter9x14", "mda", 9,
                   {0x00, 0x00, 0x00, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x10, 0x00, 0x00}},
        // 200 lines: each row of the 8x8 font drawn twice.
        LetterCase{"Cga8x8", "cga", 8,
                   {0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x6C, 0x38, 0x38, 0x00, 0x00}}),
    CaseName<LetterCase>);

struct AdapterCase {
  const char* name;
  const char* machine;
  Adapter adapter;
};

class Adapters : public ::testing::TestWithParam<AdapterCase> {};

// Looks only at the machine's video configuration and runs no program.
TEST_P(Adapters, FollowTheVideoBios) {
  EXPECT_EQ(pictures::AdapterOf(Named(GetParam().machine).video), GetParam().adapter);
}

// Neither the display nor the controller's port changes the answer: an EGA in monochrome mode is
// still an Ega and a VGA at the monochrome port still a Vga. The Hercules card shares the
// Monochrome adapter.
INSTANTIATE_TEST_SUITE_P(
    NamedMachines, Adapters,
    ::testing::Values(AdapterCase{"Mda", "mda", Adapter::Monochrome},
                      AdapterCase{"Hercules", "hercules", Adapter::Monochrome},
                      AdapterCase{"Cga", "cga", Adapter::Cga},
                      AdapterCase{"CgaDcc", "cga-dcc", Adapter::Cga},
                      AdapterCase{"Ega", "ega", Adapter::Ega},
                      AdapterCase{"EgaMono", "ega-mono", Adapter::Ega},
                      AdapterCase{"Vga", "vga", Adapter::Vga},
                      AdapterCase{"VgaAtMonoPort", "vga-at-mono-port", Adapter::Vga},
                      AdapterCase{"VgaMono", "vga-mono", Adapter::Vga},
                      AdapterCase{"VgaMonoAtColourPort", "vga-mono-at-colour-port", Adapter::Vga},
                      AdapterCase{"McgaMono", "mcga-mono", Adapter::Mcga},
                      AdapterCase{"Mcga", "mcga", Adapter::Mcga}),
    CaseName<AdapterCase>);

TEST(Screenshots, ShowTheDisplayedPage) {
  sim::Machine machine(Named("vga"));
  // A cell is written as one word, character in the low byte and attribute in the high byte. The
  // two pages get different colours, so drawing page 0 by mistake would show 55FF55 instead of
  // FF5555.
  machine.physWriteWord(machine.pageAddress(0), 0x0ADB);  // bright green block on page 0
  machine.physWriteWord(machine.pageAddress(1), 0x0CDB);  // bright red block on page 1
  machine.setDisplayedPage(1);
  Picture picture = Screenshot(machine, "page1");
  EXPECT_EQ(ColoursIn(picture, 0, 0, 9, 16), std::vector<uint32_t>{0xFF5555});
}

TEST(Screenshots, OfAVgaInMode7UseTheMonochromeAttributes) {
  sim::Machine machine(Named("vga-at-mono-port"));
  // The rest of the test rests on the machine starting in mode 7, so that is asserted before any
  // cell is written.
  ASSERT_EQ(machine.videoMode(), 7);
  machine.physWriteWord(machine.pageAddress(0), 0x0C20);      // blank, attribute 0Ch
  machine.physWriteWord(machine.pageAddress(0) + 2, 0x7020);  // blank in reverse video
  Picture picture = Screenshot(machine, "mode7");
  EXPECT_EQ(picture.width, 720);
  // The height is 400 and not 350: a VGA keeps its 16-row cells in mode 7, unlike the monochrome
  // adapter with its 14.
  EXPECT_EQ(picture.height, 400);
  EXPECT_EQ(ColoursIn(picture, 0, 0, 9, 16), std::vector<uint32_t>{Black});
  EXPECT_EQ(ColoursIn(picture, 9, 0, 9, 16), std::vector<uint32_t>{Grey});
}

TEST(Screenshots, OfAVgaWithAMonochromeDisplayAreGrey) {
  sim::Machine machine(Named("vga-mono-at-colour-port"));
  machine.physWriteWord(machine.pageAddress(0), 0x0CDB);
  Picture picture = Screenshot(machine, "grey");
  // The bright red of attribute 0Ch turns into one grey level, 22h of 3Fh, which is 8Ah of FFh.
  // All three channels are equal.
  EXPECT_EQ(ColoursIn(picture, 0, 0, 9, 16), std::vector<uint32_t>{0x8A8A8A});
}

// The same through dosrun's command line.
int RunDosrun(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"--cpu", "8086"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, words);
  // A process that did not exit by itself gives -1, which none of the exit codes expected below
  // equals.
  return run.exited ? run.exitCode : -1;
}

TEST(Dosrun, WritesTheScreenshotItIsAskedFor) {
  std::string path = ScratchFile("tinct.png");
  ASSERT_EQ(RunDosrun({"--machine", "hercules", "--screenshot", path, DosExecutable("TINCT.EXE"), "GREEN"}), 0);
  std::optional<Picture> picture = screenshot_test::ReadPng(path);
  // The file is removed before the assertions, because a failing ASSERT leaves the test at once
  // and would leave the file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 720);
  EXPECT_EQ(picture->height, 350);
  // With 9 by 14 cells, y = 100 falls in text row 7, which is painted. The blank rows start at 23
  // * 14 = 322, so y = 340 falls in row 24.
  EXPECT_EQ(picture->at(360, 100), 0xFFFFFFu);
  EXPECT_EQ(picture->at(360, 340), Black);
}

TEST(Dosrun, WritesTheScreenAtTheEndOfTheBudget) {
  // MOV AX,0B800h; MOV ES,AX; MOV WORD ES:[0000h],0CDBh; again: JMP again
  std::string program = ScratchFile("loop.com");
  // An array of single characters, since the code contains zero bytes and a string literal would
  // add a terminator to sizeof. The last two bytes, EBh FEh, jump back by two to themselves.
  const char bytes[] = {'\xB8', '\x00', '\xB8', '\x8E', '\xC0', '\x26', '\xC7', '\x06', '\x00', '\x00', '\xDB', '\x0C', '\xEB', '\xFE'};
  std::ofstream(program, std::ios::binary).write(bytes, sizeof bytes);
  std::string path = ScratchFile("loop.png");
  // Three instructions set the cell and the jump uses up the rest of the thousand. The run reports
  // this with exit code 104, and the picture is written all the same. No machine is named, so the
  // 9 by 16 cells below depend on dosrun's default.
  ASSERT_EQ(RunDosrun({"--budget", "1000", "--screenshot", path, program}), 104);
  std::remove(program.c_str());
  std::optional<Picture> picture = screenshot_test::ReadPng(path);
  std::remove(path.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(ColoursIn(*picture, 0, 0, 9, 16), std::vector<uint32_t>{0xFF5555}) << "a bright red block";
  EXPECT_EQ(ColoursIn(*picture, 9, 0, 9, 16), std::vector<uint32_t>{Black});
}

TEST(Dosrun, WritesTheScreenOfAProgramWaitingForAKeyNobodyTypes) {
  std::string path = ScratchFile("vestra.png");
  // Waiting for a key has its own exit code, 105, apart from the 104 of a spent budget.
  ASSERT_EQ(RunDosrun({"--screenshot", path, DosExecutable("VESTRA.EXE"), "/?"}), 105);
  std::optional<Picture> picture = screenshot_test::ReadPng(path);
  std::remove(path.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 720);
  EXPECT_EQ(picture->height, 400);
  // The first two rows of the 16-row 'V' are empty; the third is C3h, whose top bit lights the
  // pixel at x = 0.
  EXPECT_EQ(picture->at(0, 2), Grey) << "the left stroke of the V";
}

TEST(Dosrun, DrawsAFarDisplayedPageFromTheMachinesMemoryTheSameEveryRun) {
  // MOV AX,0B800h; MOV ES,AX; MOV WORD ES:[0000h],0CDBh; MOV AX,0040h; MOV ES,AX;
  // MOV BYTE ES:[0062h],60h; MOV AX,4C00h; INT 21h: a red block on page 0, then page 60h
  // displayed, which the BIOS puts at 60h * 1000h = 60000h, 0000h in 16 bits: page 0.
  std::string program = ScratchFile("page60.com");
  // The program stores the page number straight into the BIOS data area and does not call the BIOS
  // to switch pages, so a page beyond the usual ones gets there unchecked.
  const char bytes[] = {'\xB8', '\x00', '\xB8', '\x8E', '\xC0', '\x26', '\xC7', '\x06', '\x00', '\x00', '\xDB',
                        '\x0C', '\xB8', '\x40', '\x00', '\x8E', '\xC0', '\x26', '\xC6', '\x06', '\x62', '\x00',
                        '\x60', '\xB8', '\x00', '\x4C', '\xCD', '\x21'};
  std::ofstream(program, std::ios::binary).write(bytes, sizeof bytes);
  std::vector<std::vector<uint8_t>> pixels;
  for (const char* name : {"page60-1.png", "page60-2.png"}) {
    std::string path = ScratchFile(name);
    ASSERT_EQ(RunDosrun({"--screenshot", path, program}), 0);
    std::optional<Picture> picture = screenshot_test::ReadPng(path);
    std::remove(path.c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(ColoursIn(*picture, 0, 0, 9, 16), std::vector<uint32_t>{0xFF5555}) << name;
    // From x = 9 the rectangle takes the remaining 711 of the 720 pixels over the full height, so
    // everything right of the first column has to be black.
    EXPECT_EQ(ColoursIn(*picture, 9, 0, 711, 400), std::vector<uint32_t>{Black}) << name;
    pixels.push_back(picture->rgb);
  }
  std::remove(program.c_str());
  // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would try to print both pixel vectors
  // on failure. Both entries exist here: a run that failed an ASSERT has already left the test.
  EXPECT_TRUE(pixels[0] == pixels[1]);
}

TEST(Dosrun, FailsWhenThePictureCannotBeWritten) {
  // The folder is not created, and its separator is added after ScratchFile has turned slashes
  // into underscores, so it stays a real folder separator. Writing the picture must therefore
  // fail, and that gives exit code 100 although the program itself can run.
  std::string path = ScratchFile("no-such-folder") + "/screen.png";
  EXPECT_EQ(RunDosrun({"--screenshot", path, DosExecutable("TINCT.EXE"), "RED"}), 100);
}

}  // namespace
