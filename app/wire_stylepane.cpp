// Builds and registers the stylepane pane (filled by the pane's own change).
#include "app/wires.h"

namespace app {

void wire_stylepane(Host& host) { (void)host; }

}  // namespace app
