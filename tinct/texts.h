// What TINCT says.
#pragma once

#include <cstdint>

constexpr uint16_t HelpLines = 14;
extern const char* const HelpScreen[HelpLines];

constexpr uint16_t ErrorLines = 3;
extern const char* const ErrorMessage[ErrorLines];
