// Results of host operations.  A failure carries a DOS-style error code,
// the number the operator sees in "Runtime error N at WHERE." and in
// "! Dos error N" lines; errno is mapped to it inside src/platform only.
#pragma once

#include <string>
#include <utility>

namespace js {

// DOS-style error codes used across the program.
enum DosError : int {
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
  kDosFileExists = 80,
  kDosReadFault = 100,   // read error or short read
  kDosWriteFault = 101,  // write error or disk full
};

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(int code, std::string message = {}) {
    return Status(code, std::move(message));
  }

  bool ok() const { return code_ == kDosOk; }
  int code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(int code, std::string message) : code_(code), message_(std::move(message)) {}
  int code_ = kDosOk;
  std::string message_;
};

}  // namespace js
