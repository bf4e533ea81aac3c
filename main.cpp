#include <cstdio>

#include "zel/version.h"

int main() {
  std::printf("Korvane %s\n", zel::version::VERSION);
  return 0;
}
