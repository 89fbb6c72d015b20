// Builds the preview (view picture) and the edit view (edit picture), and
// offers the preview's two exports as commands of the main window.
#include <exception>
#include <memory>

#include "app/wires.h"
#include "codedoc/document.h"
#include "viewpane/viewpane.h"
#include "widgetkit/panes.h"
#include "widgetkit/widgetkit.h"

namespace app {

namespace {

// An export as a menu command: a stale picture is reported, not written.
void run_export(void (viewpane::ViewPane::*fn)()) {
  auto pane = std::dynamic_pointer_cast<viewpane::ViewPane>(widgetkit::lookup(widgetkit::roles::viewPane));
  try {
    ((*pane).*fn)();
  } catch (const viewpane::ExceptionGrayedOut&) {
    widgetkit::error(std::string("The preview is out of date: generate the code before exporting it."));
  } catch (const std::exception& e) {
    widgetkit::error(tools::exc_info(e));
  }
}

}  // namespace

void wire_viewpane(Host& host) {
  auto preview = viewpane::ViewPane::create(host.view_cell, host.root, [] { return codedoc::q().get_image_view(); });
  widgetkit::register_pane<widgetkit::IViewPane>(widgetkit::roles::viewPane, preview);
  auto edit = viewpane::ViewPane::create(host.edit_cell, host.root, [] { return codedoc::q().get_image_edit(); });
  widgetkit::register_pane<widgetkit::IViewPane>(widgetkit::roles::editArea, edit);

  auto menu = tk::make<tk::Menu>(host.root, tk::Options{{"tearoff", 0}});
  menu->add_command("Export PNG (RGB color)...", [] { run_export(&viewpane::ViewPane::export_rgb); });
  menu->add_command("Export TIFF (CMYK color)...", [] { run_export(&viewpane::ViewPane::export_cmyk); });
  host.root->configure({{"menu", menu->path()}});
}

}  // namespace app
