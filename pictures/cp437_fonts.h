// The glyphs of code page 437 in the three heights the adapters' character
// generators use: 8 rows (CGA; EGA and VGA in 43 and 50 lines), 14 (MDA,
// Hercules, EGA) and 16 (MCGA, VGA). They are read, when a picture is to be
// made, from the Linux console fonts of Debian's console-data package, five
// gzip-compressed PSF files in one folder:
//
//   default8x16.psf.gz   each code's glyph the one its Unicode table gives for
//                        the character of code page 437
//   cp865-8x14.psf.gz    in the order of code page 865, with the three codes
//   cp865-8x8.psf.gz     where 437 differs taken from the code page 850 font
//                        of the same design, cp850-8x14.psf.gz and cp850-8x8.psf.gz
//
// Code 00h is blank, as in the adapters' character generators.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pictures {

// Where the fonts are unless the environment says otherwise: Debian's folder.
inline constexpr const char* DefaultFontFolder = "/usr/share/consolefonts";
// The environment variable that names another folder.
inline constexpr const char* FontFolderVariable = "TINCT_VESTRA_FONT_DIR";

// $TINCT_VESTRA_FONT_DIR when it is set and not empty, else DefaultFontFolder.
std::string FontFolder();

class Cp437Fonts {
 public:
  // The three fonts, made from the files in `folder`. When a file is missing
  // or damaged, one line that names it and says what is wrong:
  //   "cannot read the font FILE: No such file or directory"
  //   "the font FILE is damaged: the compressed data is cut short"
  static base::Result<Cp437Fonts> Read(const std::string& folder);

  // The uncompressed bytes of the font file at a path, or the whole line that
  // says why there are none.
  using FileReader = std::function<base::Result<std::vector<uint8_t>>(const std::string& path)>;
  // The same fonts, from the files of `folder` as `read` gives them: for a
  // reader of its own (a page whose browser fetches and uncompresses them).
  static base::Result<Cp437Fonts> Make(const std::string& folder, const FileReader& read);

  // `height` rows of 8 pixels, one byte a row, the leftmost pixel in the top
  // bit; nullptr for a height there is no font of.
  const uint8_t* glyph(int height, uint8_t code) const;

 private:
  Cp437Fonts() = default;

  std::vector<uint8_t> rows8_, rows14_, rows16_;  // 256 glyphs each, one after another
};

}  // namespace pictures
