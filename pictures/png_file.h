// An image as the bytes of a PNG file, through libpng. The bytes are made in
// memory: whoever writes them to a file decides how (libpng's own file
// writer removes the file it was given when a write fails, even a device).
#pragma once

#include <string>

#include "base/result.h"
#include "pictures/text_image.h"

namespace pictures {

base::Result<std::string> PngFile(const Image& image);

}  // namespace pictures
