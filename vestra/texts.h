// What VESTRA says.
#pragma once

#include <cstdint>

extern const char* const Banner;

constexpr uint16_t HelpPageOneLines = 11;
extern const char* const HelpPageOne[HelpPageOneLines];

constexpr uint16_t HelpPageTwoLines = 20;
extern const char* const HelpPageTwo[HelpPageTwoLines];
