// What TINCT writes to standard output, as its help and error message fix it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/tinct/program_run.h"

namespace tinct_tests {

// Lines 2 to 14 of the help, exactly; line 1 is a title of the program's own.
inline const std::vector<std::string>& HelpAfterTitle = expected_texts::TinctHelpAfterTitle;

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
