// The character set of the IBM PC's display adapters (code page 437) in Unicode.
#pragma once

#include <cstdint>

namespace emulator {

// The Unicode character the adapter's glyph for `code` shows. Codes 00h-1Fh
// and 7Fh are drawn as symbols (smiley, card suits, arrows, house), 20h-7Eh
// are ASCII, 80h-FFh letters, line drawing, blocks and mathematics.
char32_t Cp437Unicode(uint8_t code);

}  // namespace emulator
