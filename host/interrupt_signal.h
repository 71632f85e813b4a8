#pragma once

namespace kalvero::host {

// Ctrl+C (SIGINT) and SIGTERM switch the virtual PC off at its next frame
// instead of killing the host mid-write; a second one kills as usual.
void CatchInterrupts();
// The signal that asked to stop, or 0.
int InterruptSignal();

}  // namespace kalvero::host
