#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kalvero::host {

// The full path of an executable found on PATH, or empty.
std::string FindOnPath(const std::string& program);

// A child program started with an argument vector (no shell), in its own
// process group so a Ctrl+C in the terminal reaches only us.  Optionally fed
// on its standard input through a pipe.
class Subprocess {
 public:
  Subprocess() = default;
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  bool Start(const std::vector<std::string>& argv, bool pipeStdin, std::string* error);
  // Writes all of `data` to the child's standard input; false once it is gone.
  bool Write(const void* data, size_t size);
  // The same without a copy where the system can: the pipe takes the pages
  // themselves, so they must stay as they are until the child has read them,
  // which it has once pipeCapacity() more bytes have gone in after them.
  bool Lend(const void* data, size_t size);
  // The bytes the pipe to the child holds (it is made as large as allowed,
  // up to 1 MiB, as a small pipe costs a wake-up every 64 KiB).
  size_t pipeCapacity() const { return pipeCapacity_; }
  void CloseStdin();
  // Waits for the child; its exit status, or -1 when it died of a signal.
  int Wait();

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  size_t pipeCapacity_ = 0;
};

}  // namespace kalvero::host
