// The page's calls from the browser's script (page.js) and to it: the one
// file that knows it runs in a browser, compiled by emscripten only.
#include <emscripten.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "pictures/cp437_fonts.h"
#include "platform/code_page_437.h"
#include "platform/pc.h"
#include "sim/machine_names.h"
#include "web/page.h"

namespace {

// The folder of the page's own font files, as named in their messages.
constexpr const char* FontFolder = "fonts";

std::map<std::string, std::vector<uint8_t>> fontFiles;
std::unique_ptr<web::Page> page;
std::string problem;
int cursor[6];

}  // namespace

EM_JS(void, BrowserBell, (), { Module.onBell(); });
EM_JS(void, BrowserProgramEnded, (int exitCode), { Module.onProgramEnded(exitCode); });

extern "C" {

// The uncompressed bytes of the font file at `path` (fonts/NAME), as the browser fetched them.
EMSCRIPTEN_KEEPALIVE void page_font_file(const char* path, const uint8_t* bytes, int length) {
  fontFiles[path].assign(bytes, bytes + length);
}

EMSCRIPTEN_KEEPALIVE int page_machine_count() { return static_cast<int>(sim::NamedMachines().size()); }
EMSCRIPTEN_KEEPALIVE const char* page_machine_name(int index) { return sim::NamedMachines()[index].name; }

// The machine named `name` made with the fonts given; false, with the reason
// in page_problem, when there is no such machine or a font is missing or damaged.
EMSCRIPTEN_KEEPALIVE bool page_prepare(const char* name) {
  std::optional<sim::MachineConfig> config = sim::MachineNamed(name);
  if (!config) {
    problem = std::string("there is no machine named ") + name;
    return false;
  }
  base::Result<pictures::Cp437Fonts> fonts =
      pictures::Cp437Fonts::Make(FontFolder, [](const std::string& path) -> base::Result<std::vector<uint8_t>> {
        auto file = fontFiles.find(path);
        if (file == fontFiles.end()) return base::Failure{"cannot read the font " + path + ": not fetched"};
        return file->second;
      });
  if (!fonts) {
    problem = fonts.error();
    return false;
  }
  fontFiles.clear();
  web::Browser browser{
      emscripten_get_now,
      [](int milliseconds) { emscripten_sleep(static_cast<unsigned>(milliseconds)); },
      BrowserBell,
      [](uint8_t exitCode) { BrowserProgramEnded(exitCode); },
  };
  page = std::make_unique<web::Page>(*config, *std::move(fonts), browser);
  return true;
}

EMSCRIPTEN_KEEPALIVE const char* page_problem() { return problem.c_str(); }

// Runs the prompt; it gives control back to the browser whenever it waits.
EMSCRIPTEN_KEEPALIVE void page_run() { page->run(); }

EMSCRIPTEN_KEEPALIVE void page_type(int byte) { page->type(static_cast<uint8_t>(byte)); }

// Whether the prompt waits for a command line.
EMSCRIPTEN_KEEPALIVE bool page_at_prompt() { return page->atPrompt(); }

// The code page 437 code of a character typed, or -1 where the PC has no such character.
EMSCRIPTEN_KEEPALIVE int page_code_of(int character) {
  for (int code = 1; code < 256; ++code) {
    if (pc::CodePage437[code] == static_cast<char32_t>(character)) return code;
  }
  return -1;
}

// Draws the screen again if it changed; true when it did.
EMSCRIPTEN_KEEPALIVE bool page_update() {
  bool changed = page->screen().update(page->machine());
  const web::CursorBox& box = page->screen().cursor();
  int values[6] = {box.visible, box.x, box.y, box.width, box.height, static_cast<int>(box.colour)};
  std::copy(values, values + 6, cursor);
  return changed;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* page_pixels() { return page->screen().rgba().data(); }
EMSCRIPTEN_KEEPALIVE int page_width() { return page->screen().width(); }
EMSCRIPTEN_KEEPALIVE int page_height() { return page->screen().height(); }
EMSCRIPTEN_KEEPALIVE const char* page_text() { return page->screen().text().c_str(); }
// Shown, left, top, width, height and colour (0xRRGGBB) of the cursor, as of the last update.
EMSCRIPTEN_KEEPALIVE const int* page_cursor() { return cursor; }

// Entry `index` (0 to 3: COM1 to COM4) of the BIOS serial port table.
EMSCRIPTEN_KEEPALIVE int page_serial_port(int index) {
  return page->machine().physReadWord(
      LinearAddress(BiosDataSegment, static_cast<uint16_t>(SerialPortTable + 2 * index)));
}

}  // extern "C"
