/*
 * Reads one block of a file through DOS, with open, seek, read and close each checked before the
 * next step. The overload with a fixed address wraps it in a function and passes it to the other
 * one, which does the work.
 */
#include "runtime/screen/container_block.h"

#include "platform/dos.h"
#include "platform/dos_errors.h"
#include "platform/machine.h"

namespace kalvero::runtime {

namespace {
constexpr size_t kFileNameMax = 255;
constexpr uint8_t kFromStart = 0;
}  // namespace

void ReadContainerBlock(Machine& pc, std::string_view fileName, uint32_t offset, FarPtr destination,
                        uint16_t length) {
  ReadContainerBlock(pc, fileName, offset, length, [destination] { return destination; });
}

void ReadContainerBlock(Machine& pc, std::string_view fileName, uint32_t offset, uint16_t length,
                        const std::function<FarPtr()>& destination) {
  Dos& dos = pc.dos();
  const auto opened = dos.Open(fileName.substr(0, kFileNameMax), kContainerAccessMode);
  if (!opened.ok()) dos.RunError(opened.error);
  const uint16_t handle = opened.value;
  const auto seek = dos.Seek(handle, static_cast<int32_t>(offset), kFromStart);
  if (!seek.ok()) dos.RunError(seek.error);
  const auto read = dos.Read(handle, destination(), length);
  if (!read.ok()) dos.RunError(read.error);
  // DOS reports a read that meets the end of the file as a success with a smaller count, so the
  // length needs its own test.
  if (read.value < length) dos.RunError(run_error::kDiskRead);
  if (uint16_t error = dos.Close(handle)) dos.RunError(error);
}

}  // namespace kalvero::runtime
