// Builds and registers the viewpane pane (filled by the pane's own change).
#include "app/wires.h"

namespace app {

void wire_viewpane(Host& host) { (void)host; }

}  // namespace app
