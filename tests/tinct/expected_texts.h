// What TINCT writes to standard output, as its help and error message fix it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tinct/program_run.h"

namespace tinct_tests {

// Lines 2 to 14 of the help, exactly; line 1 is a title of the program's own.
inline const std::vector<std::string> HelpAfterTitle = {
    "",
    "Usage:  TINCT [BLUE][GREEN][RED][YELLOW][WHITE] {BEEP COUNT}",
    "",
    "Example:   TINCT RED 5    Clear screen to RED and beep 5 times",
    "           TINCT BLUE     Clear screen to BLUE and end",
    "           TINCT B 2      Clear screen to BLUE and beep 2 times",
    "",
    "Note:  1.  You can specify the color alone to clear the screen",
    "       2.  If you want a beep, you must place ONE space between",
    "           the color and the beep count",
    "       3.  This program can not beep without clearing the screen",
    "",
    "",
};

inline const std::string ErrorBytes = "\r\nERROR:  Type TINCT /? for help!\r\n\r\n";

// Whether `bytes` is the help: a title line naming TINCT and its version,
// then the thirteen fixed lines.
inline ::testing::AssertionResult IsHelp(const std::string& bytes) {
  size_t end = bytes.find("\r\n");
  if (end == std::string::npos) return ::testing::AssertionFailure() << "no line end in " << bytes;
  std::string title = bytes.substr(0, end);
  if (title.find("TINCT") == std::string::npos || title.find("1.0") == std::string::npos ||
      title.find('\n') != std::string::npos || title.find('\r') != std::string::npos) {
    return ::testing::AssertionFailure() << "title line \"" << title << "\" does not name TINCT 1.0";
  }
  std::string rest = bytes.substr(end + 2);
  std::string expected = Lines(HelpAfterTitle);
  if (rest != expected) {
    return ::testing::AssertionFailure() << "after the title:\n" << rest << "\nexpected:\n" << expected;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tinct_tests
