#pragma once

namespace app {

// The window program: runs until the user quits and returns the exit code.
int window_main(int argc, char** argv);

}  // namespace app
