// The code page 437 fonts as dosrun reads them (from $TINCT_VESTRA_FONT_DIR,
// or else console-data's folder), read once for the tests that draw.
#pragma once

#include <gtest/gtest.h>

#include "pictures/cp437_fonts.h"

namespace screenshot_test {

// The fonts, or nullptr (and a failure of the test) when they cannot be read.
inline const pictures::Cp437Fonts* InstalledFonts() {
  static const base::Result<pictures::Cp437Fonts> fonts = pictures::Cp437Fonts::Read(pictures::FontFolder());
  if (!fonts) {
    ADD_FAILURE() << fonts.error() << " (the Debian package console-data has the fonts)";
    return nullptr;
  }
  return &*fonts;
}

}  // namespace screenshot_test
