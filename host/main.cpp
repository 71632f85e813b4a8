#include "host/interrupt_signal.h"
#include "host/options.h"
#include "host/session.h"

int main(int argc, char** argv) {
  kalvero::host::Options options;
  if (auto status = kalvero::host::ParseOptions(argc, argv, options)) return *status;
  kalvero::host::CatchInterrupts();
  return kalvero::host::RunSession(options);
}
