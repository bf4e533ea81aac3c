#include <QLayout>
#include <QToolButton>

#include "app/main/main_window.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"

namespace app::main {

namespace {

// Below this window width the rarer tools of the command bar show their icons alone.
constexpr int NARROW_BELOW = 1100;

}  // namespace

void MainWindow::fit_command_bar() {
  if (register_commands().tools().isEmpty()) return;
  const auto show_icons_only = [this](bool narrow) {
    for (QToolButton* tool : register_commands().tools()) {
      const bool keeps_text = tool == register_commands().t_map() || tool == register_commands().t_reset() ||
                              tool == register_commands().t_delete() || tool == register_commands().t_selall() ||
                              tool == register_commands().t_more();
      // The label lives in "full_text" while the button shows its icon alone.
      if (!tool->property("icon_only").toBool()) tool->setProperty("full_text", tool->text());
      const bool icon_only = narrow && !keeps_text;
      tool->setProperty("icon_only", icon_only);
      tool->setText(icon_only ? QString() : tool->property("full_text").toString());
    }
  };
  const bool narrow = width() < NARROW_BELOW;
  show_icons_only(narrow);
  // Counts in the labels and wider fonts can outgrow the panel before the
  // window is narrow: then the rarer tools give up their labels too.
  QWidget* bar = register_commands().tools().first()->parentWidget();
  const std::optional<int> room = line_table().chips_w() ? line_table().panel_room() : std::nullopt;
  if (narrow || !room || !bar || !bar->layout()) return;
  bar->layout()->invalidate();
  const int frame = bar->width() - bar->contentsRect().width();
  if (bar->layout()->sizeHint().width() + frame > *room) show_icons_only(true);
}

}  // namespace app::main
