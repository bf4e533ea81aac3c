#include "app/window_main.h"

#include <cstdio>

#include "zel/version.h"

namespace app {

// The statement window is not part of this build yet; say so rather than
// start an empty window.
int window_main(int, char**) {
  std::printf("Korvane %s: the window program is not part of this build yet. "
              "Run \"korvane --selftest\" to check this installation.\n",
              zel::version::VERSION);
  return 0;
}

}  // namespace app
