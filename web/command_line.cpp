#include "web/command_line.h"

#include "platform/pc.h"

namespace web {

namespace {

constexpr const char* Prompt = "C:\\>";
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t ExtendedKey = 0x00;
constexpr size_t LongestLine = CommandTailMaximum;  // DOS's buffer keeps one byte for the Enter

bool endsName(char c) { return c == ' ' || c == '\t' || c == '/' || c == ',' || c == ';' || c == '='; }

char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

Command SplitCommandLine(const std::string& line) {
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  size_t end = start;
  while (end < line.size() && !endsName(line[end])) ++end;
  Command command;
  for (size_t i = start; i < end; ++i) command.name += capital(line[i]);
  for (const char* ending : {".EXE", ".COM"}) {
    if (command.name.size() > 4 && command.name.ends_with(ending)) command.name.resize(command.name.size() - 4);
  }
  command.tail = line.substr(end);
  return command;
}

void WriteText(sim::Machine& machine, const std::string& text) {
  for (char c : text) machine.videoBios().teletype(static_cast<uint8_t>(c), machine.displayedPage());
}

void LineEditor::prompt() {
  line_.clear();
  WriteText(*machine_, Prompt);
}

std::optional<std::string> LineEditor::type(uint8_t byte) {
  if (extended_) {  // the function keys of DOS's editing are not kept
    extended_ = false;
    return std::nullopt;
  }
  switch (byte) {
    case ExtendedKey:
      extended_ = true;
      return std::nullopt;
    case CarriageReturn: {
      WriteText(*machine_, "\r\n");
      std::string line = std::move(line_);
      line_.clear();
      return line;
    }
    case Backspace:
      if (!line_.empty()) {
        line_.pop_back();
        WriteText(*machine_, "\b \b");
      }
      return std::nullopt;
    case Escape:  // DOS abandons the line and starts afresh below it
      line_.clear();
      WriteText(*machine_, "\\\r\n");
      return std::nullopt;
    default:
      break;
  }
  if (byte < ' ') return std::nullopt;
  if (line_.size() >= LongestLine) {  // DOS beeps at a full line
    WriteText(*machine_, "\a");
    return std::nullopt;
  }
  line_ += static_cast<char>(byte);
  WriteText(*machine_, std::string(1, static_cast<char>(byte)));
  return std::nullopt;
}

}  // namespace web
