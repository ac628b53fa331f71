#include "pictures/screenshot.h"

#include "pictures/png_file.h"
#include "platform/pc.h"

namespace pictures {

namespace {

constexpr uint8_t MostRows = 50;  // a VGA with its 8-line font

}  // namespace

Adapter AdapterOf(const sim::VideoConfig& video) {
  if (video.hasDisplayCombination) {
    switch (video.activeDisplayCode) {
      case pc::MonochromeDisplay: return Adapter::Monochrome;
      case pc::CgaDisplay: return Adapter::Cga;
      case pc::EgaColourDisplay: case pc::EgaMonochromeDisplay: return Adapter::Ega;
      case pc::VgaAnalogMonochromeDisplay: case pc::VgaAnalogColourDisplay: return Adapter::Vga;
      case pc::McgaDigitalColourDisplay: case pc::McgaAnalogMonochromeDisplay: case pc::McgaAnalogColourDisplay:
        return Adapter::Mcga;
      default: break;
    }
  }
  if (video.hasEgaInformation) return Adapter::Ega;
  return video.monochromeStatusPort ? Adapter::Monochrome : Adapter::Cga;
}

TextScreen ScreenOf(const sim::VideoConfig& video, const sim::TextScreenView& view) {
  TextScreen screen;
  screen.adapter = AdapterOf(video);
  screen.mode = view.mode;
  screen.columns = view.columns;
  screen.rows = static_cast<uint8_t>(view.rows);
  screen.analogMonochromeDisplay =
      video.hasDisplayCombination && (video.activeDisplayCode == pc::VgaAnalogMonochromeDisplay ||
                                      video.activeDisplayCode == pc::McgaAnalogMonochromeDisplay);
  screen.cells = view.cells.data();
  return screen;
}

std::optional<Image> DrawScreen(const sim::Machine& machine, std::string& error) {
  sim::TextScreenView view = sim::ViewOfDisplayedPage(machine);
  if (view.columns != 40 && view.columns != 80) {
    error = "the BIOS data area gives " + std::to_string(view.columns) + " columns, not 40 or 80";
    return std::nullopt;
  }
  if (view.rows == 0 || view.rows > MostRows) {
    error = "the BIOS data area gives " + std::to_string(view.rows) + " rows";
    return std::nullopt;
  }
  return DrawTextScreen(ScreenOf(machine.video(), view), error);
}

bool WriteScreenshot(const sim::Machine& machine, const std::string& path, std::string& error) {
  std::optional<Image> image = DrawScreen(machine, error);
  return image && WritePng(path, *image, error);
}

}  // namespace pictures
