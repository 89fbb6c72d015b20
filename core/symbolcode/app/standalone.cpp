// The encoder run as a program of its own: banner, self-test, a drawn
// demonstration symbol, and the time of 1000 builds of a small symbol.
#include <chrono>
#include <cstdio>
#include <exception>

#include "draw.h"
#include "symbolcode/symbolcode.h"

using namespace symbolcode;

int main() {
  try {
    std::printf("standalone!!!\n");
    std::fflush(stdout);
    test();

    SymbolCode demo(5, ErrorCorrectLevel::L);
    demo.add_data_8bit("0");
    demo.make({.forcePattern = 3});
    const imaging::Picture picture = draw_symbol_image(demo);
    (void)picture;  // kept in memory only

    using clock = std::chrono::steady_clock;
    SymbolCode qr(2, ErrorCorrectLevel::L);
    qr.add_data_alpha("AC-42");
    const auto start = clock::now();
    for (int i = 0; i < 1000; ++i) qr.make();
    const double total = std::chrono::duration<double>(clock::now() - start).count();
    std::printf("1000 x make(), version 2, level L, \"AC-42\": %.6f s total, %.3f us per call\n", total,
                total * 1e3);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", tools::exc_info(e).c_str());
    return 1;
  }
}
