// Reads a PNG file back through libpng, as RGB, for checking its pixels; the
// colours of a part of a picture.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screenshot_test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  uint32_t pixel(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
  uint32_t at(int x, int y) const { return pixel(x, y); }
};

// Each colour in a rectangle of a picture (read back, or drawn) once, in the
// order first met.
template <typename Pixels>
std::vector<uint32_t> ColoursIn(const Pixels& picture, int left, int top, int width, int height) {
  std::vector<uint32_t> colours;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      uint32_t c = picture.pixel(x, y);
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
  }
  return colours;
}

inline std::optional<Picture> ReadPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(png.width);
  picture.height = static_cast<int>(png.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return picture;
}

}  // namespace screenshot_test
