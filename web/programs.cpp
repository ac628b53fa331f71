#include "web/programs.h"

#include "runtime/process.h"
#include "tinct/colour_clear.h"
#include "vestra/port_table.h"

namespace web {

namespace {

constexpr Program Programs[] = {
    {"TINCT", [] { StartProgram(ColourClearMain); }},
    {"VESTRA", [] { StartProgram(PortTableMain); }},
};

}  // namespace

const Program* ProgramNamed(const std::string& name) {
  for (const Program& program : Programs) {
    if (name == program.name) return &program;
  }
  return nullptr;
}

}  // namespace web
