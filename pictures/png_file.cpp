/*
 * Encodes an RGB image as PNG with libpng's simplified interface, into a string sized for the
 * worst case.
 */
#include "pictures/png_file.h"

#include <png.h>

namespace pictures {

base::Result<std::string> PngFile(const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  std::string bytes(PNG_IMAGE_PNG_SIZE_MAX(png), '\0');
  png_alloc_size_t size = bytes.size();
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr)) {
    std::string why = png.message;
    png_image_free(&png);
    return base::Failure{"libpng: " + why};
  }
  // libpng has set `size` to the bytes it really used, so the unused tail is cut off.
  bytes.resize(size);
  return bytes;
}

}  // namespace pictures
