// dosrun: runs a DOS executable on the emulated CPU attached to a simulated PC.
//
//   dosrun [OPTION]... PROGRAM [ARGUMENT]...     (the options: dosrun/options.h)
//
// Standard output of the program goes to this process's standard output byte
// for byte. The command tail is --tail exactly, or else made from the
// arguments as DOS makes it. Keys are typed on the simulated keyboard in
// order; --input or --stdin redirect the program's standard input instead.
// The emulation runs in a child process (emulator/isolation.h), so that a
// fault of the CPU library is reported as a fault of the program; the report
// and the screenshot are made there from the machine as the run left it, and
// written here. The screenshot's fonts are read here before the run; without
// them the run still makes its report, and ends with its own exit status.
// The exit statuses are in dosrun/exit_statuses.h.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dosrun/exit_statuses.h"
#include "dosrun/message.h"
#include "dosrun/options.h"
#include "dosrun/own_process.h"
#include "dosrun/run_files.h"
#include "emulator/isolation.h"
#include "sim/dos_services.h"
#include "sim/machine.h"
#include "unix/unix_options.h"

namespace {

using dosrun::FontError;
using dosrun::UsageError;

// What the report keeps of a long run: the machine's record and standard output.
constexpr size_t RecordBytes = 64u << 20;
constexpr size_t KeptOutputBytes = 4u << 20;

int usageError(const std::string& message) {
  dosrun::Say(message);
  std::fputs(dosrun::UsageText().c_str(), stderr);
  return UsageError;
}

int failed(const std::string& message) {
  dosrun::Say(message);
  return UsageError;
}

sim::MachineConfig configOf(const dosrun::Request& request) {
  sim::MachineConfig config = request.machine;
  if (request.memoryTop) config.memoryTopSegment = *request.memoryTop;
  return config;
}

void setUp(sim::Machine& machine, const dosrun::Request& request, const dosrun::RunInputs& inputs) {
  machine.record().limitTo(RecordBytes);
  machine.standardOutput().keepAtMost(KeptOutputBytes);
  machine.setCommandTail(request.tail ? *request.tail : sim::CommandTailFromArguments(request.arguments));
  for (const dosrun::Key& key : request.keys) {
    if (key.extended) machine.standardInput().typeExtendedKey(key.code);
    else machine.standardInput().typeKey(key.code);
  }
  if (inputs.input) {
    const std::vector<uint8_t>& bytes = inputs.input->bytes;
    machine.standardInput().redirect(std::string(bytes.begin(), bytes.end()));
  }
}

emulator::Options runOptions(const dosrun::Request& request, std::chrono::steady_clock::time_point started) {
  emulator::Options options;
  // The limit is dosrun's whole run, reading its files included.
  options.timeStarted = started;
  options.instructionBudget = request.budget;
  options.timeLimit = request.timeLimit;
  options.processor = request.processor;
  return options;
}

int exitStatus(const emulator::Outcome& outcome) {
  return outcome.stop == emulator::Stop::Ended ? *outcome.exitCode : dosrun::StatusOf(outcome.stop);
}

}  // namespace

int main(int argc, char** argv) {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  dosrun::KeepClosedStandardDescriptorsClosed();
  dosrun::TakeFileSizeLimitAsAnError();
  std::string help = dosrun::HelpText();
  if (auto answered = unix_command::AnswerUnixOption(argc, argv, {"dosrun", help.c_str()})) return *answered;
  base::Result<dosrun::Request> request = dosrun::ParseOptions(argc, argv);
  if (!request) return usageError(request.error());

  base::Result<dosrun::RunInputs> inputs = dosrun::ReadRunInputs(*request);
  if (!inputs) return failed(inputs.error());
  // From here to the files written, an end signal ends dosrun only once
  // nothing is left half made.
  dosrun::EndSignalsHeld held;
  base::Result<dosrun::RunOutputs> outputs = dosrun::RunOutputs::Open(*request, *inputs);
  if (!outputs) return failed(outputs.error());

  sim::Machine machine(configOf(*request));
  setUp(machine, *request, *inputs);
  emulator::IsolatedRun run = emulator::RunIsolated(machine, inputs->program.bytes, runOptions(*request, started),
                                                    outputs->maker());
  if (run.endSignal != 0) {
    outputs->discard();
    dosrun::EndBy(run.endSignal);
  }

  std::vector<std::string> problems = outputs->write(run.files);
  if (outputs->fontProblem()) problems.push_back(*outputs->fontProblem());
  for (const std::string& problem : problems) dosrun::Say(problem);
  if (problems.size() > (outputs->fontProblem() ? 1u : 0u)) return UsageError;
  const emulator::Outcome& outcome = run.outcome;
  if (outcome.stop != emulator::Stop::Ended) {
    dosrun::Say(std::string(emulator::StopName(outcome.stop)) + ": " + outcome.detail);
  }
  if (run.outputError) return failed("cannot write to standard output: " + *run.outputError);
  if (outputs->fontProblem()) return FontError;
  return exitStatus(outcome);
}
