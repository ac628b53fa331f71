// The calls of tests/fuzz/service_calls.h explored by libFuzzer, guided by
// coverage: any input that breaks what CheckCall checks, or that a sanitizer
// or a guard page of the machine's memory catches, ends the run.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/fuzz/service_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One checker for the fuzzer's whole run: its machines serve every input.
  static service_calls::Checker checker;
  service_calls::Call call = service_calls::CallFrom(std::span<const uint8_t>(data, size));
  std::string failure = checker.check(call);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n%s\n", failure.c_str(), service_calls::Describe(call).c_str());
    std::abort();
  }
  return 0;
}
