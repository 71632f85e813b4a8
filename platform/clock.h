#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

namespace kalvero {

// Exact intermediate products of the timing arithmetic.
__extension__ using Int128 = __int128;

// Virtual time: nanoseconds since power-on.
using VirtualTime = int64_t;

constexpr VirtualTime kNanosecond = 1;
constexpr VirtualTime kMicrosecond = 1000;
constexpr VirtualTime kMillisecond = 1000 * kMicrosecond;
constexpr VirtualTime kSecond = 1000 * kMillisecond;
constexpr VirtualTime kNever = std::numeric_limits<VirtualTime>::max();

// One ISA I/O cycle: what a port access or a Spin() costs.
constexpr VirtualTime kIoCycle = kMicrosecond;

// What a DOS disk service costs: each file call (open, create, read, write,
// seek, close) and each program load takes kDiskCall, plus kDiskByte for every
// byte it moves, as a disk cache would answer.  Large enough that a loop of
// calls always moves the clock; small enough (the show's loading is well under
// a millisecond) that a part's frames keep their places against the music.
constexpr VirtualTime kDiskCall = 10 * kMicrosecond;
constexpr VirtualTime kDiskByte = 1 * kNanosecond;

// Events on the virtual clock, run in time order (ties in scheduling order).
class EventQueue {
 public:
  using Handler = std::function<void(VirtualTime due)>;
  using Id = uint64_t;

  Id Schedule(VirtualTime due, Handler handler);
  void Cancel(Id id);
  VirtualTime NextDue() const {
    // Asked at every step of the clock: the cancelled list is searched only
    // when the earliest entry has not been checked against it yet.
    if (!cancelled_.empty() && !heap_.empty() && heap_.top().id != topChecked_) DropCancelled();
    return heap_.empty() ? kNever : heap_.top().due;
  }
  // No event, cancelled or not, is due before this: the clock may move up to
  // it without asking further.
  VirtualTime EarliestEntry() const { return earliest_; }
  // Runs the earliest event if it is due at or before `now`; false if none is.
  bool RunOneDue(VirtualTime now);
  bool empty() const { return heap_.empty(); }

 private:
  struct Entry {
    VirtualTime due;
    Id id;
    Handler handler;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.id > b.id;
    }
  };
  void DropCancelled() const;
  void NoteTop() const { earliest_ = heap_.empty() ? kNever : heap_.top().due; }

  mutable std::priority_queue<Entry, std::vector<Entry>, Later> heap_;
  mutable std::vector<Id> cancelled_;
  mutable Id topChecked_ = 0;              // an entry known not to be cancelled (ids start at 1)
  mutable VirtualTime earliest_ = kNever;  // the top entry's time
  Id nextId_ = 1;
};

}  // namespace kalvero
