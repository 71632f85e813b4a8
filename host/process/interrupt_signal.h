#pragma once
#include <sys/types.h>

#include <csignal>
#include <string>

namespace kalvero::host {

// Ctrl+C (SIGINT), SIGTERM and SIGHUP switch the virtual PC off at its next
// port access, wait or DOS call instead of killing the host mid-write.  A
// second one ends the host at once, after it has stopped the helper programs
// and removed the files written under temporary names, so it leaves nothing
// half-made behind.
void CatchInterrupts();
// The signal that asked to stop, or 0.
int InterruptSignal();
// What the machine watches (Machine::WatchStopRequest).
const volatile std::sig_atomic_t* StopRequest();

// A file that is not complete yet: removed if a second signal ends the run.
// At most kMaxTemporaries at a time; paths longer than PATH_MAX are not kept.
inline constexpr int kMaxTemporaries = 8;
void AddTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);
// A helper program writing such files: stopped first.
void AddChild(pid_t pid);
void ForgetChild(pid_t pid);

}  // namespace kalvero::host
