// The BIOS and DOS services of every named machine under calls made from
// seeded random bytes: a random BIOS data area, random registers, a random
// buffer at a random DS:DX. Each call touches nothing outside the machine,
// every byte it changes is told to the memory watcher, and it ends the same
// way twice. (tests/fuzz/service_fuzzer.cpp explores the same calls guided
// by coverage.)
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/machine_names.h"
#include "tests/fuzz/service_calls.h"

namespace {

constexpr int CallsPerFunction = 40;
constexpr size_t BytesPerCall = 512;

class ServiceCalls : public ::testing::TestWithParam<size_t> {};

TEST_P(ServiceCalls, TouchOnlyTheMachineTellTheWatcherAndEndTheSameTwice) {
  size_t machine = GetParam();
  std::mt19937 random(static_cast<uint32_t>(0x5E41 + machine));
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> bytes(BytesPerCall);
  service_calls::Checker checker;
  // Each served function in turn, then as many calls of any function.
  size_t functions = service_calls::ServedFunctions();
  for (size_t function = 0; function <= functions; ++function) {
    for (int i = 0; i < CallsPerFunction; ++i) {
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(random));
      bytes[0] = static_cast<uint8_t>(machine);
      if (function < functions) bytes[1] = static_cast<uint8_t>(function);
      service_calls::Call call = service_calls::CallFrom(bytes);
      ASSERT_EQ(checker.check(call), "") << service_calls::Describe(call);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(NamedMachines, ServiceCalls, ::testing::Range(size_t{0}, sim::NamedMachines().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (const char* c = sim::NamedMachines()[info.param].name; *c; ++c) {
                             if (*c != '-') name += *c;
                           }
                           return name;
                         });

}  // namespace
