// The glyphs of the PC character set (code page 437) as UTF-8, as a VGA
// draws them in text mode: codes 00h to 1Fh and 7Fh are pictures, not controls.
#pragma once

#include <cstdint>
#include <string_view>

namespace terminal {

std::string_view Cp437ToUtf8(uint8_t code);

}  // namespace terminal
