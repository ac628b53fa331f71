// TINCT.EXE and VESTRA.EXE in DOSBox, headless, on four of its machines, as a
// DOS user has them: the DOS package unpacked on drive C and its BIN directory
// in the PATH. All runs on one machine share one DOSBox session: a batch file
// runs each case with standard output redirected to its own file, and after
// each a dump program saves the BIOS data area and text memory beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sim/hosted.h"
#include "sim/machines.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/case_table.h"
#include "tests/support/expected_texts.h"

namespace dostest {
namespace {

using case_table::CaseName;
using case_table::PrintTo;

namespace fs = std::filesystem;

constexpr uint32_t DumpBiosData = 0;
constexpr uint32_t DumpColourPage = 256;
constexpr uint32_t DumpMonochromePage = 256 + 4000;
constexpr uint32_t DumpBytes = 256 + 4000 + 4000;

const std::string Banner = expected_texts::VestraBanner + "\r\n";

struct DosboxMachine {
  const char* name;     // DOSBox's machine= value
  bool monochrome;      // text memory at B000h
};

const DosboxMachine Machines[] = {
    {"vgaonly", false},
    {"ega", false},
    {"cga", false},
    {"hercules", true},
};

// What one batch line ran: the command and the files it left.
struct BatchRun {
  const char* file;     // 8.3 base name of its output and dump
  const char* command;  // the DOS command, without redirection of output
};

const BatchRun Runs[] = {
    {"VADD", "VESTRA /1 /R2 /3"},
    {"VMORE", "VESTRA /r1 /4"},
    {"VHELP", "VESTRA /? < KEY.TXT"},
    {"THELP", "TINCT ?"},
    {"TERROR", "TINCT PURPLE"},
    {"TRED", "TINCT RED"},
    {"TBLUE", "TINCT blue 2"},
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Standard output of the program code run natively on the simulated PC, for
// the long help and error texts: DOSBox must show the same bytes.
std::string nativeOutput(Program program, const std::string& tail) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setCommandTail(tail);
  machine.standardOutput().redirect();
  machine.standardInput().redirect("k");
  hosted::RunProgram(machine, NativeEntry(program));
  return machine.standardOutput().bytes();
}

class Dosbox : public ::testing::TestWithParam<DosboxMachine> {
 protected:
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("dosbox-" + std::string(GetParam().name) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "c");
    std::string unpack = "cd \"" + (dir / "c").string() + "\" && \"" CMAKE_COMMAND "\" -E tar xf \"" DOS_PACKAGE_ZIP "\"";
    ASSERT_EQ(std::system(unpack.c_str()), 0) << "cannot unpack " << DOS_PACKAGE_ZIP;
    for (const char* exe : {"TINCT.EXE", "VESTRA.EXE"}) {
      ASSERT_TRUE(fs::exists(dir / "c" / "BIN" / exe)) << "the package has no BIN\\" << exe;
    }
    fs::copy_file(fs::path(DOS_OUTPUT_DIR) / "SCRDUMP.EXE", dir / "c" / "SCRDUMP.EXE");
    std::ofstream(dir / "c" / "KEY.TXT", std::ios::binary) << "k";
    std::ofstream batch(dir / "c" / "RUN.BAT", std::ios::binary);
    batch << "@echo off\r\nPATH C:\\BIN\r\n";
    for (const BatchRun& run : Runs) {
      batch << run.command << " > " << run.file << ".OUT\r\n";
      batch << "SCRDUMP > " << run.file << ".DMP\r\n";
    }
    batch << "echo done > DONE.TXT\r\n";
  }

  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  // One DOSBox session over the batch file; true when it ran to the end.
  bool runSession() {
    std::ofstream conf(dir / "dosbox.conf");
    conf << "[sdl]\noutput=surface\n"
         << "[dosbox]\nmachine=" << GetParam().name << "\nmemsize=16\n"
         << "[cpu]\ncore=normal\n"  // default cycles: hercules' sync bit is tied to them
         << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
         << "[autoexec]\nmount c \"" << (dir / "c").string() << "\"\nc:\ncall RUN.BAT\nexit\n";
    conf.close();
    std::string command = "cd \"" + dir.string() + "\" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          "timeout 120 dosbox -conf dosbox.conf -noconsole -exit > dosbox.log 2>&1";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "dosbox failed or timed out; see " << (dir / "dosbox.log").string();
    return fs::exists(dir / "c" / "DONE.TXT");
  }

  std::string output(const char* file) { return readAll(dir / "c" / (std::string(file) + ".OUT")); }
  std::string dump(const char* file) {
    std::string bytes = readAll(dir / "c" / (std::string(file) + ".DMP"));
    EXPECT_EQ(bytes.size(), DumpBytes) << file;
    bytes.resize(DumpBytes);
    return bytes;
  }
  static uint16_t word(const std::string& d, uint32_t at) {
    return static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8);
  }
  uint32_t page() const { return GetParam().monochrome ? DumpMonochromePage : DumpColourPage; }

  // Rows 1 to 23 solid full blocks in `attribute`, rows 24 and 25 blank,
  // the cursor at row 24, column 1.
  void expectPainted(const std::string& d, uint8_t attribute, const char* what) {
    int wrong = 0;
    for (int cell = 0; cell < 25 * 80 && wrong < 5; ++cell) {
      bool painted = cell < 23 * 80;
      uint8_t character = static_cast<uint8_t>(d[page() + 2 * cell]);
      uint8_t attr = static_cast<uint8_t>(d[page() + 2 * cell + 1]);
      uint8_t wantCharacter = painted ? 0xDB : 0x20;
      uint8_t wantAttr = painted ? attribute : 0x07;
      if (character != wantCharacter || attr != wantAttr) {
        ++wrong;
        ADD_FAILURE() << what << ": cell " << cell << " holds " << std::hex << int(character) << "/" << int(attr);
      }
    }
    EXPECT_EQ(static_cast<uint8_t>(d[DumpBiosData + 0x50]), 0) << what << ": cursor column";
    EXPECT_EQ(static_cast<uint8_t>(d[DumpBiosData + 0x51]), 23) << what << ": cursor row";
  }
};

TEST_P(Dosbox, RunsTinctAndVestraAsOnARealPc) {
  ASSERT_EQ(std::system("command -v dosbox > /dev/null"), 0) << "dosbox is not installed (scripts/setup.sh installs it)";
  ASSERT_TRUE(runSession()) << "the batch did not run to its end; see " << (dir / "dosbox.log").string();

  // VESTRA: additions before removals whatever the order typed; DOSBox starts
  // with COM1 03F8h and COM2 02F8h.
  EXPECT_EQ(output("VADD"), Banner + "COM1 added\r\nCOM3 added\r\nCOM2 removed\r\n\r\n");
  std::string d = dump("VADD");
  EXPECT_EQ(word(d, 0), 0x03F8);
  EXPECT_EQ(word(d, 2), 0x0000);
  EXPECT_EQ(word(d, 4), 0x03E8);
  EXPECT_EQ(word(d, 6), 0x0000);

  EXPECT_EQ(output("VMORE"), Banner + "COM4 added\r\nCOM1 removed\r\n\r\n");
  d = dump("VMORE");
  EXPECT_EQ(word(d, 0), 0x0000);
  EXPECT_EQ(word(d, 2), 0x0000);
  EXPECT_EQ(word(d, 4), 0x03E8);
  EXPECT_EQ(word(d, 6), 0x02E8);

  // The help ends on the key from the redirected input; the table stays.
  std::string help = output("VHELP");
  EXPECT_EQ(help.substr(0, Banner.size()), Banner);
  EXPECT_EQ(help, nativeOutput(Program::Vestra, " /?"));
  d = dump("VHELP");
  EXPECT_EQ(word(d, 0), 0x0000);
  EXPECT_EQ(word(d, 6), 0x02E8);

  // TINCT: help and error texts; painting prints nothing.
  EXPECT_FALSE(output("THELP").empty());
  EXPECT_EQ(output("THELP"), nativeOutput(Program::Tinct, " ?"));
  EXPECT_FALSE(output("TERROR").empty());
  EXPECT_EQ(output("TERROR"), nativeOutput(Program::Tinct, " PURPLE"));
  EXPECT_EQ(output("TRED"), "");
  expectPainted(dump("TRED"), 0x0C, "TINCT RED");
  EXPECT_EQ(output("TBLUE"), "");
  expectPainted(dump("TBLUE"), 0x09, "TINCT blue 2");
}

INSTANTIATE_TEST_SUITE_P(Machines, Dosbox, ::testing::ValuesIn(Machines), CaseName<DosboxMachine>);

}  // namespace
}  // namespace dostest
