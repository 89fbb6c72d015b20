// bin/glyphora: opens the main window with every pane that is built.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <stop_token>
#include <string>

#include "app/host.h"
#include "app/wires.h"
#include "tk/tk.h"
#include "tools/errors.h"

namespace {

// GLYPHORA_TEST_CHECK_HOLD_MS: the program's own tests hold each check after
// a generation this many milliseconds on its thread (or until it is asked to
// stop), to use and close the window while a check runs.
void hold_checks_for_tests(app::Host& host) {
  const char* hold = std::getenv("GLYPHORA_TEST_CHECK_HOLD_MS");
  if (!hold || !*hold) return;
  const long ms = std::strtol(hold, nullptr, 10);
  if (ms <= 0) return;
  host.check_worker().hook = [ms](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lk(m);
    cv.wait_for(lk, stop, std::chrono::milliseconds(ms), [] { return false; });
  };
}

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
    hold_checks_for_tests(host);
    app::start(host, options);
    tk::mainloop();
    host.uninstall();
  } catch (const std::exception& e) {
    std::cerr << "glyphora: " << tools::exc_info(e) << "\n";
    return 1;
  }
  return 0;
}
