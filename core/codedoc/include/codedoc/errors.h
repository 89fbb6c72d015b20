// The errors of the design document. Each carries only what it is raised
// with: a message text, a number, or nothing.
#pragma once

#include <string>

#include "tools/errors.h"

namespace codedoc {

using tools::MyException;

GLY_DECLARE_ERROR(ExceptionCodeTooLarge, MyException);
GLY_DECLARE_ERROR(ScanCheckFailError, MyException);

// Overlay maximizing.
GLY_DECLARE_ERROR(ExceptionMaximizeNoOverlay, MyException);
GLY_DECLARE_ERROR(ExceptionMaximizePlainCodeNotWorking, MyException);
GLY_DECLARE_ERROR(ExceptionMaximizeShrinking, MyException);
GLY_DECLARE_ERROR(ExceptionMaximizeMultiple, MyException);

// Errors raised with one integer: the message is its decimal text.
class ExceptionMaximizeTooLarge : public tools::MyException {
 public:
  explicit ExceptionMaximizeTooLarge(int size) : tools::MyException(std::to_string(size)), arg(size) {}
  std::string class_name() const override { return "ExceptionMaximizeTooLarge"; }
  int arg;
};
class ExceptionMaximizeIterations : public tools::MyException {
 public:
  explicit ExceptionMaximizeIterations(int count) : tools::MyException(std::to_string(count)), arg(count) {}
  std::string class_name() const override { return "ExceptionMaximizeIterations"; }
  int arg;
};

}  // namespace codedoc
