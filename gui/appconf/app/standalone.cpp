// appconf run as a program by itself: the settings start up with their
// picture layers bound, and one project file with a fixed path is loaded.
#include <cstdio>
#include <exception>
#include <string>

#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "logolayer/logolayer.h"
#include "tools/errors.h"

int main() {
  backdrop::install();
  logolayer::install();
  appconf::standalone() = 1;
  const std::string file = appconf::appFolder() + "/projects/standalone.gly";
  try {
    appconf::load(file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", tools::exc_info(e).c_str());
    return 1;
  }
  return 0;
}
