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

TextScreen ScreenOf(const sim::Machine& machine) {
  const sim::VideoConfig& video = machine.video();
  TextScreen screen;
  screen.adapter = AdapterOf(video);
  screen.mode = machine.videoMode();
  screen.columns = machine.columns();
  screen.rows = machine.rows();
  screen.analogMonochromeDisplay =
      video.hasDisplayCombination && (video.activeDisplayCode == pc::VgaAnalogMonochromeDisplay ||
                                      video.activeDisplayCode == pc::McgaAnalogMonochromeDisplay);
  screen.cells = machine.memory() + machine.pageAddress(machine.displayedPage());
  return screen;
}

std::optional<Image> DrawScreen(const sim::Machine& machine, std::string& error) {
  TextScreen screen = ScreenOf(machine);
  if (screen.columns != 40 && screen.columns != 80) {
    error = "the BIOS data area gives " + std::to_string(screen.columns) + " columns, not 40 or 80";
    return std::nullopt;
  }
  if (screen.rows == 0 || screen.rows > MostRows) {
    error = "the BIOS data area gives " + std::to_string(screen.rows) + " rows";
    return std::nullopt;
  }
  return DrawTextScreen(screen, error);
}

bool WriteScreenshot(const sim::Machine& machine, const std::string& path, std::string& error) {
  std::optional<Image> image = DrawScreen(machine, error);
  return image && WritePng(path, *image, error);
}

}  // namespace pictures
