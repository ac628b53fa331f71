#include "pictures/text_image.h"

namespace pictures {

namespace {

constexpr uint8_t MonochromeTextMode = 7;
constexpr uint8_t FirstLineDrawing = 0xC0, LastLineDrawing = 0xDF;
// The underline location the BIOS programs for mode 7: the fourteenth row.
constexpr int UnderlineRow = 13;

struct Rgb {
  uint8_t red, green, blue;
};

// The text palette as the VGA's DAC holds it at start, in its 6-bit levels;
// the CGA and EGA show the same 16 colours.
constexpr uint8_t Palette6Bit[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};

// A 6-bit DAC level as 8 bits: 2Ah becomes AAh, 15h 55h, 3Fh FFh.
uint8_t eightBit(uint8_t level) { return static_cast<uint8_t>(level << 2 | level >> 4); }

Rgb colour(int index, bool greyscale) {
  const uint8_t* level = Palette6Bit[index];
  if (greyscale) {
    // The VGA BIOS's summing: 30% red, 59% green, 11% blue.
    uint8_t grey = static_cast<uint8_t>((30 * level[0] + 59 * level[1] + 11 * level[2] + 50) / 100);
    return {eightBit(grey), eightBit(grey), eightBit(grey)};
  }
  return {eightBit(level[0]), eightBit(level[1]), eightBit(level[2])};
}

constexpr Rgb Black = {0x00, 0x00, 0x00};
constexpr Rgb Normal = {0xAA, 0xAA, 0xAA};
constexpr Rgb Intense = {0xFF, 0xFF, 0xFF};

// How one attribute draws its cell.
struct Look {
  Rgb foreground;
  Rgb background;
  bool underline = false;
};

Look colourLook(uint8_t attribute, bool greyscale) {
  return {colour(attribute & 0x0F, greyscale), colour((attribute >> 4) & 0x07, greyscale)};
}

Look monochromeLook(uint8_t attribute) {
  int foreground = attribute & 0x07, background = (attribute >> 4) & 0x07;
  bool intense = attribute & 0x08;
  if (foreground == 0 && background == 0) return {Black, Black};
  if (foreground == 0 && background == 7) return {Black, Normal};
  return {intense ? Intense : Normal, Black, foreground == 1};
}

bool isGraphicsMode(uint8_t mode) { return mode > 3 && mode != MonochromeTextMode; }

class Canvas {
 public:
  Canvas(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  }
  // A run of `count` pixels of the same colour from (x, y).
  void put(int x, int y, int count, Rgb c) {
    uint8_t* p = &image_.rgb[(static_cast<size_t>(y) * image_.width + x) * 3];
    for (int i = 0; i < count; ++i, p += 3) {
      p[0] = c.red;
      p[1] = c.green;
      p[2] = c.blue;
    }
  }
  Image take() { return std::move(image_); }

 private:
  Image image_;
};

// Whether pixel `column` (0 to cell width - 1) of glyph row `bits` is foreground.
bool lit(uint8_t bits, int column, uint8_t character) {
  if (column < 8) return bits & (0x80 >> column);
  return character >= FirstLineDrawing && character <= LastLineDrawing && (bits & 0x01);
}

}  // namespace

uint32_t Image::pixel(int x, int y) const {
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

base::Result<CellSize> CellSizeOf(const TextScreen& screen) {
  if (isGraphicsMode(screen.mode)) {
    return base::Failure{"video mode " + std::to_string(screen.mode) + " is not a text mode"};
  }
  bool monochrome = screen.mode == MonochromeTextMode;
  bool eightLineFont = screen.rows != 25 && (screen.adapter == Adapter::Ega || screen.adapter == Adapter::Vga);
  switch (screen.adapter) {
    case Adapter::Monochrome: return CellSize{9, 14};
    case Adapter::Cga: return CellSize{8, 8, 2};
    case Adapter::Ega: return CellSize{monochrome ? 9 : 8, eightLineFont ? 8 : 14};
    case Adapter::Mcga: return CellSize{8, 16};
    case Adapter::Vga: return CellSize{9, eightLineFont ? 8 : 16};
  }
  return base::Failure{"unknown adapter"};
}

base::Result<Image> DrawTextScreen(const TextScreen& screen, const Cp437Fonts& fonts) {
  base::Result<CellSize> cell = CellSizeOf(screen);
  if (!cell) return base::Failure{cell.error()};
  bool monochrome = screen.mode == MonochromeTextMode;
  bool greyscale = screen.analogMonochromeDisplay && !monochrome;
  int dot = screen.columns <= 40 ? 2 : 1;  // pixels a dot wide
  int underlineRow = UnderlineRow < cell->height ? UnderlineRow : cell->height - 1;

  int lines = cell->rowsPerFontRow;  // pixel rows a font row is drawn as
  int cellHeight = cell->height * lines;
  Canvas canvas(screen.columns * cell->width * dot, screen.rows * cellHeight);
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const uint8_t* at = screen.cells + 2 * (row * screen.columns + column);
      uint8_t character = at[0];
      Look look = monochrome ? monochromeLook(at[1]) : colourLook(at[1], greyscale);
      const uint8_t* glyph = fonts.glyph(cell->height, character);
      for (int y = 0; y < cell->height; ++y) {
        bool underlined = look.underline && y == underlineRow;  // across the whole cell
        for (int x = 0; x < cell->width; ++x) {
          bool on = underlined || lit(glyph[y], x, character);
          for (int line = 0; line < lines; ++line) {
            canvas.put((column * cell->width + x) * dot, row * cellHeight + y * lines + line, dot,
                       on ? look.foreground : look.background);
          }
        }
      }
    }
  }
  return canvas.take();
}

uint32_t ForegroundOf(const TextScreen& screen, uint8_t attribute) {
  bool monochrome = screen.mode == MonochromeTextMode;
  bool greyscale = screen.analogMonochromeDisplay && !monochrome;
  Rgb c = monochrome ? monochromeLook(attribute).foreground : colourLook(attribute, greyscale).foreground;
  return static_cast<uint32_t>(c.red) << 16 | c.green << 8 | c.blue;
}

}  // namespace pictures
