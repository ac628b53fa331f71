/*
 * Turns the text screen of the simulated machine into an image and writes it as a PNG file. The
 * video configuration decides the adapter, and the machine supplies the mode, the size in
 * characters and the cells. Sizes that cannot be drawn are refused before the drawing code sees
 * them, and a step that fails leaves its reason in `error`.
 */
#include "emulator/screenshot.h"

#include "emulator/png_file.h"

namespace emulator {

namespace {

// Display codes of INT 10h AX=1A00h.
constexpr uint8_t MonochromeDisplayCode = 0x01;
constexpr uint8_t CgaDisplayCode = 0x02;
constexpr uint8_t EgaColourDisplayCode = 0x04;
constexpr uint8_t EgaMonochromeDisplayCode = 0x05;
constexpr uint8_t VgaMonochromeDisplayCode = 0x07;
constexpr uint8_t VgaColourDisplayCode = 0x08;
constexpr uint8_t McgaDigitalColourDisplayCode = 0x0A;
constexpr uint8_t McgaMonochromeDisplayCode = 0x0B;
constexpr uint8_t McgaColourDisplayCode = 0x0C;

constexpr uint8_t MostRows = 50;  // a VGA with its 8-line font

}  // namespace

// A known display code decides. Without one, or with a code not listed, EGA information comes
// next, and only then does the status port choose between Monochrome and Cga.
Adapter AdapterOf(const sim::VideoConfig& video) {
  if (video.hasDisplayCombination) {
    switch (video.activeDisplayCode) {
      case MonochromeDisplayCode: return Adapter::Monochrome;
      case CgaDisplayCode: return Adapter::Cga;
      case EgaColourDisplayCode: case EgaMonochromeDisplayCode: return Adapter::Ega;
      case VgaMonochromeDisplayCode: case VgaColourDisplayCode: return Adapter::Vga;
      case McgaDigitalColourDisplayCode: case McgaMonochromeDisplayCode: case McgaColourDisplayCode:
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
      video.hasDisplayCombination && (video.activeDisplayCode == VgaMonochromeDisplayCode ||
                                      video.activeDisplayCode == McgaMonochromeDisplayCode);
  // The page on display need not be page 0, so its address is added to the start of memory.
  screen.cells = machine.memory() + machine.pageAddress(machine.displayedPage());
  return screen;
}

std::optional<Image> DrawScreen(const sim::Machine& machine, std::string& error) {
  TextScreen screen = ScreenOf(machine);
  if (screen.columns != 40 && screen.columns != 80) {
    error = "the BIOS data area gives " + std::to_string(screen.columns) + " columns, not 40 or 80";
    return std::nullopt;
  }
  // 0 rows would leave nothing to draw; 50 is 400 scan lines divided by 8-line characters.
  if (screen.rows == 0 || screen.rows > MostRows) {
    error = "the BIOS data area gives " + std::to_string(screen.rows) + " rows";
    return std::nullopt;
  }
  return DrawTextScreen(screen, error);
}

bool WriteScreenshot(const sim::Machine& machine, const std::string& path, std::string& error) {
  std::optional<Image> image = DrawScreen(machine, error);
  // The && keeps WritePng from running without an image, so a failed drawing writes no file.
  return image && WritePng(path, *image, error);
}

}  // namespace emulator
