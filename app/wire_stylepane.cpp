// Builds and registers the design options pane in grid row 20 of the shared cell.
#include "app/wires.h"
#include "stylepane/stylepane.h"
#include "widgetkit/panes.h"

namespace app {

void wire_stylepane(Host& host) {
  // The pane takes over the content pane's check line while it is built:
  // without a content pane it has nothing to stand on.
  if (!widgetkit::find(widgetkit::roles::contentPane)) return;
  auto pane = std::make_shared<stylepane::StylePane>(host.shared_cell);
  widgetkit::register_pane(widgetkit::roles::stylePane, std::static_pointer_cast<widgetkit::IStylePane>(pane));
}

}  // namespace app
