#include "sim/record.h"

namespace sim {

void Record::add(Event event) {
  if (!enabled_) return;
  size_t size = sizeof(Event) + event.bytes.size();
  if (size > limit_ - used_) {
    ++dropped_;
    return;
  }
  used_ += size;
  events_.push_back(std::move(event));
}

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
