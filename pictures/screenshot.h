// The screen of a simulated PC as a picture: the displayed page of text
// memory, in the machine's current mode, drawn as its adapter shows it.
#pragma once

#include <string>

#include "base/result.h"

#include "pictures/cp437_fonts.h"
#include "pictures/text_image.h"
#include "sim/configuration.h"
#include "sim/machine.h"
#include "sim/text_screen.h"

namespace pictures {

// The adapter a machine's video BIOS stands for, from the display code it
// answers with, or else from the services and ports it has.
Adapter AdapterOf(const sim::VideoConfig& video);

// A page of the text screen of a machine with `video`, drawn from the cells of `view`.
TextScreen ScreenOf(const sim::VideoConfig& video, const sim::TextScreenView& view);

// The displayed page drawn in the glyphs of `fonts`.
base::Result<Image> DrawScreen(const sim::Machine& machine, const Cp437Fonts& fonts);
// The displayed page drawn, as the bytes of a PNG file.
base::Result<std::string> ScreenshotPng(const sim::Machine& machine, const Cp437Fonts& fonts);

}  // namespace pictures
