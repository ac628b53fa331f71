// The MS-DOS services of the simulated PC, and what DOS does for a program
// before it starts.
#pragma once

#include <string>
#include <vector>

namespace sim {

// The command tail DOS builds from a command line: a blank, then the
// arguments joined by single blanks, cut to the bytes the PSP keeps.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments);

}  // namespace sim
