#pragma once
#include <QString>
#include <vector>

#include "app/window_parts.h"

// The register's key map: which key, with which of Ctrl and Shift, runs which
// window command while the grid has the focus and no cell is being edited.

namespace app::register_commands {

class RegisterCommands;

// The areas a key's command runs on.
struct KeyTargets {
  RegisterCommands& commands;
  line_actions::LineActions& line_actions;
  posting::Posting& posting;
};

struct KeyCommand {
  int key;   // Qt key code
  int mods;  // Ctrl and Shift bits; 0 for none
  QString command;  // the name of the window command it runs
  void (*run)(const KeyTargets&);
};

const std::vector<KeyCommand>& KEY_MAP();

}  // namespace app::register_commands
