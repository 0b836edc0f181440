// Results of host operations.  A failure carries a DOS-style error code,
// the number the operator sees in "Runtime error N at WHERE." and in
// "! Dos error N" lines; errno is mapped to it inside src/platform only.
//
// Contract: a Status is either ok() (code kDosOk, no message) or a failure
// with a nonzero DosError, a message for the log and, when the system said
// why, its reason text.  The type is [[nodiscard]]: every caller either acts
// on the result or casts it to void with a comment saying why ignoring it is
// right.  number() is the code as the operator sees it; the predicates name
// the tests callers make rather than comparing codes by hand.
#pragma once

#include <string>
#include <utility>

namespace js {

// DOS-style error codes used across the program.
enum class DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosNotEnoughMemory = 8,
  kDosInvalidFormat = 11,  // a program file that cannot be run
  kDosInvalidDrive = 15,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosLockViolation = 33,  // another process holds the lock
  kDosFileExists = 80,
  kDosReadFault = 100,   // read error or short read
  kDosWriteFault = 101,  // write error or disk full
};
using enum DosError;

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  // reason: the system's own error text ("Permission denied"), when the
  // failure came from the system.
  static Status Error(DosError code, std::string message = {}, std::string reason = {}) {
    return Status(code, std::move(message), std::move(reason));
  }

  bool ok() const { return code_ == kDosOk; }
  DosError code() const { return code_; }
  // The code as a number, for "Runtime error N" and "Dos error N".
  int number() const { return static_cast<int>(code_); }
  const std::string& message() const { return message_; }
  const std::string& reason() const { return reason_; }

  // The file is not there (its directory may be).
  bool IsFileNotFound() const { return code_ == kDosFileNotFound; }
  // The file or a directory on its path is not there.
  bool IsNotFound() const { return code_ == kDosFileNotFound || code_ == kDosPathNotFound; }
  // The name is taken already (a create-new or no-replace rename lost).
  bool IsFileExists() const { return code_ == kDosFileExists; }
  // Another process holds the lock.
  bool IsLockViolation() const { return code_ == kDosLockViolation; }

 private:
  Status(DosError code, std::string message, std::string reason)
      : code_(code), message_(std::move(message)), reason_(std::move(reason)) {}
  DosError code_ = kDosOk;
  std::string message_;
  std::string reason_;
};

// Why it failed, for a line the operator reads: the system's error text
// when there is one, else a text for the DOS code ("DOS error N" for a
// code without one).
inline std::string ReasonText(const Status& status) {
  if (!status.reason().empty()) return status.reason();
  switch (status.code()) {
    case kDosFileNotFound: return "File not found";
    case kDosPathNotFound: return "Path not found";
    case kDosTooManyOpenFiles: return "Too many open files";
    case kDosAccessDenied: return "Access denied";
    case kDosNotEnoughMemory: return "Not enough memory";
    case kDosFileExists: return "File exists";
    case kDosLockViolation: return "Locked by another process";
    case kDosReadFault: return "Read error";
    case kDosWriteFault: return "Write error or disk full";
    default:
      return "DOS error " + std::to_string(status.number());
  }
}

}  // namespace js
