#include "host/process/subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/process/interrupt_signal.h"

extern char** environ;

namespace kalvero::host {

namespace {
constexpr int kPipeBytes = 1 << 20;
}  // namespace

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

Subprocess::~Subprocess() {
  CloseStdin();
  Wait();
}

bool Subprocess::Start(const std::vector<std::string>& argv, bool pipeStdin, std::string* error) {
  int fds[2] = {-1, -1};
  if (pipeStdin && pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeStdin) posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int result = posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (pipeStdin) close(fds[0]);
  if (result != 0) {
    pid_ = -1;
    if (pipeStdin) close(fds[1]);
    *error = "cannot start " + argv[0] + ": " + std::strerror(result);
    return false;
  }
  stdin_ = pipeStdin ? fds[1] : -1;
  if (pipeStdin) {
    // Refused past the system's limit for a user: the pipe keeps its size.
    fcntl(stdin_, F_SETPIPE_SZ, kPipeBytes);
    const int capacity = fcntl(stdin_, F_GETPIPE_SZ);
    pipeCapacity_ = capacity > 0 ? static_cast<size_t>(capacity) : 0;
  }
  AddChild(pid_);
  return true;
}

bool Subprocess::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0 && stdin_ >= 0) {
    ssize_t n = write(stdin_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return size == 0;
}

bool Subprocess::Lend(const void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(const_cast<void*>(data));
  while (size > 0 && stdin_ >= 0) {
    iovec pages{p, size};
    ssize_t n = vmsplice(stdin_, &pages, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    // Not a pipe after all, or no vmsplice: copy.
    if (n < 0 && (errno == EINVAL || errno == ENOSYS)) return Write(p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return size == 0;
}

void Subprocess::CloseStdin() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
}

int Subprocess::Wait() {
  if (pid_ < 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      ForgetChild(pid_);
      pid_ = -1;
      return -1;
    }
  }
  ForgetChild(pid_);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kalvero::host
