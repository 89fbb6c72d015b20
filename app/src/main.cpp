// bin/glyphora: opens the main window with every pane that is built.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "app/host.h"
#include "app/wires.h"
#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "codedoc/document.h"
#include "logolayer/logolayer.h"
#include "tk/tk.h"
#include "tools/errors.h"
#include "widgetkit/panes.h"

namespace {

int usage() {
  std::cerr << "usage: glyphora [--mode easy|expert] [--resources FOLDER]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "easy";
  std::string resources = GLY_RESOURCE_DIR;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mode" && i + 1 < argc) mode = argv[++i];
    else if (a == "--resources" && i + 1 < argc) resources = argv[++i];
    else return usage();
  }
  if (mode != "easy" && mode != "expert") return usage();

  try {
    // Resource folder and user level first: the panes read both while they are built.
    appconf::appFolder() = resources;
    appconf::mode() = mode;
    backdrop::install();
    logolayer::install();
    codedoc::q();  // the one design document

    app::Host host(tk::root());
    host.install();
    widgetkit::init_styles();

#ifdef GLY_WIRE_VIEWPANE
    app::wire_viewpane(host);
#endif
#ifdef GLY_WIRE_SERIESPANEL
    app::wire_seriespanel(host);
#endif
    // The content editor panels exist before the content pane, whose
    // "Data..." and "Batch..." buttons take their toggle operations.
#ifdef GLY_WIRE_RECORDSHEET
    app::wire_recordsheet(host);
#endif
#ifdef GLY_WIRE_CONTENTPANE
    app::wire_contentpane(host);
#endif
#ifdef GLY_WIRE_STYLEPANE
    app::wire_stylepane(host);
#endif
    if (auto content = widgetkit::find(widgetkit::roles::contentPane)) content->initial_update();
    host.resize_root();
    tk::mainloop();
    host.uninstall();
  } catch (const std::exception& e) {
    std::cerr << "glyphora: " << tools::exc_info(e) << "\n";
    return 1;
  }
  return 0;
}
