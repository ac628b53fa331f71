#include "sim/record.h"

namespace sim {

std::vector<Event> Record::only(Event::Kind kind) const {
  std::vector<Event> selected;
  for (const Event& event : events_) {
    if (event.kind == kind) selected.push_back(event);
  }
  return selected;
}

size_t Record::count(Event::Kind kind) const {
  size_t n = 0;
  for (const Event& event : events_) n += event.kind == kind;
  return n;
}

}  // namespace sim
