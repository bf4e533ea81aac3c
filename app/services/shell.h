#pragma once

class QWidget;

namespace app::widgets {
class Busy;
}

// What the areas ask of the window around them: its pages, its layout by
// width and its busy overlay. The window implements it; the areas never see
// the window itself.
namespace app::services {

class Shell {
 public:
  virtual ~Shell() = default;

  // Shows page `i` of the side bar (0 statement, 1 rules, 2 settings, 4 history).
  virtual void nav(int i) = 0;
  // Shows the page held under `i` its newest content (Rules and History).
  virtual void reload_page(int i) = 0;
  // Lays the window out again for its width.
  virtual void responsive() = 0;
  // Tools show their icons alone when the window is narrow or their labels do not fit the bar.
  virtual void fit_command_bar() = 0;
  // The window itself: the parent of the areas' dialogs and menus.
  virtual QWidget& window_widget() = 0;
  // The overlay a running job shows (none before the frame is built).
  virtual widgets::Busy* busy() const = 0;

 protected:
  Shell() = default;
  Shell(const Shell&) = default;
  Shell& operator=(const Shell&) = default;
};

}  // namespace app::services
