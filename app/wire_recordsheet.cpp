// Builds and registers the recordsheet pane (filled by the pane's own change).
#include "app/wires.h"

namespace app {

void wire_recordsheet(Host& host) { (void)host; }

}  // namespace app
