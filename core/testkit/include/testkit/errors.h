// The message of an error a call raises, for tests that compare the text.
#pragma once

#include <functional>
#include <string>

namespace testkit {

// The message of the error of kind E (one of the system's errors) that f
// raises; "<no error>" when it raises none. Other errors pass through.
template <class E>
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.message();
  }
  return "<no error>";
}

}  // namespace testkit
