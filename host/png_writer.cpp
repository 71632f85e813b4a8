/*
 * Encodes a frame's RGB bytes into a temporary file beside the target, then renames it into place.
 */
#include "host/png_writer.h"

#include <system_error>
#include <vector>

#include "host/interrupt_signal.h"
#include "platform/png/png_file.h"

namespace kalvero::host {

bool WritePng(const Frame& frame, const std::filesystem::path& path, std::string* error) {
  std::vector<uint8_t> rgb = frame.ToRgb();
  std::string reason;
  // Under a temporary name until it is complete: an interrupted run leaves no
  // half-written picture.
  const std::filesystem::path partial = path.string() + ".partial";
  // Listed before the file exists and forgotten only after the rename or removal, so it is never
  // on disk unlisted.
  AddTemporary(partial.string());
  bool ok = png::WritePngFile(partial, frame.width, frame.height, png::Colour::kRgb, rgb, &reason);
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(partial, path, ec);
    if (ec) {
      ok = false;
      reason = "cannot write " + path.string() + ": " + ec.message();
    }
  }
  // Reusing ec is harmless: reason already holds the message of the failed write or rename.
  if (!ok) std::filesystem::remove(partial, ec);
  ForgetTemporary(partial.string());
  if (!ok && error) *error = reason;
  return ok;
}

}  // namespace kalvero::host
