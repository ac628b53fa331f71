#include "dosrun/run_files.h"

#include <unistd.h>

#include "dosrun/report.h"
#include "pictures/screenshot.h"

namespace dosrun {

namespace {

base::Failure cannot(const char* what, const std::string& path, const std::string& why) {
  return {std::string("cannot ") + what + " " + path + ": " + why};
}

}  // namespace

base::Result<RunInputs> ReadRunInputs(const Request& request) {
  if (request.inputFile && request.fromStdin) {
    return base::Failure{"--input and --stdin both give the program's standard input"};
  }
  base::Result<FileContents> program = ReadWholeFile(request.program, MaxProgramBytes);
  if (!program) return cannot("read", request.program, program.error());
  RunInputs inputs{*std::move(program), std::nullopt};
  if (request.inputFile) {
    base::Result<FileContents> input = ReadWholeFile(*request.inputFile, MaxInputBytes, FileKind::AnyReadable);
    if (!input) return cannot("read", *request.inputFile, input.error());
    inputs.input = *std::move(input);
  } else if (request.fromStdin) {
    base::Result<FileContents> input = ReadStream(STDIN_FILENO, MaxInputBytes);
    if (!input) return cannot("read", "standard input", input.error());
    inputs.input = *std::move(input);
  }
  return inputs;
}

base::Result<RunOutputs> RunOutputs::Open(const Request& request, const RunInputs& inputs) {
  RunOutputs outputs;
  outputs.machineName_ = request.machineName;
  for (auto [kind, path] : {std::pair{Kind::Report, request.reportFile}, {Kind::Screenshot, request.screenshotFile}}) {
    if (!path) continue;
    base::Result<OutputFile> file = OutputFile::Open(*path);
    if (!file) return cannot("write", *path, file.error());
    const OutputIdentity& identity = file->identity();
    if (identity.overwrites(inputs.program.identity)) {
      return base::Failure{"will not write " + *path + ": it is the program " + request.program};
    }
    if (inputs.input && identity.overwrites(inputs.input->identity)) {
      std::string input = request.inputFile ? "the input file " + *request.inputFile : std::string("standard input");
      return base::Failure{"will not write " + *path + ": it is " + input};
    }
    for (const Output& other : outputs.outputs_) {
      if (identity.clashesWith(other.file.identity())) {
        return base::Failure{"will not write " + *path + ": it is also the report " + other.file.path()};
      }
    }
    outputs.outputs_.push_back({kind, *std::move(file)});
  }
  if (request.screenshotFile) {
    base::Result<pictures::Cp437Fonts> fonts = pictures::Cp437Fonts::Read(pictures::FontFolder());
    if (fonts) {
      outputs.fonts_ = std::make_shared<const pictures::Cp437Fonts>(*std::move(fonts));
    } else {
      // The screenshot is left out, and the report made and written as ever.
      outputs.fontProblem_ = "no screenshot: " + fonts.error();
      std::vector<Output> kept;
      for (Output& output : outputs.outputs_) {
        if (output.kind != Kind::Screenshot) kept.push_back(std::move(output));
      }
      outputs.outputs_ = std::move(kept);
    }
  }
  return outputs;
}

emulator::FileMaker RunOutputs::maker() const {
  std::vector<Kind> kinds;
  for (const Output& output : outputs_) kinds.push_back(output.kind);
  return [kinds, name = machineName_, fonts = fonts_](const sim::Machine& machine, const emulator::Outcome& outcome) {
    std::vector<base::Result<std::string>> made;
    for (Kind kind : kinds) {
      if (kind == Kind::Report) made.push_back(ReportJson(machine, outcome, name));
      else made.push_back(pictures::ScreenshotPng(machine, *fonts));
    }
    return made;
  };
}

std::vector<std::string> RunOutputs::write(const std::vector<base::Result<std::string>>& made) {
  std::vector<std::string> problems;
  for (size_t i = 0; i < outputs_.size() && i < made.size(); ++i) {
    Output& output = outputs_[i];
    if (!made[i]) {
      problems.push_back((output.kind == Kind::Screenshot ? "no screenshot: " : "no report: ") + made[i].error());
      continue;
    }
    base::Result<void> written = output.file.Write(*made[i]);
    if (!written) problems.push_back(cannot("write", output.file.path(), written.error()).why);
  }
  return problems;
}

}  // namespace dosrun
