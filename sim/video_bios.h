// The video BIOS (INT 10h): the services the programs use, answered as the
// BIOS of the configured adapter answers them. Its state is where a real
// BIOS keeps it, in the BIOS data area and the adapter's memory.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sim {

class Machine;

class VideoBios {
 public:
  explicit VideoBios(Machine& machine) : machine_(machine) {}

  // INT 10h with `r`, answered in place; false for a function this BIOS lacks.
  bool service(Registers& r);

  uint8_t mode() const;
  uint16_t segment() const;  // of the current mode's text memory
  uint8_t columns() const;
  // The rows byte plus one where the BIOS keeps it (up to 256), else 25.
  uint16_t rows() const;
  uint8_t displayedPage() const;
  // Where `page` starts in the segment of the text memory, and a cell of it.
  uint16_t pageOffset(uint8_t page) const;
  uint16_t cellOffset(uint8_t page, uint8_t row, uint8_t column) const;
  uint32_t pageAddress(uint8_t page) const;  // linear
  uint8_t cursorRow(uint8_t page) const;
  uint8_t cursorColumn(uint8_t page) const;

  void setMode(uint8_t mode);  // as AH=00h does, clearing the screen
  void setTextRows(uint8_t rows);
  void setDisplayedPage(uint8_t page);
  // AH=0Eh: one character at the cursor of `page`, or the control it names.
  void teletype(uint8_t character, uint8_t page);

 private:
  void setCursor(uint8_t page, uint8_t row, uint8_t column);
  bool scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                uint8_t page);
  void bell();
  void fillTextMemory(uint8_t character, uint8_t attribute);

  Machine& machine_;
};

}  // namespace sim
