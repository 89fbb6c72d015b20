// Shared between the sources of the layer; includes Tcl's headers, so it is
// included last.
#pragma once

#include <string>
#include <functional>
#include <string_view>

#include "tk/core.h"

#include <tcl.h>

namespace tk {
class Widget;
// The layer's own access to a widget's private bookkeeping.
struct WidgetAccess {
  static void own(Widget* w, const std::string& command);
  static void destroyed(Widget* w);
};
}  // namespace tk

namespace tk::detail {

// Text across the boundary: our UTF-8 to Tcl's internal form (NUL as C0 80,
// characters beyond the BMP as Tcl keeps them) and back.
Tcl_Obj* new_text(std::string_view s);
std::string text_of(Tcl_Obj* o);

// Throws the pending C++ exception of a callback, or a TclError with the
// interpreter's result and -errorcode.
[[noreturn]] void throw_result(Tcl_Interp* ip);

// Entered and left by every callback; objects of destroyed windows are
// released when the outermost callback returns.
struct CallbackScope {
  CallbackScope();
  ~CallbackScope();
};

// Runs fn and turns any C++ exception into a Tcl error result (and keeps the
// exception, so that a C++ caller further out gets it back unchanged).
int guarded(Tcl_Interp* ip, const std::function<int()>& fn);

void forget_bindings_of(const std::string& path);

}  // namespace tk::detail
