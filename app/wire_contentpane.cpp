// Builds and registers the content pane (filled by the content pane's change).
#include "app/wires.h"

namespace app {

void wire_contentpane(Host& host) { (void)host; }

}  // namespace app
