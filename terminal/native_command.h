// Runs a program as a native command on a simulated PC whose screen, cursor,
// bell, keys and clock are the user's terminal: the command tail made from
// the arguments as DOS makes it, standard output passed on byte for byte,
// and the program's exit code as the process's.
#pragma once

namespace terminal {

int RunNativeCommand(int argc, char** argv, void (*entry)());

}  // namespace terminal
