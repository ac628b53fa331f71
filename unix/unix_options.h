// The two options every Unix command answers, for the native commands whose
// arguments otherwise all belong to the DOS program as its command tail:
// `--help` and `--version`, each only when it is the one argument, so that
// `tinct --help extra` still reaches the program.
#pragma once

#include <optional>
#include <string>

namespace unix_command {

struct CommandText {
  const char* name;   // the command's name, as the version line shows it
  const char* usage;  // the text of --help, each line ended by a line feed
};

// The version of the project that built the command.
const char* ProjectVersion();

// What --version prints, as GNU programs give it: the name and version, the
// copyright, the licence and the absence of warranty.
std::string VersionText(const char* name);

// When the only argument is --help or --version: writes the usage, or the
// version text, to standard output and returns the exit code
// (0, or 1 when the text could not be written). Touches nothing else: no
// terminal, no signal. Otherwise returns nothing.
std::optional<int> AnswerUnixOption(int argc, char** argv, const CommandText& command);

}  // namespace unix_command
