// bin/glyphora: opens the main window with every pane that is built.
#include <exception>
#include <iostream>
#include <string>

#include "app/host.h"
#include "app/wires.h"
#include "tk/tk.h"
#include "tools/errors.h"

namespace {

int usage() {
  std::cerr << "usage: glyphora [--mode easy|expert] [--resources FOLDER]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  app::StartOptions options{.resources = GLY_RESOURCE_DIR};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mode" && i + 1 < argc) options.mode = argv[++i];
    else if (a == "--resources" && i + 1 < argc) options.resources = argv[++i];
    else return usage();
  }
  if (options.mode != "easy" && options.mode != "expert") return usage();
  try {
    app::Host host(tk::root());
    app::start(host, options);
    tk::mainloop();
    host.uninstall();
  } catch (const std::exception& e) {
    std::cerr << "glyphora: " << tools::exc_info(e) << "\n";
    return 1;
  }
  return 0;
}
