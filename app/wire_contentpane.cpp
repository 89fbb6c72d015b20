// Builds the content pane into the host's content cell and registers it.
#include "app/wires.h"
#include "contentpane/contentpane.h"

namespace app {

void wire_contentpane(Host& host) {
  widgetkit::set_pFrame(nullptr);
  contentpane::make_content_pane(host.content_cell);
}

}  // namespace app
