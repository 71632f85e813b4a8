#include <cstdio>
#include <exception>

#include "container/extract.h"
#include "host/interrupt_signal.h"
#include "host/options.h"
#include "host/session.h"

namespace {

int Extract(const kalvero::host::Options& options) {
  try {
    for (const auto& file : kalvero::container::ExtractShow(options.showDir, options.extractDir)) {
      std::printf("%s\n", file.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalvero: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kalvero::host::Options options;
  if (auto status = kalvero::host::ParseOptions(argc, argv, options)) return *status;
  if (!options.extractDir.empty()) return Extract(options);
  kalvero::host::CatchInterrupts();
  return kalvero::host::RunSession(options);
}
