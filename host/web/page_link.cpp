#include "host/web/page_link.h"

#include "host/session/show_guide.h"
#include "host/text/time_text.h"

namespace kalvero::host {

std::optional<LinkedMoment> ResolveLink(const ProgramRegistry& registry, std::string_view link,
                                        std::string& error) {
  if (link.starts_with("t=")) {
    const std::string_view seconds = link.substr(2);
    auto time = ParseSeconds(seconds);
    if (!time) {
      error = "the link's time " + std::string(seconds) + " is not a time in seconds";
      return std::nullopt;
    }
    return LinkedMoment{"", *time};
  }
  const ProgramInfo* part = FindShowPart(registry, link);
  if (!part) {
    error = "the link names no part called " + std::string(link);
    return std::nullopt;
  }
  return LinkedMoment{part->fileName, 0};
}

}  // namespace kalvero::host
