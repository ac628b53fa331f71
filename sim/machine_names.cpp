#include "sim/machine_names.h"

#include "sim/machines.h"

namespace sim {

const std::vector<NamedMachine>& NamedMachines() {
  static const std::vector<NamedMachine> machines = {
      {"mda", [] { return sim::machines::MonochromeDisplayAdapter(); }},
      {"hercules", [] { return sim::machines::HerculesCard(); }},
      {"cga", [] { return sim::machines::ColourGraphicsAdapter(); }},
      {"cga-dcc", [] { return sim::machines::ColourGraphicsAdapterWithDisplayCombination(); }},
      {"ega", [] { return sim::machines::EgaColour(); }},
      {"ega-mono", [] { return sim::machines::EgaMonochrome(); }},
      {"vga", [] { return sim::machines::VgaAnalogColour(); }},
      {"vga-at-mono-port", [] { return sim::machines::VgaAnalogColourAtMonochromePort(); }},
      {"vga-mono", [] { return sim::machines::VgaAnalogMonochrome(); }},
      {"vga-mono-at-colour-port", [] { return sim::machines::VgaAnalogMonochromeAtColourPort(); }},
      {"mcga-mono", [] { return sim::machines::McgaAnalogMonochrome(); }},
      {"mcga", [] { return sim::machines::McgaAnalogColour(); }},
  };
  return machines;
}

std::optional<sim::MachineConfig> MachineNamed(const std::string& name) {
  for (const NamedMachine& m : NamedMachines()) {
    if (name == m.name) return m.make();
  }
  return std::nullopt;
}

}  // namespace sim
