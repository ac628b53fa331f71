#include "dosrun/report.h"

#include <cstdio>

#include "platform/pc.h"
#include "sim/text_screen.h"

namespace dosrun {

namespace {

std::string quoted(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

std::string ReportJson(const sim::Machine& machine, const emulator::Outcome& outcome, const std::string& machineName) {
  std::string j = "{\n";
  j += "  \"machine\": " + quoted(machineName) + ",\n";
  j += "  \"stop\": " + quoted(emulator::StopName(outcome.stop)) + ",\n";
  j += "  \"error\": " + (outcome.stop == emulator::Stop::Ended ? std::string("null") : quoted(outcome.detail)) + ",\n";
  j += "  \"exitCode\": " + (outcome.exitCode ? std::to_string(*outcome.exitCode) : std::string("null")) + ",\n";
  if (outcome.stop == emulator::Stop::LoadRefused) j += "  \"loadError\": " + std::to_string(outcome.loadError) + ",\n";
  j += "  \"instructions\": " + std::to_string(outcome.instructions) + ",\n";
  // What a long run did not keep: events of the record, bytes of standard output.
  j += "  \"cut\": {\"recordEvents\": " + std::to_string(machine.record().dropped()) +
       ", \"standardOutputBytes\": " + std::to_string(machine.standardOutput().dropped()) + "},\n";

  if (auto resize = machine.resizeRequest()) {
    j += "  \"resize\": {\"segment\": \"" + hex(resize->segment, 4) + "\", \"paragraphs\": " +
         std::to_string(resize->paragraphs) + "},\n";
  } else {
    j += "  \"resize\": null,\n";
  }

  // The displayed page, as the picture shows it.
  sim::TextScreenView screen = sim::ViewOfDisplayedPage(machine);
  j += "  \"screen\": {\"page\": " + std::to_string(screen.page) + ", \"rows\": " + std::to_string(screen.rows) +
       ", \"columns\": " + std::to_string(screen.columns) + ", \"segment\": \"" + hex(screen.segment, 4) +
       "\",\n    \"text\": [\n";
  for (int row = 0; row < screen.rows; ++row) {
    std::string text;
    for (int column = 0; column < screen.columns; ++column) text += static_cast<char>(screen.character(row, column));
    j += "      " + quoted(text) + (row + 1 < screen.rows ? ",\n" : "\n");
  }
  j += "    ],\n    \"attributes\": [\n";
  for (int row = 0; row < screen.rows; ++row) {
    std::string attributes;
    for (int column = 0; column < screen.columns; ++column) attributes += hex(screen.attribute(row, column), 2);
    j += "      \"" + attributes + (row + 1 < screen.rows ? "\",\n" : "\"\n");
  }
  j += "    ]\n  },\n";

  uint8_t shown = machine.displayedPage();
  j += "  \"cursor\": {\"page\": " + std::to_string(shown) + ", \"row\": " + std::to_string(machine.cursorRow(shown)) +
       ", \"column\": " + std::to_string(machine.cursorColumn(shown)) +
       ", \"page0Row\": " + std::to_string(machine.cursorRow(0)) +
       ", \"page0Column\": " + std::to_string(machine.cursorColumn(0)) + "},\n";

  j += "  \"comPorts\": [";
  for (int port = 0; port < 4; ++port) {
    j += "\"" + hex(machine.realReadWord(BiosDataSegment, static_cast<uint16_t>(SerialPortTable + 2 * port)), 4) + "\"";
    j += port < 3 ? ", " : "";
  }
  j += "],\n";

  j += "  \"bells\": [";
  bool first = true;
  for (const sim::Event& e : machine.record().events()) {
    if (e.kind != sim::Event::Kind::Bell) continue;
    j += (first ? "" : ", ") + std::string("{\"tick\": ") + std::to_string(e.tick) + "}";
    first = false;
  }
  j += "],\n";
  j += "  \"standardOutput\": " + quoted(machine.standardOutput().bytes()) + "\n";
  j += "}\n";
  return j;
}

}  // namespace dosrun
