// Builds and registers the seriespanel pane (filled by the pane's own change).
#include "app/wires.h"

namespace app {

void wire_seriespanel(Host& host) { (void)host; }

}  // namespace app
