#include "pictures/screenshot.h"

#include "pictures/png_file.h"

namespace pictures {

base::Result<std::string> ScreenshotPng(const sim::Machine& machine, const Cp437Fonts& fonts) {
  base::Result<Image> image = DrawScreen(machine, fonts);
  if (!image) return base::Failure{image.error()};
  return PngFile(*image);
}

}  // namespace pictures
