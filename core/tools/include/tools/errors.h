// The error kinds of the system. `Exception` is the general error; every error
// the GUI shows derives from it, so its class name and message can be shown.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace tools {

class Exception : public std::exception {
 public:
  Exception() = default;  // an error that carries no message
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;

  // The class name as the user sees it ("ClassName: message").
  virtual std::string class_name() const { return "Exception"; }

  bool has_message() const { return message_.has_value(); }
  const std::string& message() const {
    static const std::string empty;
    return message_ ? *message_ : empty;
  }
  // The text form: class name, ": ", message.
  std::string str() const { return class_name() + ": " + message(); }
  const char* what() const noexcept override;

  // Optional parts that some error kinds carry (operating-system errors).
  std::optional<std::string> strerror;
  std::optional<std::string> msg;
  std::optional<std::string> filename;
  int errnum = 0;
  // Set by a batch run's trial on the error of its longest data set: that
  // data set's position in the table and its data text.
  std::optional<long long> iBad;
  std::optional<std::string> dataBad;

 protected:
  std::optional<std::string> message_;

 private:
  mutable std::string what_;
};

#define GLY_DECLARE_ERROR(Name, Base)                                   \
  class Name : public Base {                                            \
   public:                                                              \
    using Base::Base;                                                   \
    std::string class_name() const override { return #Name; }           \
  }

// Standard kinds the containers and helpers raise.
GLY_DECLARE_ERROR(KeyError, Exception);        // a missing key
GLY_DECLARE_ERROR(AttributeError, Exception);  // a missing member
GLY_DECLARE_ERROR(TypeError, Exception);       // a value of the wrong kind
GLY_DECLARE_ERROR(ValueError, Exception);      // a value out of its range
GLY_DECLARE_ERROR(IndexError, Exception);
GLY_DECLARE_ERROR(UnicodeDecodeError, ValueError);
GLY_DECLARE_ERROR(MemoryError, Exception);

// An operating-system error: errno, its description and the file concerned.
class IOError : public Exception {
 public:
  IOError(int err, std::string description, std::string file = {});
  explicit IOError(std::string message) : Exception(std::move(message)) {}
  std::string class_name() const override { return "IOError"; }
};

// MyException: the system's own error with a message text.
class MyException : public Exception {
 public:
  MyException() : Exception(std::string()) {}
  explicit MyException(std::string message) : Exception(std::move(message)) {}
  std::string class_name() const override { return "MyException"; }
};

// Errors that carry an integer argument besides their message.
class ExceptionWithArg : public MyException {
 public:
  ExceptionWithArg(std::string message, long long arg) : MyException(std::move(message)), arg(arg) {}
  long long arg;
};

// One line of text for any caught error: class name, ": ", and the parts
// strerror, message, msg, filename (duplicates listed once).
std::string exc_info(const std::exception& e);

// Reads the first element of an empty sequence: always throws IndexError.
[[noreturn]] void provoke_error();

}  // namespace tools
