// The batch panel's series pages are built by the batch content editor
// (wire_recordsheet); here they get their partners: the registered panes as
// their main window, and xdg-open for "Edit", "Explore" and new templates.
#include <memory>

#include "app/wires.h"
#include "seriespanel/page.h"

namespace app {

void wire_seriespanel(Host& host) {
  (void)host;
  seriespanel::set_main_window(nullptr);  // the registry of widgetkit
  seriespanel::set_opener(std::make_shared<seriespanel::SpawnOpener>("xdg-open"));
}

}  // namespace app
