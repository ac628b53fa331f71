// Writes an image as a PNG file, through libpng.
#pragma once

#include <string>

#include "pictures/text_image.h"

namespace pictures {

bool WritePng(const std::string& path, const Image& image, std::string& error);

}  // namespace pictures
