#pragma once
// The parts of the 31-instrument module format the container looks at.
#include <cstddef>
#include <string_view>

namespace kalvero::container::module_format {

inline constexpr size_t kSampleHeadersAt = 20;  // after the 20-byte title
inline constexpr size_t kSampleHeaders = 31;
inline constexpr size_t kSampleHeaderSize = 30;
inline constexpr size_t kSampleLengthAt = 22;      // in a sample header: big-endian words
inline constexpr size_t kSampleLoopLengthAt = 28;  // big-endian words; 1 means no loop
inline constexpr size_t kSongLengthAt = 950;
inline constexpr size_t kRestartAt = 951;
inline constexpr size_t kOrdersAt = 952;
inline constexpr size_t kOrderEntries = 128;
inline constexpr size_t kSignatureAt = 1080;
inline constexpr size_t kHeaderSize = 1084;  // patterns follow
inline constexpr size_t kRowsPerPattern = 64;
inline constexpr size_t kBytesPerNote = 4;

// "6CHN" modules have six channels, "M.K." ones four.
constexpr size_t Channels(std::string_view signature) { return signature == "6CHN" ? 6 : 4; }

constexpr size_t SampleHeader(size_t sample) { return kSampleHeadersAt + sample * kSampleHeaderSize; }

}  // namespace kalvero::container::module_format
