// The fonts of the pictures read from a folder of console-data's files: the
// folder $TINCT_VESTRA_FONT_DIR names, a copy of the fonts that draws as the
// installed ones do, and a folder where a file is missing or damaged, which
// Cp437Fonts::Read names in one line; then dosrun on such a folder, which
// writes its report, says so in that line and exits with 108.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pictures/cp437_fonts.h"
#include "tests/support/case_table.h"
#include "tests/support/command_run.h"
#include "tests/support/scratch_files.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

using Bytes = std::vector<uint8_t>;

const char* const FontFiles[] = {"default8x16.psf.gz", "cp865-8x14.psf.gz", "cp850-8x14.psf.gz", "cp865-8x8.psf.gz",
                                 "cp850-8x8.psf.gz"};

std::string ExecutablePath(const char* name) { return std::string(DOS_OUTPUT_DIR) + "/" + name; }

Bytes ReadBytes(const std::string& path) {
  std::string bytes = scratch_files::Slurp(path);
  return Bytes(bytes.begin(), bytes.end());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The installed font file `name`, as it is.
Bytes InstalledFile(const std::string& name) {
  Bytes bytes = ReadBytes(pictures::FontFolder() + "/" + name);
  EXPECT_FALSE(bytes.empty()) << "no font " << pictures::FontFolder() << "/" << name
                              << " (the Debian package console-data has it)";
  return bytes;
}

// The installed font file `name`, uncompressed: the PSF font itself.
Bytes InstalledFont(const std::string& name) {
  Bytes font;
  gzFile file = gzopen((pictures::FontFolder() + "/" + name).c_str(), "rb");
  if (!file) return font;
  uint8_t buffer[4096];
  int count;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0) font.insert(font.end(), buffer, buffer + count);
  gzclose(file);
  return font;
}

Bytes Gzip(const Bytes& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes compressed(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<uint8_t*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = compressed.data();
  stream.avail_out = static_cast<uInt>(compressed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  return compressed;
}

Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// A copy of the installed fonts in a new folder; its path.
std::string CopyOfTheFonts() {
  std::string folder = scratch_files::MakeFolder("fonts-");
  for (const char* name : FontFiles) WriteBytes(folder + "/" + name, InstalledFile(name));
  return folder;
}

void RemoveFolder(const std::string& folder) {
  for (const char* name : FontFiles) {
    std::string path = folder + "/" + name;
    if (::rmdir(path.c_str()) != 0) std::remove(path.c_str());
  }
  ::rmdir(folder.c_str());
}

// Sets an environment variable for the life of a test, or takes it away.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// `text` with each "{folder}" in it replaced by `folder`.
std::string InFolder(std::string text, const std::string& folder) {
  for (size_t at; (at = text.find("{folder}")) != std::string::npos;) text.replace(at, 8, folder);
  return text;
}

// --- The folder -----------------------------------------------------------------

TEST(FontFolder, IsConsoleDatasUnlessTheVariableNamesAnother) {
  {
    ScopedVariable unset("TINCT_VESTRA_FONT_DIR", nullptr);
    EXPECT_EQ(pictures::FontFolder(), "/usr/share/consolefonts");
  }
  {
    ScopedVariable empty("TINCT_VESTRA_FONT_DIR", "");
    EXPECT_EQ(pictures::FontFolder(), "/usr/share/consolefonts");
  }
  ScopedVariable set("TINCT_VESTRA_FONT_DIR", "/srv/fonts");
  EXPECT_EQ(pictures::FontFolder(), "/srv/fonts");
}

TEST(FontFolder, ACopyOfTheFontsGivesTheGlyphsOfTheInstalledOnes) {
  base::Result<pictures::Cp437Fonts> installed = pictures::Cp437Fonts::Read(pictures::FontFolder());
  ASSERT_TRUE(installed) << installed.error();
  std::string folder = CopyOfTheFonts();
  base::Result<pictures::Cp437Fonts> copied = pictures::Cp437Fonts::Read(folder);
  RemoveFolder(folder);
  ASSERT_TRUE(copied) << copied.error();
  for (int height : {8, 14, 16}) {
    Bytes a(installed->glyph(height, 0), installed->glyph(height, 0) + 256 * height);
    Bytes b(copied->glyph(height, 0), copied->glyph(height, 0) + 256 * height);
    EXPECT_TRUE(a == b) << "8x" << height;
  }
  const uint8_t* v = copied->glyph(14, 'V');
  EXPECT_EQ(Bytes(v, v + 14),
            (Bytes{0x00, 0x00, 0x00, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x10, 0x00, 0x00}));
}

TEST(FontFolder, TheVariablesFolderIsTheOneRead) {
  std::string folder = scratch_files::MakeFolder("fonts-");
  ScopedVariable set("TINCT_VESTRA_FONT_DIR", folder.c_str());
  base::Result<pictures::Cp437Fonts> fonts = pictures::Cp437Fonts::Read(pictures::FontFolder());
  ::rmdir(folder.c_str());
  ASSERT_FALSE(fonts);
  EXPECT_EQ(fonts.error(), "cannot read the font " + folder + "/default8x16.psf.gz: No such file or directory");
}

// --- A file missing or damaged ----------------------------------------------------

// A folder of the installed fonts but for one file, which is what `bytes`
// makes of the installed files instead, or not there when it makes nothing.
struct BrokenFolder {
  const char* name;
  const char* file;
  std::optional<Bytes> (*bytes)();
  const char* error;  // "{folder}" for the folder
};

std::string MakeBrokenFolder(const BrokenFolder& c) {
  std::string folder = CopyOfTheFonts();
  std::string path = folder + "/" + c.file;
  std::remove(path.c_str());
  if (std::optional<Bytes> bytes = c.bytes()) WriteBytes(path, *bytes);
  return folder;
}

Bytes WithByteFlipped(Bytes bytes, size_t fromTheEnd) {
  bytes[bytes.size() - fromTheEnd] ^= 0xFF;
  return bytes;
}

Bytes Followed(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

const BrokenFolder BrokenFolderCases[] = {
    {"Missing", "cp850-8x8.psf.gz", [] { return std::optional<Bytes>(); },
     "cannot read the font {folder}/cp850-8x8.psf.gz: No such file or directory"},
    {"EmptyFile", "default8x16.psf.gz", [] { return std::optional<Bytes>(Bytes{}); },
     "the font {folder}/default8x16.psf.gz is damaged: not a gzip file"},
    // The first 200 of its 1316 bytes.
    {"GzipCutShort", "cp865-8x14.psf.gz",
     [] { return std::optional<Bytes>(Cut(InstalledFile("cp865-8x14.psf.gz"), 200)); },
     "the font {folder}/cp865-8x14.psf.gz is damaged: the compressed data is cut short"},
    {"GzipCutInItsTrailer", "default8x16.psf.gz",
     [] {
       Bytes file = InstalledFile("default8x16.psf.gz");
       return std::optional<Bytes>(Cut(file, file.size() - 3));
     },
     "the font {folder}/default8x16.psf.gz is damaged: the compressed data is cut short"},
    // The eighth byte from the end is the first of the trailer's CRC-32.
    {"GzipChecksumWrong", "cp865-8x8.psf.gz",
     [] { return std::optional<Bytes>(WithByteFlipped(InstalledFile("cp865-8x8.psf.gz"), 8)); },
     "the font {folder}/cp865-8x8.psf.gz is damaged: the compressed data is damaged: incorrect data check"},
    {"GzipFollowedByOtherBytes", "cp850-8x14.psf.gz",
     [] { return std::optional<Bytes>(Followed(InstalledFile("cp850-8x14.psf.gz"), {'x', 'y'})); },
     "the font {folder}/cp850-8x14.psf.gz is damaged: bytes after the end of the compressed data"},
    // A font file must be compressed, as console-data's are.
    {"NotGzip", "cp865-8x14.psf.gz", [] { return std::optional<Bytes>(InstalledFont("cp865-8x14.psf.gz")); },
     "the font {folder}/cp865-8x14.psf.gz is damaged: not a gzip file"},
    {"NotPsf", "cp850-8x8.psf.gz",
     [] { return std::optional<Bytes>(Gzip({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '\n'})); },
     "the font {folder}/cp850-8x8.psf.gz is damaged: not a PC Screen Font (neither PSF1 nor PSF2)"},
    {"PsfGlyphsCutShort", "default8x16.psf.gz",
     [] { return std::optional<Bytes>(Gzip(Cut(InstalledFont("default8x16.psf.gz"), 1000))); },
     "the font {folder}/default8x16.psf.gz is damaged: the glyphs run past the end of the file"},
    // 4 bytes of header and 256 glyphs of 16 rows, then 10 bytes of the table.
    {"PsfTableCutShort", "default8x16.psf.gz",
     [] { return std::optional<Bytes>(Gzip(Cut(InstalledFont("default8x16.psf.gz"), 4 + 4096 + 10))); },
     "the font {folder}/default8x16.psf.gz is damaged: the Unicode table is cut short"},
    {"AnotherHeight", "cp865-8x14.psf.gz", [] { return std::optional<Bytes>(InstalledFile("cp865-8x8.psf.gz")); },
     "the font {folder}/cp865-8x14.psf.gz is damaged: its glyphs are 8x8, not 8x14"},
};

class BrokenFolders : public ::testing::TestWithParam<BrokenFolder> {};

TEST_P(BrokenFolders, AreRefusedInALineThatNamesTheFile) {
  std::string folder = MakeBrokenFolder(GetParam());
  base::Result<pictures::Cp437Fonts> fonts = pictures::Cp437Fonts::Read(folder);
  RemoveFolder(folder);
  ASSERT_FALSE(fonts);
  EXPECT_EQ(fonts.error(), InFolder(GetParam().error, folder));
}

INSTANTIATE_TEST_SUITE_P(Fonts, BrokenFolders, ::testing::ValuesIn(BrokenFolderCases), CaseName<BrokenFolder>);

TEST(BrokenFolders, AFolderInTheFontsPlaceIsRefused) {
  std::string folder = CopyOfTheFonts();
  std::string path = folder + "/cp850-8x14.psf.gz";
  std::remove(path.c_str());
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  base::Result<pictures::Cp437Fonts> fonts = pictures::Cp437Fonts::Read(folder);
  RemoveFolder(folder);
  ASSERT_FALSE(fonts);
  EXPECT_EQ(fonts.error(), "cannot read the font " + folder + "/cp850-8x14.psf.gz: Is a directory");
}

// --- dosrun -------------------------------------------------------------------------

// dosrun with $TINCT_VESTRA_FONT_DIR set to `folder`, or as this process has it when nothing.
command_run::CommandRun RunDosrun(const std::optional<std::string>& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"--cpu", "8086"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return command_run::RunCommand(DOSRUN, words, [folder] {
    if (folder) ::setenv("TINCT_VESTRA_FONT_DIR", folder->c_str(), 1);
  });
}

struct PictureCase {
  const char* name;
  const char* machine;  // one for each font: 8x16, 8x14, 8x8
};

class CopiedFonts : public ::testing::TestWithParam<PictureCase> {};

TEST_P(CopiedFonts, DrawThePictureByteForByteAsTheInstalledOnes) {
  std::string folder = CopyOfTheFonts(), out = scratch_files::MakeFolder("fonts-");
  std::vector<std::string> pictures;
  for (const std::optional<std::string>& fonts : {std::optional<std::string>(), std::optional<std::string>(folder)}) {
    std::string path = out + "/vestra" + std::to_string(pictures.size()) + ".png";
    command_run::CommandRun run =
        RunDosrun(fonts, {"--machine", GetParam().machine, "--screenshot", path, ExecutablePath("VESTRA.EXE"), "/?"});
    EXPECT_EQ(run.exitCode, 105) << run.errors;
    pictures.push_back(scratch_files::Slurp(path));
    std::remove(path.c_str());
  }
  RemoveFolder(folder);
  ::rmdir(out.c_str());
  EXPECT_FALSE(pictures[0].empty());
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

INSTANTIATE_TEST_SUITE_P(Vestra, CopiedFonts,
                         ::testing::Values(PictureCase{"Vga", "vga"}, PictureCase{"Ega", "ega"},
                                           PictureCase{"Cga", "cga"}),
                         CaseName<PictureCase>);

class BrokenFoldersForDosrun : public ::testing::TestWithParam<BrokenFolder> {};

TEST_P(BrokenFoldersForDosrun, LeaveTheReportAndOneLineAndExit108) {
  std::string folder = MakeBrokenFolder(GetParam()), out = scratch_files::MakeFolder("fonts-");
  std::string report = out + "/end.json", picture = out + "/end.png";
  command_run::CommandRun run =
      RunDosrun(folder, {"--report", report, "--screenshot", picture, ExecutablePath("TINCT.EXE"), "RED"});
  EXPECT_EQ(run.exitCode, 108);
  EXPECT_EQ(run.errors, InFolder(std::string("dosrun: no screenshot: ") + GetParam().error + "\n", folder));
  EXPECT_EQ(run.output, "");
  std::string written = scratch_files::Slurp(report);
  EXPECT_NE(written.find("\"stop\": \"ended\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"exitCode\": 0"), std::string::npos) << written;
  EXPECT_FALSE(Exists(picture));
  std::remove(report.c_str());
  ::rmdir(out.c_str());
  RemoveFolder(folder);
}

// Through dosrun: a file missing, a truncated copy, one not compressed and one not a font.
std::vector<BrokenFolder> SomeBrokenFolders() {
  std::vector<BrokenFolder> some;
  for (const BrokenFolder& c : BrokenFolderCases) {
    std::string name = c.name;
    if (name == "Missing" || name == "GzipCutShort" || name == "NotGzip" || name == "NotPsf") some.push_back(c);
  }
  return some;
}

INSTANTIATE_TEST_SUITE_P(Fonts, BrokenFoldersForDosrun, ::testing::ValuesIn(SomeBrokenFolders()),
                         CaseName<BrokenFolder>);

TEST(DosrunFonts, AnEmptyFolderIsTheFirstFileMissing) {
  std::string folder = scratch_files::MakeFolder("fonts-"), out = scratch_files::MakeFolder("fonts-");
  std::string report = out + "/end.json";
  command_run::CommandRun run =
      RunDosrun(folder, {"--report", report, "--screenshot", out + "/end.png", ExecutablePath("TINCT.EXE"), "GREEN"});
  EXPECT_EQ(run.exitCode, 108);
  EXPECT_EQ(run.errors, "dosrun: no screenshot: cannot read the font " + folder +
                            "/default8x16.psf.gz: No such file or directory\n");
  EXPECT_NE(scratch_files::Slurp(report).find("\"stop\": \"ended\""), std::string::npos);
  EXPECT_FALSE(Exists(out + "/end.png"));
  std::remove(report.c_str());
  ::rmdir(out.c_str());
  ::rmdir(folder.c_str());
}

TEST(DosrunFonts, AScreenshotThatWasThereStaysAsItWas) {
  std::string folder = scratch_files::MakeFolder("fonts-"), out = scratch_files::MakeFolder("fonts-");
  std::string picture = out + "/end.png";
  WriteBytes(picture, {'o', 'l', 'd'});
  command_run::CommandRun run = RunDosrun(folder, {"--screenshot", picture, ExecutablePath("TINCT.EXE"), "RED"});
  EXPECT_EQ(run.exitCode, 108);
  EXPECT_EQ(scratch_files::Slurp(picture), "old");
  std::remove(picture.c_str());
  ::rmdir(out.c_str());
  ::rmdir(folder.c_str());
}

TEST(DosrunFonts, ComeBeforeTheProgramsOwnEnd) {
  // VESTRA waits for a key at its help page (105); the missing fonts decide the status.
  std::string folder = scratch_files::MakeFolder("fonts-"), out = scratch_files::MakeFolder("fonts-");
  std::string report = out + "/end.json";
  command_run::CommandRun run =
      RunDosrun(folder, {"--screenshot", out + "/end.png", "--report", report, ExecutablePath("VESTRA.EXE"), "/?"});
  EXPECT_EQ(run.exitCode, 108);
  EXPECT_EQ(run.errors, "dosrun: no screenshot: cannot read the font " + folder +
                            "/default8x16.psf.gz: No such file or directory\n"
                            "dosrun: stopped without ending: the program waits for a key that nobody types\n");
  EXPECT_NE(scratch_files::Slurp(report).find("\"stop\": \"stopped without ending\""), std::string::npos) << scratch_files::Slurp(report);
  std::remove(report.c_str());
  ::rmdir(out.c_str());
  ::rmdir(folder.c_str());
}

TEST(DosrunFonts, AReportThatCannotBeWrittenIsStill100) {
  std::string folder = scratch_files::MakeFolder("fonts-"), out = scratch_files::MakeFolder("fonts-");
  command_run::CommandRun run =
      RunDosrun(folder, {"--report", "/dev/full", "--screenshot", out + "/end.png", ExecutablePath("TINCT.EXE"), "RED"});
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.errors, "dosrun: cannot write /dev/full: No space left on device\n"
                        "dosrun: no screenshot: cannot read the font " + folder +
                            "/default8x16.psf.gz: No such file or directory\n");
  ::rmdir(out.c_str());
  ::rmdir(folder.c_str());
}

TEST(DosrunFonts, AreNotReadWithoutAScreenshot) {
  std::string folder = scratch_files::MakeFolder("fonts-"), out = scratch_files::MakeFolder("fonts-");
  std::string report = out + "/end.json";
  command_run::CommandRun run = RunDosrun(folder, {"--report", report, ExecutablePath("TINCT.EXE"), "RED"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(scratch_files::Slurp(report).find("\"stop\": \"ended\""), std::string::npos);
  std::remove(report.c_str());
  ::rmdir(out.c_str());
  ::rmdir(folder.c_str());
}

TEST(DosrunFonts, HelpNamesTheirExitStatus) {
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("  108  a font file of the screenshot missing or damaged; the report is still\n"
                            "       written\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
