#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/cli/options.h"
#include "host/process/interrupt_signal.h"
#include "host/session/session.h"
#include "support/report.h"

namespace {

// --extract is the container's kalvero-extract tool, installed beside us:
// run in our place with an argument list, its status is ours.
int Extract(const kalvero::host::Options& options) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    kalvero::Report("cannot find where kalvero is: " + ec.message());
    return 1;
  }
  std::string tool = (self.parent_path() / "kalvero-extract").string();
  std::string show = options.showDir.string();
  std::string out = options.extractDir.string();
  char* argv[] = {tool.data(), const_cast<char*>("--show"),
                  show.data(), const_cast<char*>("--out"),
                  out.data(),  nullptr};
  // Returns only on failure, so the two lines below are the error path; the list must end in the
  // null pointer.
  execv(tool.c_str(), argv);
  kalvero::Report("cannot run " + tool + ": " + std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  kalvero::host::Options options;
  if (auto status = kalvero::host::ParseOptions(argc, argv, options)) return *status;
  if (!options.extractDir.empty()) return Extract(options);
  // Comes after the --extract branch: an ignored SIGPIPE stays ignored across execv, so the tool
  // would inherit it.
  kalvero::host::CatchInterrupts();
  return kalvero::host::RunSession(options);
}
