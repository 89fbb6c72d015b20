// The helper library run as a program of its own only says so.
#include <cstdio>

int main() {
  std::puts("standalone-mode");
  return 0;
}
