// The lookups of the pane registry that are not templates.
#include "widgetkit/panes.h"

namespace widgetkit {

// Gives null in two cases: no main object is registered, or the registered one does not implement
// IGuiMain. Testing has() first avoids the AttributeError that get() raises on an empty slot.
IGuiMain* find_guiMain() {
  State& s = state();
  if (!s.guiMain.has()) return nullptr;
  return dynamic_cast<IGuiMain*>(s.guiMain.get());
}

// Throws in both cases where find_guiMain() gives null.
IGuiMain& guiMain() {
  appconf::GuiMainBase* base = state().guiMain.get();  // AttributeError when absent
  auto* g = dynamic_cast<IGuiMain*>(base);
  if (!g) throw tools::AttributeError("widgetkit has no attribute 'guiMain' (the main object offers no host operations)");
  return *g;
}

void set_status_working(bool grab) { state().set_status_working(grab); }
void set_status_bar(const std::string& message, const std::string& color) { state().set_status_bar(message, color); }
void set_status_error(const std::string& msg) { state().set_status_error(msg); }
void set_status_ok() { state().set_status_ok(); }

}  // namespace widgetkit
