// One wiring function per pane, each in its own file app/wire_<pane>.cpp.
// A wiring function builds its pane(s) into the host's cells and registers
// them (widgetkit::register_pane). main() calls them in start-up order and
// leaves out those whose pane library is not built (GLY_WIRE_<PANE> unset).
#pragma once

#include <string>

#include "app/host.h"

namespace app {

// The preview (roles::viewPane) into host.view_cell and the edit view
// (roles::editArea) into host.edit_cell.
void wire_viewpane(Host& host);
// Whatever the batch panel needs before the content editor panels are built.
void wire_seriespanel(Host& host);
// The content editor (roles::recordSheet) and its batch variant
// (roles::recordSheetBatch), their frames in grid row 20 of host.shared_cell.
void wire_recordsheet(Host& host);
// The content pane (roles::contentPane) into host.content_cell.
void wire_contentpane(Host& host);
// The design options pane (roles::stylePane), in grid row 20 of host.shared_cell.
void wire_stylepane(Host& host);

struct StartOptions {
  std::string resources;       // the resource folder (appconf's appFolder)
  std::string mode = "easy";   // "easy" or "expert"
};
// The start-up, in this order: resource folder and mode, the layer hooks,
// the design document, the host's registrations, the error dialog
// (dialogbase's SimpleDialog behind widgetkit::error), then every wired pane
// (views, batch panel, content editor panels, content pane, design options
// pane) and the content pane's initial_update; the window is fitted to its
// content. The event loop is the caller's.
void start(Host& host, const StartOptions& options);

}  // namespace app
