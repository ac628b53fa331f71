// Tables of cases for parameterised tests. A case is a struct with a field
// `name` that reads as a test name ("VgaAnalogColour", "TrailingBlank"):
// letters and digits only, and unique in its table.
//
//   INSTANTIATE_TEST_SUITE_P(Tails, VestraTails, testing::ValuesIn(kTails), CaseName<TailCase>);
//
// CaseName gives each test that name; PrintTo makes Google Test print a case
// as its name too (in failure messages and in the test list), rather than as
// the bytes of the struct. Google Test finds PrintTo by argument-dependent
// lookup, so a file whose cases live in its own namespace names it there:
//
//   namespace {
//   using case_table::CaseName;
//   using case_table::PrintTo;
//   ...
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace case_table {

template <typename Case>
concept NamedCase = requires(const Case& c) { std::string_view(c.name); };

template <NamedCase Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.name);
}

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << std::string_view(c.name);
}

}  // namespace case_table
