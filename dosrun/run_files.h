// The files of one run: the program and its standard input, read before it;
// the report and the screenshot, opened before it, made from its end in the
// process that ran it, and written here. Two paths that name one file, where
// that would overwrite a file the run reads (the standard input that
// --stdin reads among them) or the other output, are refused before
// anything is written. The fonts of the screenshot are read
// before the run too, only when there is one to make; when one of their
// files is missing or damaged the run goes ahead without the screenshot, and
// the report is still written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "dosrun/file_reading.h"
#include "dosrun/options.h"
#include "dosrun/output_file.h"
#include "emulator/isolation.h"
#include "pictures/cp437_fonts.h"

namespace dosrun {

struct RunInputs {
  FileContents program;
  std::optional<FileContents> input;  // redirected standard input, from --input or --stdin
};

base::Result<RunInputs> ReadRunInputs(const Request& request);

class RunOutputs {
 public:
  static base::Result<RunOutputs> Open(const Request& request, const RunInputs& inputs);

  // What the process that runs the program makes of its end.
  emulator::FileMaker maker() const;
  // Writes what the maker made; what could not be made or written, a line each.
  std::vector<std::string> write(const std::vector<base::Result<std::string>>& made);
  // Removes whatever was begun.
  void discard() { outputs_.clear(); }
  // Why there will be no screenshot, when its fonts could not be read: one
  // line that names the file and what is wrong with it.
  const std::optional<std::string>& fontProblem() const { return fontProblem_; }

 private:
  enum class Kind { Report, Screenshot };
  struct Output {
    Kind kind;
    OutputFile file;
  };

  std::string machineName_;
  std::vector<Output> outputs_;
  std::shared_ptr<const pictures::Cp437Fonts> fonts_;  // when there is a screenshot to make
  std::optional<std::string> fontProblem_;
};

}  // namespace dosrun
