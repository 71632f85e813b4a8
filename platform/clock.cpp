/*
 * Pending events sit in a heap ordered by time, and a cancelled one stays there until it reaches
 * the top, where its id is found in the cancelled list and both are dropped.
 */
#include "platform/clock.h"

#include <algorithm>

namespace kalvero {

EventQueue::Id EventQueue::Schedule(VirtualTime due, Handler handler) {
  Id id = nextId_++;
  heap_.push({due, id, std::move(handler)});
  NoteTop();
  return id;
}

void EventQueue::Cancel(Id id) {
  if (id == topChecked_) topChecked_ = 0;
  cancelled_.push_back(id);
}

void EventQueue::DropCancelled() const {
  while (!heap_.empty() && !cancelled_.empty()) {
    const Id top = heap_.top().id;
    if (top == topChecked_) return;
    auto it = std::find(cancelled_.begin(), cancelled_.end(), top);
    if (it == cancelled_.end()) {
      topChecked_ = top;
      return;
    }
    cancelled_.erase(it);
    heap_.pop();
    NoteTop();
  }
}

bool EventQueue::RunOneDue(VirtualTime now) {
  DropCancelled();
  if (heap_.empty() || heap_.top().due > now) return false;
  // The entry is taken out before its handler runs, so the handler may schedule or cancel events
  // itself.
  Entry e = heap_.top();
  heap_.pop();
  NoteTop();
  e.handler(e.due);
  return true;
}

}  // namespace kalvero
