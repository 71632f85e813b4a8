#include "host/window/gpu_probe.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace kalvero::host {

namespace {

// How long the child may take (a GL driver that hangs is no GPU of ours).
constexpr int kAnswerWithinMs = 10'000;

bool GlDrawsOnTheCpu() {
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return true;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (!name) return true;
  const std::string renderer = name;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"}) {
    if (renderer.find(software) != std::string::npos) return true;
  }
  return false;
}

// In the child: a hidden window and an accelerated renderer, and what it is.
bool ProbeHere() {
  // Mesa's CPU rasteriser, if that is what it finds, need start no threads.
  setenv("LP_NUM_THREADS", "0", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!window) return false;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (!(info.flags & SDL_RENDERER_ACCELERATED) || std::strcmp(info.name, "software") == 0) {
    return false;
  }
  return std::strncmp(info.name, "opengl", 6) != 0 || !GlDrawsOnTheCpu();
}

bool Ask() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return false;
  int ends[2];
  if (::pipe(ends) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  if (child == 0) {
    ::close(ends[0]);
    const char answer = ProbeHere() ? '1' : '0';
    ssize_t written = ::write(ends[1], &answer, 1);
    // Nothing of ours to finish or flush: the parent's exit handlers and
    // buffers are its own.
    ::_exit(written == 1 ? 0 : 1);
  }
  ::close(ends[1]);
  char answer = '0';
  pollfd wait{ends[0], POLLIN, 0};
  int ready;
  while ((ready = ::poll(&wait, 1, kAnswerWithinMs)) < 0 && errno == EINTR) {
  }
  if (ready <= 0 || ::read(ends[0], &answer, 1) != 1) {
    answer = '0';
    ::kill(child, SIGKILL);
  }
  ::close(ends[0]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return answer == '1';
}

}  // namespace

bool AcceleratedRendererHasAGpu() {
  static const bool gpu = Ask();
  return gpu;
}

}  // namespace kalvero::host
