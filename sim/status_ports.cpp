#include "sim/status_ports.h"

#include "platform/pc.h"
#include "sim/machine.h"

namespace sim {

namespace {
constexpr uint8_t UnusedBits = 0xF0;  // read as 1 on every adapter here
}  // namespace

std::optional<uint8_t> StatusPorts::read(uint16_t port) const {
  const VideoConfig& video = machine_.video();
  if (port == ColourStatusPort && video.colourStatusPort) return colourStatus();
  if (port == MonochromeStatusPort && video.monochromeStatusPort) return monochromeStatus();
  return std::nullopt;
}

uint8_t StatusPorts::colourStatus() const {
  switch (machine_.video().retraceSignal) {
    case StatusSignal::StuckLow: return UnusedBits;
    case StatusSignal::StuckHigh: return UnusedBits | DisplayInactive | VerticalRetrace;
    case StatusSignal::Running: break;
  }
  // 262 lines of 76 timer clocks each (15,700 a second); 200 of them are drawn,
  // each for its first 50 clocks.
  uint64_t clock = machine_.clock();
  uint64_t line = (clock / 76) % 262;
  uint64_t inLine = clock % 76;
  bool drawing = line < 200 && inLine < 50;
  bool verticalRetrace = line >= 224 && line < 227;
  return UnusedBits | (drawing ? 0 : DisplayInactive) | (verticalRetrace ? VerticalRetrace : 0);
}

uint8_t StatusPorts::monochromeStatus() const {
  // Bit 7 never changes on an MDA.
  if (!machine_.video().herculesVerticalSync) return UnusedBits;
  // About 50 frames a second; bit 7 is low during the vertical sync pulse.
  constexpr uint64_t Frame = 23864;
  bool sync = machine_.clock() % Frame < 1200;
  return sync ? UnusedBits & ~HerculesVerticalSync : UnusedBits;
}

}  // namespace sim
