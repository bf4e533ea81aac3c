/*
 * Passes the process arguments to app::entry::main, whose result becomes the exit code.
 */
#include "app/entry.h"

int main(int argc, char** argv) { return app::entry::main(argc, argv); }
