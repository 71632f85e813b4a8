#pragma once
#include <cstdint>
#include <string_view>

namespace kalvero {

// DOS error codes (INT 21h AX on carry).
namespace dos_error {
constexpr uint16_t kNone = 0;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kMemoryBlocksDestroyed = 7;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidBlock = 9;
constexpr uint16_t kBadEnvironment = 10;
constexpr uint16_t kBadFormat = 11;
constexpr uint16_t kInvalidAccessCode = 12;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kWriteProtected = 19;
}  // namespace dos_error

// Run-time errors the programs' runtime ends with (beside the DOS errors of
// failed file operations).
namespace run_error {
constexpr uint16_t kDiskRead = 100;  // a read delivered fewer bytes than asked
constexpr uint16_t kDivisionByZero = 200;
constexpr uint16_t kRangeCheck = 201;  // an index outside its table
constexpr uint16_t kHeapOverflow = 203;
}  // namespace run_error

// A short English description, for the host's messages.
std::string_view DosErrorText(uint16_t error);

template <typename T>
struct DosResult {
  T value{};
  uint16_t error = dos_error::kNone;
  bool ok() const { return error == dos_error::kNone; }
};

}  // namespace kalvero
