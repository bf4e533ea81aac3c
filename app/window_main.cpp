#include "app/window_main.h"

#include "app/main/startup.h"

namespace app {

int window_main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return main::window_program(args);
}

}  // namespace app
