// The DOS package, TINCT.ZIP, read from its own bytes: the names in its central
// directory, the LSM file, the readme and the licence with CR LF line ends,
// the two executables byte for byte the built ones, in the directory and
// unpacked, and the sources' zip inside it, whose files are the tree's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t little(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

// CRC-32 as zip computes it (polynomial EDB88320h, reflected).
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// One entry of the zip's central directory.
struct Entry {
  std::string name;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t size = 0;  // uncompressed
};

// The central directory, found through the end record at the end of the file.
std::vector<Entry> CentralDirectory(const std::string& zip) {
  constexpr uint32_t EndSignature = 0x06054B50, EntrySignature = 0x02014B50;
  size_t end = zip.size() < 22 ? std::string::npos : zip.size() - 22;
  while (end != std::string::npos && little(zip, end, 4) != EndSignature) end = end == 0 ? std::string::npos : end - 1;
  if (end == std::string::npos) {
    ADD_FAILURE() << "no end of central directory record";
    return {};
  }
  uint16_t count = little(zip, end + 10, 2);
  size_t at = little(zip, end + 16, 4);
  std::vector<Entry> entries;
  for (uint16_t i = 0; i < count; ++i) {
    if (little(zip, at, 4) != EntrySignature) {
      ADD_FAILURE() << "entry " << i << " of the central directory has no signature";
      break;
    }
    Entry entry;
    entry.method = little(zip, at + 10, 2);
    entry.crc = little(zip, at + 16, 4);
    entry.size = little(zip, at + 24, 4);
    uint16_t nameLength = little(zip, at + 28, 2), extraLength = little(zip, at + 30, 2);
    uint16_t commentLength = little(zip, at + 32, 2);
    entry.name = zip.substr(at + 46, nameLength);
    entries.push_back(entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

bool isDirectory(const Entry& entry) { return !entry.name.empty() && entry.name.back() == '/'; }

// Lines of a DOS text: every line ended by CR LF, no lone CR or LF.
testing::AssertionResult DosLines(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return testing::AssertionFailure() << "the text does not end with CR LF";
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) {
      return testing::AssertionFailure() << "line " << lines.size() + 1 << " holds a lone CR or LF";
    }
    lines.push_back(line);
    start = end + 2;
  }
  if (lines.empty()) return testing::AssertionFailure() << "the text is empty";
  return testing::AssertionSuccess();
}

class DosPackage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    zip = new std::string(readFile(DOS_PACKAGE_ZIP));
    unpacked = new fs::path(fs::temp_directory_path() / ("dos-package-" + std::to_string(getpid())));
    fs::remove_all(*unpacked);
    fs::create_directories(*unpacked);
    std::string command = "cd \"" + unpacked->string() + "\" && \"" CMAKE_COMMAND "\" -E tar xf \"" DOS_PACKAGE_ZIP "\"";
    unpackStatus = std::system(command.c_str());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*unpacked);
    delete unpacked;
    delete zip;
  }

  static std::string* zip;
  static fs::path* unpacked;
  static int unpackStatus;

  const Entry* entryNamed(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& entry : entries) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }
};

std::string* DosPackage::zip = nullptr;
fs::path* DosPackage::unpacked = nullptr;
int DosPackage::unpackStatus = -1;

TEST_F(DosPackage, HoldsTheFilesOfTheFreeDosLayoutAndNothingElse) {
  std::vector<Entry> entries = CentralDirectory(*zip);
  std::set<std::string> files, directories;
  for (const Entry& entry : entries) (isDirectory(entry) ? directories : files).insert(entry.name);
  EXPECT_EQ(files, (std::set<std::string>{"APPINFO/TINCT.LSM", "BIN/TINCT.EXE", "BIN/VESTRA.EXE",
                                          "DOC/TINCT/README.TXT", "DOC/TINCT/LICENSE.TXT",
                                          "SOURCE/TINCT/SOURCES.ZIP"}));
  for (const std::string& directory : directories) {
    bool holdsAFile = false;
    for (const std::string& file : files) holdsAFile = holdsAFile || file.rfind(directory, 0) == 0;
    EXPECT_TRUE(holdsAFile) << "empty directory " << directory;
  }
}

TEST_F(DosPackage, EveryNameIsUpperCaseEightDotThree) {
  const std::regex shortName("[A-Z0-9_-]{1,8}(\\.[A-Z0-9_-]{1,3})?");
  std::vector<Entry> entries = CentralDirectory(*zip);
  ASSERT_FALSE(entries.empty());
  for (const Entry& entry : entries) {
    std::string path = isDirectory(entry) ? entry.name.substr(0, entry.name.size() - 1) : entry.name;
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
      EXPECT_TRUE(std::regex_match(part, shortName)) << "\"" << part << "\" in " << entry.name;
    }
  }
}

TEST_F(DosPackage, IsStoredOrDeflatedAsDosUnzipToolsRead) {
  for (const Entry& entry : CentralDirectory(*zip)) {
    EXPECT_TRUE(entry.method == 0 || entry.method == 8) << entry.name << " uses method " << entry.method;
  }
}

TEST_F(DosPackage, HoldsTheBuiltExecutablesByteForByte) {
  std::vector<Entry> entries = CentralDirectory(*zip);
  ASSERT_EQ(unpackStatus, 0) << "cmake -E tar xf could not unpack " << DOS_PACKAGE_ZIP;
  for (const char* name : {"TINCT.EXE", "VESTRA.EXE"}) {
    std::string built = readFile(fs::path(DOS_OUTPUT_DIR) / name);
    ASSERT_GT(built.size(), 512u) << name;
    const Entry* entry = entryNamed(entries, std::string("BIN/") + name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->size, built.size()) << name;
    EXPECT_EQ(entry->crc, crc32(built)) << name;
    EXPECT_EQ(readFile(*unpacked / "BIN" / name), built) << name;
  }
}

TEST_F(DosPackage, TheLsmFileHasEveryFieldOfTheTemplateInCrLfLinesThatFitTheScreen) {
  ASSERT_EQ(unpackStatus, 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(DosLines(readFile(*unpacked / "APPINFO" / "TINCT.LSM"), lines));
  EXPECT_EQ(lines.front(), "Begin3");
  EXPECT_EQ(lines.back(), "End");
  // Each field of the template once, with a value, in the template's order.
  const std::vector<std::string> fields = {"Title",         "Version",        "Entered-date", "Description",
                                           "Keywords",      "Author",         "Maintained-by", "Primary-site",
                                           "Alternate-site", "Original-site", "Platforms",    "Copying-policy"};
  std::vector<std::string> found;
  std::map<std::string, std::string> values;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1 << " would wrap on an 80-column screen: " << lines[i];
    if (i == 0 || i + 1 == lines.size()) continue;
    std::smatch field;
    ASSERT_TRUE(std::regex_match(lines[i], field, std::regex("([A-Za-z-]+): +(\\S.*)"))) << "line " << i + 1 << ": " << lines[i];
    found.push_back(field[1]);
    values[field[1]] = field[2];
  }
  EXPECT_EQ(found, fields);
  EXPECT_EQ(values["Title"], "TINCT");
  EXPECT_EQ(values["Version"], PROJECT_VERSION);
  EXPECT_TRUE(std::regex_match(values["Entered-date"], std::regex("20[0-9]{2}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])")))
      << values["Entered-date"];
  EXPECT_EQ(values["Copying-policy"], "MIT");
  // The project has neither an address nor a site, and the file invents none.
  EXPECT_EQ(values["Author"], "the Tinct and Vestra Project (no e-mail address)");
  EXPECT_EQ(values["Maintained-by"], "the Tinct and Vestra Project (no e-mail address)");
  EXPECT_EQ(values["Primary-site"], "none (the project has no site)");
  EXPECT_EQ(values["Alternate-site"], "none");
  EXPECT_EQ(values["Original-site"], "none");
  EXPECT_NE(values["Platforms"].find("DOS"), std::string::npos);
}

TEST_F(DosPackage, TheLicenceIsTheMitLicenseOfTheTreeInCrLfLines) {
  ASSERT_EQ(unpackStatus, 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(DosLines(readFile(*unpacked / "DOC" / "TINCT" / "LICENSE.TXT"), lines));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "MIT License");
  EXPECT_EQ(lines[2], "Copyright (c) 2026 the Tinct and Vestra Project");
  EXPECT_EQ(lines[4], "Permission is hereby granted, free of charge, to any person obtaining a copy");
  std::string tree = readFile(fs::path(PROJECT_SOURCE_DIR) / "LICENSE");
  std::string withCrLf;
  for (char c : tree) withCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(readFile(*unpacked / "DOC" / "TINCT" / "LICENSE.TXT"), withCrLf);
}

TEST_F(DosPackage, TheSourcesZipHoldsTheTreesSourcesByteForByteAndNoBuildOutput) {
  ASSERT_EQ(unpackStatus, 0);
  std::string sources = readFile(*unpacked / "SOURCE" / "TINCT" / "SOURCES.ZIP");
  std::vector<Entry> entries = CentralDirectory(sources);
  ASSERT_FALSE(entries.empty());
  std::set<std::string> names;
  for (const Entry& entry : entries) {
    names.insert(entry.name);
    EXPECT_FALSE(isDirectory(entry)) << entry.name;
    EXPECT_TRUE(entry.method == 0 || entry.method == 8) << entry.name << " uses method " << entry.method;
    EXPECT_FALSE(std::regex_search(entry.name, std::regex("^(build[^/]*|\\.git)/"))) << "build output: " << entry.name;
    // Each file as it stands in the tree, with its own name and line ends.
    fs::path inTree = fs::path(PROJECT_SOURCE_DIR) / entry.name;
    ASSERT_TRUE(fs::is_regular_file(inTree)) << entry.name << " is no file of the tree";
    std::string bytes = readFile(inTree);
    EXPECT_EQ(entry.size, bytes.size()) << entry.name;
    EXPECT_EQ(entry.crc, crc32(bytes)) << entry.name;
  }
  for (const char* needed : {"CMakeLists.txt", "LICENSE", "README.md", "scripts/setup.sh", "platform/pc.h",
                             "platform/dos/start.s", "runtime/string_space.cpp", "tinct/texts.cpp",
                             "vestra/port_table.cpp", "dos/entry_tinct.cpp", "packaging/dos/TINCT.LSM.in",
                             "docs/man/tinct.1", "tests/packaging/dos_package_test.cpp"}) {
    EXPECT_EQ(names.count(needed), 1u) << "the sources have no " << needed;
  }
}

TEST_F(DosPackage, TheReadmeIsDosTextThatFitsTheScreen) {
  ASSERT_EQ(unpackStatus, 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(DosLines(readFile(*unpacked / "DOC" / "TINCT" / "README.TXT"), lines));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1 << " would wrap on an 80-column screen";
    for (unsigned char c : lines[i]) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " on line " << i + 1;
  }
  std::string text = readFile(*unpacked / "DOC" / "TINCT" / "README.TXT");
  for (const char* named : {"TINCT RED 5", "VESTRA /3 /4", "8086 or later", PROJECT_VERSION, "DOC\\TINCT\\LICENSE.TXT",
                            "SOURCE\\TINCT\\SOURCES.ZIP", "MIT License"}) {
    EXPECT_NE(text.find(named), std::string::npos) << "the readme does not mention " << named;
  }
}

TEST_F(DosPackage, TheReadmeSaysWhatErrorlevelBothProgramsLeave) {
  ASSERT_EQ(unpackStatus, 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(DosLines(readFile(*unpacked / "DOC" / "TINCT" / "README.TXT"), lines));
  // The text of each program's section: from its heading to the next one.
  auto section = [&](const std::string& heading) {
    std::string text;
    bool inside = false;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      bool isHeading = !lines[i].empty() && lines[i + 1] == std::string(lines[i].size(), '-');
      if (isHeading) inside = lines[i] == heading;
      if (inside) text += lines[i] + " ";
    }
    return text;
  };
  for (const char* program : {"TINCT", "VESTRA"}) {
    std::string text = section(program);
    EXPECT_NE(text.find("always ends with ERRORLEVEL 0"), std::string::npos) << program << ": " << text;
  }
  // No processor the programs are for turns them away.
  std::string all;
  for (const std::string& line : lines) all += line + " ";
  EXPECT_EQ(all.find("ERRORLEVEL 1"), std::string::npos);
  EXPECT_EQ(all.find("needs a 386"), std::string::npos);
}

}  // namespace
