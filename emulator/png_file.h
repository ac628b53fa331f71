// Writes an image as a PNG file, through libpng.
#pragma once

#include <string>

#include "emulator/text_image.h"

namespace emulator {

bool WritePng(const std::string& path, const Image& image, std::string& error);

}  // namespace emulator
