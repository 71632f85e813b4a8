#include "parts/title/scroll_text.h"

namespace kalvero::parts::title {

namespace {
// One phrase a line; the blank runs between phrases are spelled out so the
// pauses in the scroll can be read here.  Ten blanks first, so the text comes
// in from an empty band.
constexpr std::string_view kText =
    "          "
    "KALVERO BY QUINTAVARELLE TOOK SECOND PLACE IN THE DEMO CONTEST OF THE KESTRELMOOT"
    "    "
    "HELD BY THE ANTIMONY CIRCLE LAST WINTER"
    "          "
    "I WAIT YOU LIKE WHAT YOU ARE WATCHING"
    "    "
    "YOU WILL LIKE MORE WHAT YOU ARE GOING TO WATCH NOW"
    "   "
    ":]"
    "  "
    "...."
    "                        "
    "CODE BY TARNWICK"
    "       "
    "GRAPHICS BY MIRELLE"
    "       "
    "MUSIC BY OSKAVO"
    "       "
    "THE RESIDENT MUSIC PLAYER DVT IS BY QUILLON"
    "           "
    "....................";
static_assert(kText.size() == 415);
}  // namespace

const std::string_view kScrollText = kText;

}  // namespace kalvero::parts::title
