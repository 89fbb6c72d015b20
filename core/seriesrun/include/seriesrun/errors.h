// The batch engine's errors and the constants its tables and runs share.
//
// Three roots: BatchRunError (a code of the series failed a quality check),
// BatchRunWarning (the series can run, with a risk) and BatchInputError (the
// data file is unusable). The batch panel catches them by these roots and
// shows their class names and messages.
#pragma once

#include <optional>
#include <string>

#include "tools/errors.h"

namespace seriesrun {

// --- module constants ---------------------------------------------------------

// Smallest scan margin a code of a series may keep.
inline constexpr int MIN_MARGIN = 1;
// Generation attempts of a vCard series run.
inline constexpr int GENERATE_TRIES = 2;
// A data set's file name holding any of these is refused: ':' '*' '?' '"'
// '<' '>' '/' '\' '|', line feed and apostrophe.
inline const std::string FORBIDDEN_FILENAME_CHARS = ":*?\"<>/\\|\n'";
// Replaces every "/" and "\" in the file names of data sets.
inline const std::string PATH_SEPARATOR_SUBSTITUTE = "~";

// --- errors ---------------------------------------------------------------------

// What every batch error shares: the argument text it was raised with, if any.
// `message()` is that argument (empty text without one), except for the two
// run errors whose message is fixed for the class.
class BatchException : public tools::Exception {
 public:
  BatchException() : tools::Exception(std::string()) {}
  explicit BatchException(std::string arg) : tools::Exception(arg), arg_(std::move(arg)) {}
  const std::optional<std::string>& arg() const { return arg_; }
  std::string class_name() const override { return "BatchException"; }

 protected:
  void set_class_message(std::string text) { message_ = std::move(text); }

 private:
  std::optional<std::string> arg_;
};

#define SERIESRUN_DECLARE_ERROR(Name, Base)                            \
  class Name : public Base {                                           \
   public:                                                             \
    using Base::Base;                                                  \
    std::string class_name() const override { return #Name; }          \
  }

SERIESRUN_DECLARE_ERROR(BatchRunError, BatchException);
SERIESRUN_DECLARE_ERROR(BatchRunWarning, BatchException);
SERIESRUN_DECLARE_ERROR(BatchInputError, BatchException);

// A generated code keeps less than MIN_MARGIN; the argument is the margin reached.
class BatchErrorCorrectionError : public BatchRunError {
 public:
  static constexpr const char* MESSAGE = "Readability critical.";
  BatchErrorCorrectionError() { set_class_message(MESSAGE); }
  explicit BatchErrorCorrectionError(std::string arg) : BatchRunError(std::move(arg)) {
    set_class_message(MESSAGE);
  }
  std::string class_name() const override { return "BatchErrorCorrectionError"; }
};

// The written file decodes to another text than the data set's.
class BatchScanCheckFailError : public BatchRunError {
 public:
  static constexpr const char* MESSAGE = "Code not readable.";
  BatchScanCheckFailError() { set_class_message(MESSAGE); }
  explicit BatchScanCheckFailError(std::string arg) : BatchRunError(std::move(arg)) {
    set_class_message(MESSAGE);
  }
  std::string class_name() const override { return "BatchScanCheckFailError"; }
};

SERIESRUN_DECLARE_ERROR(BatchRetryWarning, BatchRunWarning);

SERIESRUN_DECLARE_ERROR(HeaderError, BatchInputError);
SERIESRUN_DECLARE_ERROR(EmptyTableError, BatchInputError);
SERIESRUN_DECLARE_ERROR(EmptyFilenameError, BatchInputError);
SERIESRUN_DECLARE_ERROR(EmptyDataError, BatchInputError);
SERIESRUN_DECLARE_ERROR(BadFilenameError, BatchInputError);

#undef SERIESRUN_DECLARE_ERROR

}  // namespace seriesrun
