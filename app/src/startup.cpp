#include "app/wires.h"
#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "codedoc/document.h"
#include "dialogbase/dialogbase.h"
#include "imaging/memory.h"
#include "logolayer/logolayer.h"
#include "widgetkit/panes.h"

namespace app {

void start(Host& host, const StartOptions& options) {
  imaging::keep_picture_memory();
  // Out of sight until it is laid out: then shown at its size at once.
  host.root->withdraw();
  // The panes read both while they are built.
  appconf::appFolder() = options.resources;
  appconf::mode() = options.mode;
  backdrop::install();
  logolayer::install();
  codedoc::q();  // the one design document
  host.install();
  // Every error the user sees comes in the application's own dialog (the
  // explicit call also keeps the linker from dropping the library).
  dialogbase::install();
  widgetkit::init_styles();

#ifdef GLY_WIRE_VIEWPANE
  wire_viewpane(host);
#endif
#ifdef GLY_WIRE_SERIESPANEL
  wire_seriespanel(host);
#endif
  // The content editor panels exist before the content pane, whose
  // "Data..." and "Batch..." buttons take their toggle operations.
#ifdef GLY_WIRE_RECORDSHEET
  wire_recordsheet(host);
#endif
#ifdef GLY_WIRE_CONTENTPANE
  wire_contentpane(host);
#endif
#ifdef GLY_WIRE_STYLEPANE
  wire_stylepane(host);
#endif
  if (auto content = widgetkit::find(widgetkit::roles::contentPane)) content->initial_update();
  host.show_window();
}

}  // namespace app
