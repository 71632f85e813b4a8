#include "platform/clock.h"

#include <algorithm>

namespace kalvero {

EventQueue::Id EventQueue::Schedule(VirtualTime due, Handler handler) {
  Id id = nextId_++;
  heap_.push({due, id, std::move(handler)});
  return id;
}

void EventQueue::Cancel(Id id) {
  cancelled_.push_back(id);
}

void EventQueue::DropCancelled() const {
  while (!heap_.empty() && !cancelled_.empty()) {
    auto it = std::find(cancelled_.begin(), cancelled_.end(), heap_.top().id);
    if (it == cancelled_.end()) return;
    cancelled_.erase(it);
    heap_.pop();
  }
}

VirtualTime EventQueue::NextDue() const {
  DropCancelled();
  return heap_.empty() ? kNever : heap_.top().due;
}

bool EventQueue::RunOneDue(VirtualTime now) {
  DropCancelled();
  if (heap_.empty() || heap_.top().due > now) return false;
  Entry e = heap_.top();
  heap_.pop();
  e.handler(e.due);
  return true;
}

}  // namespace kalvero
