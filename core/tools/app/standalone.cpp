// The helper library run as a program of its own.
#include <iostream>

#include "tools/debug.h"

int main() {
  tools::run_standalone(std::cout);
  return std::cout.good() ? 0 : 1;
}
