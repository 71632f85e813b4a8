#pragma once

namespace kalvero::host {

// Whether SDL's accelerated renderer draws on a GPU here: not SDL's software
// renderer, not a GL driver that rasterises on the CPU (Mesa's llvmpipe,
// softpipe, swrast, as under Xvfb).  Asked once, in a child process, before
// this process starts SDL's video: making a GL renderer loads the GL driver,
// and one that draws on the CPU would stay in ours for nothing (70 MB, a
// thread per core, and allocations it never frees).  Later calls give the
// first answer; one that comes after SDL's video started says no.
bool AcceleratedRendererHasAGpu();

}  // namespace kalvero::host
