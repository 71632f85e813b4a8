/*
 * Gives DOS error codes the short lower-case words from which the messages about failed calls and
 * program starts are built.
 */
#include "platform/dos_errors.h"

namespace kalvero {

// The view refers to a string literal, so it stays valid for the whole run and a caller may keep
// it without copying.
std::string_view DosErrorText(uint16_t error) {
  switch (error) {
    case dos_error::kNone:
      return "no error";
    case dos_error::kInvalidFunction:
      return "invalid function";
    case dos_error::kFileNotFound:
      return "file not found";
    case dos_error::kPathNotFound:
      return "path not found";
    case dos_error::kTooManyOpenFiles:
      return "too many open files";
    case dos_error::kAccessDenied:
      return "access denied";
    case dos_error::kInvalidHandle:
      return "invalid handle";
    case dos_error::kMemoryBlocksDestroyed:
      return "memory control blocks destroyed";
    case dos_error::kInsufficientMemory:
      return "insufficient memory";
    case dos_error::kInvalidBlock:
      return "invalid memory block address";
    case dos_error::kBadEnvironment:
      return "invalid environment";
    case dos_error::kBadFormat:
      return "invalid format";
    case dos_error::kInvalidAccessCode:
      return "invalid access code";
    case dos_error::kInvalidDrive:
      return "invalid drive";
    case dos_error::kWriteProtected:
      return "disk write-protected";
    // Gaps in the list, such as 13, end here, and so do run-time codes such as 200, which need
    // their own table first.
    default:
      return "unknown error";
  }
}

}  // namespace kalvero
