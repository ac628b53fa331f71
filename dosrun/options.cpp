#include "dosrun/options.h"

#include <getopt.h>

#include <algorithm>

#include "dosrun/exit_statuses.h"
#include "sim/machine_names.h"

namespace dosrun {

namespace {

constexpr uint64_t LargestBudget = 1'000'000'000'000;
constexpr uint64_t LongestTimeLimit = 86'400;  // seconds
constexpr size_t Width = 79;
constexpr size_t HelpColumn = 25;  // where the text of an option's line starts

// A whole number of decimal digits from `least` to `most`, or nothing.
std::optional<uint64_t> wholeNumber(const std::string& text, uint64_t least, uint64_t most) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits (an optional trailing h) of at most `most`, or nothing.
std::optional<uint32_t> hexNumber(std::string text, uint32_t most) {
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (hexDigit(c) < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(hexDigit(c));
  }
  if (value > most) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// A refusal that the option's "needs" text explains.
const base::Failure NotItsKind{};

base::Result<void> machine(Request& r, const std::string& name) {
  std::optional<sim::MachineConfig> config = sim::MachineNamed(name);
  if (!config) return base::Failure{"no machine named " + name};
  r.machineName = name;
  r.machine = *config;
  return {};
}

base::Result<void> extendedKey(Request& r, const std::string& text) {
  std::optional<uint32_t> code = hexNumber(text, 0xFF);
  if (!code) return NotItsKind;
  r.keys.push_back({true, static_cast<uint8_t>(*code)});
  return {};
}

base::Result<void> budget(Request& r, const std::string& text) {
  std::optional<uint64_t> instructions = wholeNumber(text, 1, LargestBudget);
  if (!instructions) return NotItsKind;
  r.budget = *instructions;
  return {};
}

base::Result<void> timeLimit(Request& r, const std::string& text) {
  std::optional<uint64_t> seconds = wholeNumber(text, 1, LongestTimeLimit);
  if (!seconds) return NotItsKind;
  r.timeLimit = std::chrono::seconds(*seconds);
  return {};
}

base::Result<void> memoryTop(Request& r, const std::string& text) {
  std::optional<uint32_t> segment = hexNumber(text, 0xFFFF);
  if (!segment) return NotItsKind;
  r.memoryTop = static_cast<uint16_t>(*segment);
  return {};
}

// "--name" as getopt_long saw it in `word` ("--name=value", an abbreviation).
std::string optionIn(const char* word) {
  std::string text = word;
  return text.substr(0, text.find('='));
}

std::string unknownOption(const char* word, int shortOption) {
  std::string option = optionIn(word);
  if (option.rfind("--", 0) != 0) return "unknown option -" + std::string(1, static_cast<char>(shortOption));
  std::string matches;
  int count = 0;
  for (const OptionEntry& entry : OptionTable) {
    if (std::string("--") .append(entry.name).rfind(option, 0) == 0) {
      matches += std::string(count++ ? ", --" : "--") + entry.name;
    }
  }
  if (count > 1) return "ambiguous option " + option + " (" + matches + ")";
  return "unknown option " + option;
}

std::string needs(const OptionEntry& entry) { return std::string("--") + entry.name + " needs " + entry.needs; }

// `text` after `first`, in lines of at most Width columns, each line after
// the first begun with `indent` blanks.
std::string wrapped(const std::string& first, const std::string& text, size_t indent) {
  std::string out = first;
  size_t lineStart = 0;
  bool wordOnLine = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (wordOnLine && out.size() - lineStart + 1 + word.size() > Width) {
      out += "\n";
      lineStart = out.size();
      out += std::string(indent, ' ');
      wordOnLine = false;
    }
    if (wordOnLine) out += ' ';
    out += word;
    wordOnLine = true;
  }
  return out + "\n";
}

std::string machineNames() {
  std::string names;
  for (const sim::NamedMachine& m : sim::NamedMachines()) names += (names.empty() ? "" : " ") + std::string(m.name);
  return names;
}

const char* const Synopsis =
    "usage: dosrun [OPTION]... PROGRAM [ARGUMENT]...\n"
    "       dosrun --help | --version\n";

const char* const Belongs =
    "Everything after PROGRAM belongs to the program: its ARGUMENTs, options among them, make the command tail "
    "as DOS makes it.";


}  // namespace

const std::vector<OptionEntry> OptionTable = {
    {"machine", "NAME", "a name", "the PC, one of the machines above (default vga)", machine},
    {"cpu", "TYPE", "one of 8086, 186, 286, 386", "the processor: 8086, 186, 286 or 386 (default 386)",
     [](Request& r, const std::string& name) -> base::Result<void> {
       std::optional<emulator::Processor> processor = emulator::ProcessorNamed(name);
       if (!processor) return NotItsKind;
       r.processor = *processor;
       return {};
     }},
    {"tail", "TEXT", "a text", "the command tail exactly; else one made from the ARGUMENTs",
     [](Request& r, const std::string& text) -> base::Result<void> {
       r.tail = text;
       return {};
     }},
    {"keys", "TEXT", "a text", "type these keys on the simulated keyboard, in order",
     [](Request& r, const std::string& text) -> base::Result<void> {
       for (unsigned char c : text) r.keys.push_back({false, c});
       return {};
     }},
    {"extended-key", "HEX", "a scan code of two hex digits",
     "type the extended key of this scan code, in order with --keys", extendedKey},
    {"input", "FILE", "a file", "the program's standard input from FILE, 16 MiB at most",
     [](Request& r, const std::string& path) -> base::Result<void> {
       r.inputFile = path;
       return {};
     }},
    {"stdin", nullptr, nullptr, "the program's standard input from this standard input",
     [](Request& r, const std::string&) -> base::Result<void> {
       r.fromStdin = true;
       return {};
     }},
    {"report", "FILE", "a file", "write the end state of the machine to FILE as JSON",
     [](Request& r, const std::string& path) -> base::Result<void> {
       r.reportFile = path;
       return {};
     }},
    {"screenshot", "FILE.png", "a file", "draw the screen as the run left it to FILE.png",
     [](Request& r, const std::string& path) -> base::Result<void> {
       r.screenshotFile = path;
       return {};
     }},
    {"budget", "N", "a whole number of instructions from 1 to 10^12",
     "stop after N instructions, 1 to 10^12 (default 50000000)", budget},
    {"time-limit", "SECONDS", "a whole number of seconds from 1 to 86400",
     "stop after this many seconds, 1 to 86400 (default 120)", timeLimit},
    {"memory-top", "HEX", "a segment of at most four hex digits",
     "the segment just past the program's memory block (default A000)", memoryTop},
};

base::Result<Request> ParseOptions(int argc, char* const* argv) {
  std::vector<option> longOptions;
  for (size_t i = 0; i < OptionTable.size(); ++i) {
    longOptions.push_back({OptionTable[i].name, OptionTable[i].value ? required_argument : no_argument, nullptr,
                           static_cast<int>(i + 1)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  Request request;
  request.machine = *sim::MachineNamed(request.machineName);
  // "+": the first word that is not an option is PROGRAM, and the rest is
  // the program's; ":": a missing value is told apart from an unknown option.
  optind = 0;
  opterr = 0;
  for (;;) {
    int found = getopt_long(argc, argv, "+:", longOptions.data(), nullptr);
    if (found == -1) break;
    bool ours = optopt > 0 && static_cast<size_t>(optopt) <= OptionTable.size();
    if (found == ':') return base::Failure{needs(OptionTable[optopt - 1])};
    if (found == '?' && ours) {
      return base::Failure{std::string("--") + OptionTable[optopt - 1].name + " takes no value"};
    }
    if (found == '?') return base::Failure{unknownOption(argv[optind - 1], optopt)};
    const OptionEntry& entry = OptionTable[found - 1];
    base::Result<void> applied = entry.apply(request, optarg ? optarg : "");
    if (!applied) return base::Failure{applied.error().empty() ? needs(entry) : applied.error()};
  }
  if (optind >= argc) return base::Failure{"no program given"};
  request.program = argv[optind];
  request.arguments.assign(argv + optind + 1, argv + argc);
  return request;
}

std::string UsageText() {
  return Synopsis + wrapped("", Belongs, 0) + wrapped("machines: ", machineNames(), 2);
}

std::string HelpText() {
  std::string help = Synopsis;
  help += wrapped("", std::string("Runs PROGRAM, a DOS executable (MZ or COM), on an emulated CPU attached to a "
                                   "simulated PC. ") + Belongs, 0);
  help += wrapped("machines: ", machineNames(), 2);
  help += "\nOptions, each value as --name=VALUE or --name VALUE; -- ends them:\n";
  for (const OptionEntry& entry : OptionTable) {
    std::string name = std::string("  --") + entry.name + (entry.value ? std::string("=") + entry.value : "");
    if (name.size() + 2 > HelpColumn) {
      help += name + "\n";
      name.clear();
    }
    name.resize(HelpColumn, ' ');
    help += wrapped(name, entry.help, HelpColumn);
  }
  help += wrapped("  --help, --version      ", "as the one argument: this help, or the version", HelpColumn);
  help += "\n";
  help += wrapped("", "Exit status: the program's exit code when it ended through DOS (0 after INT 20h or INT 21h "
                      "function 00h); otherwise:", 0);
  for (const ExitStatus& entry : ExitStatuses) {
    help += wrapped("  " + std::to_string(entry.status) + "  ", entry.meaning, 7);
  }
  return help + "More: man dosrun\n";
}

}  // namespace dosrun
