// What dosrun says on standard error: one line for each thing, whatever the
// paths and words of the command line it quotes hold.
#pragma once

#include <string>
#include <string_view>

namespace dosrun {

// `text` with each control character (and the backslash that would make one
// ambiguous) written as C writes it: "\n", "\t", "\x1B", "\\". The bytes of
// other characters, UTF-8 among them, are kept.
std::string OneLine(std::string_view text);

// "dosrun: MESSAGE" and a line feed, on standard error.
void Say(const std::string& message);

}  // namespace dosrun
