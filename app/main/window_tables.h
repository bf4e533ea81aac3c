#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/services/job_runner.h"

// The main window's fixed tables: the pages, the side bar's widths and the
// command-bar tools.
namespace app::main {

class MainWindow;

// A page of the window: its number is its key in the page stack, its side-bar
// button's id and its shortcut's digit minus one.
struct NavItem {
  int page;
  QString title;
  QString icon;
};
extern const std::vector<NavItem> NAV_ITEMS;  // by page number
const NavItem* nav_item(int page);
// The side bar's order of the pages.
inline constexpr std::array<int, 4> NAV_ORDER = {0, 4, 1, 2};

// Widths of the open side bar and of the rail.
inline constexpr int SIDE_FULL = 208;
inline constexpr int SIDE_RAIL = 52;

// One entry of the command bar: a tool, or a separator (empty key).
struct Tool {
  QString key;
  QString label;
  QString icon;
  std::function<void(MainWindow&)> run;
  QString tooltip;
  bool separator() const { return key.isEmpty(); }
  // What the tool's button shows on hover.
  QString button_tooltip() const { return label + QStringLiteral(" - ") + tooltip; }
};
extern const std::vector<Tool> TOOLS;
// Tools that live in the "More tools" menu instead of the bar.
extern const QStringList RARE_TOOLS;

}  // namespace app::main
