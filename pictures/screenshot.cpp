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

base::Result<Image> DrawScreen(const sim::Machine& machine) {
  TextScreen screen = ScreenOf(machine);
  if (screen.columns != 40 && screen.columns != 80) {
    return base::Failure{"the BIOS data area gives " + std::to_string(screen.columns) + " columns, not 40 or 80"};
  }
  if (screen.rows == 0 || screen.rows > MostRows) {
    return base::Failure{"the BIOS data area gives " + std::to_string(screen.rows) + " rows"};
  }
  return DrawTextScreen(screen);
}

base::Result<std::string> ScreenshotPng(const sim::Machine& machine) {
  base::Result<Image> image = DrawScreen(machine);
  if (!image) return base::Failure{image.error()};
  return PngFile(*image);
}

}  // namespace pictures
