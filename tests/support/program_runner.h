// Runs a test's own main flow as a program on a simulated PC, and reads back
// what the machine recorded. A flow body may capture the test's locals, the
// machine among them, by reference; it runs between StartProgram and
// EndProgram, so the run-time services behave as they do inside a real program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/hosted.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "sim/machine.h"
#include "sim/record.h"

namespace program_runner {

// The body of the flow running now. StartProgram takes a plain function, so
// the body waits here for RunFlowBody to call it.
inline std::function<void()> flowBody;

inline void RunFlowBody() {
  if (flowBody) flowBody();
}

// Starts a program on `machine` whose main flow is `body`; the program ends
// when `body` calls EndProgram or returns.
inline hosted::Outcome RunFlow(sim::Machine& machine, std::function<void()> body,
                               uint16_t residentParagraphs = 0x0A00) {
  flowBody = std::move(body);
  hosted::Outcome outcome =
      hosted::RunProgram(machine, [] { StartProgram(RunFlowBody); }, residentParagraphs);
  flowBody = nullptr;
  return outcome;
}

// A host copy of a string value's bytes, taken at once (the bytes of a string
// may move when the next one is made).
inline std::string BytesOf(const String& s) {
  if (s.length == 0) return std::string();
  return std::string(reinterpret_cast<const char*>(s.bytes), s.length);
}

// A string variable of the test's own, in the running program's string space,
// released when it goes: make and drop one only inside a flow body.
class HeldString {
 public:
  HeldString() = default;
  explicit HeldString(const std::string& text) { Set(text); }
  HeldString(const HeldString& other) { AssignString(&value_, &other.value_); }
  HeldString& operator=(const HeldString& other) {
    AssignString(&value_, &other.value_);
    return *this;
  }
  ~HeldString() { ReleaseString(&value_); }

  void Set(const std::string& text) {
    MakeString(&value_, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size()));
  }
  String* get() { return &value_; }
  const String* get() const { return &value_; }
  uint16_t length() const { return value_.length; }
  std::string bytes() const { return BytesOf(value_); }

 private:
  String value_{};
};

// The service calls on `vector` with function `ah`, in order.
inline std::vector<sim::Event> Calls(const sim::Machine& machine, uint8_t vector, uint8_t ah) {
  std::vector<sim::Event> calls;
  for (const sim::Event& event : machine.record().events()) {
    if (event.kind == sim::Event::Kind::Interrupt && event.vector == vector && event.in.ah == ah) {
      calls.push_back(event);
    }
  }
  return calls;
}

// Every service call, in order.
inline std::vector<sim::Event> AllCalls(const sim::Machine& machine) {
  return machine.record().only(sim::Event::Kind::Interrupt);
}

// The bytes of each write to standard output, attempted or accepted, in order.
inline std::vector<std::string> OutputWrites(const sim::Machine& machine) {
  std::vector<std::string> writes;
  for (const sim::Event& event : machine.record().only(sim::Event::Kind::StandardOutput)) {
    writes.push_back(event.bytes);
  }
  return writes;
}

// The bytes of standard output for `lines`, each ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Splits standard output at CR LF; the bytes after the last line end, if any,
// form a last element.
inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace program_runner
