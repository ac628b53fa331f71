#include "pictures/screenshot.h"

#include "platform/pc.h"

namespace pictures {

namespace {

constexpr uint8_t MostRows = 50;  // a VGA with its 8-line font

}  // namespace

Adapter AdapterOf(const sim::VideoConfig& video) {
  if (video.hasDisplayCombination) {
    switch (video.activeDisplayCode) {
      case MonochromeDisplay: return Adapter::Monochrome;
      case CgaDisplay: return Adapter::Cga;
      case EgaColourDisplay: case EgaMonochromeDisplay: return Adapter::Ega;
      case VgaAnalogMonochromeDisplay: case VgaAnalogColourDisplay: return Adapter::Vga;
      case McgaDigitalColourDisplay: case McgaAnalogMonochromeDisplay: case McgaAnalogColourDisplay:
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
      video.hasDisplayCombination && (video.activeDisplayCode == VgaAnalogMonochromeDisplay ||
                                      video.activeDisplayCode == McgaAnalogMonochromeDisplay);
  screen.cells = view.cells.data();
  return screen;
}

base::Result<Image> DrawScreen(const sim::Machine& machine, const Cp437Fonts& fonts) {
  sim::TextScreenView view = sim::ViewOfDisplayedPage(machine);
  if (view.columns != 40 && view.columns != 80) {
    return base::Failure{"the BIOS data area gives " + std::to_string(view.columns) + " columns, not 40 or 80"};
  }
  if (view.rows == 0 || view.rows > MostRows) {
    return base::Failure{"the BIOS data area gives " + std::to_string(view.rows) + " rows"};
  }
  return DrawTextScreen(ScreenOf(machine.video(), view), fonts);
}

}  // namespace pictures
