/*
 * Sets the emblem's screen mode, then limits fills to rows 0 to 199 of a page.
 */
#include "parts/emblem/emblem_stage.h"

#include "runtime/modex/modex.h"

namespace kalvero::parts::emblem {

namespace {
constexpr uint16_t kPageRows = 200;
}  // namespace

void SetEmblemScreenMode(runtime::ModeX& modeX) {
  modeX.ModeXSetMode(0, 200);
  modeX.ModeXSetClipRows(0, kPageRows - 1);
}

}  // namespace kalvero::parts::emblem
