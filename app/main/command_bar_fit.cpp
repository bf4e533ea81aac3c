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
  // 0: every label; 1: the rarer tools show their icons alone; 2: only "Map
  // ledger" keeps its words, the others their icons and tooltips.
  const auto show_labels = [this](int level) {
    for (QToolButton* tool : register_commands().tools()) {
      const bool common = tool == register_commands().t_map() || tool == register_commands().t_reset() ||
                          tool == register_commands().t_delete() || tool == register_commands().t_selall() ||
                          tool == register_commands().t_more();
      const bool keeps_text = level == 0 || (level == 1 && common) || tool == register_commands().t_map();
      // The label lives in "full_text" while the button shows its icon alone.
      if (!tool->property("icon_only").toBool()) tool->setProperty("full_text", tool->text());
      tool->setProperty("icon_only", !keeps_text);
      tool->setText(keeps_text ? tool->property("full_text").toString() : QString());
    }
  };
  const bool narrow = width() < NARROW_BELOW;
  int level = narrow ? 1 : 0;
  show_labels(level);
  // Counts in the labels, wider fonts and a laptop at 150 % can outgrow the
  // panel: then the labels give way a step at a time.
  QWidget* bar = register_commands().tools().first()->parentWidget();
  const std::optional<int> room = line_table().chips_w() ? line_table().panel_room() : std::nullopt;
  if (!room || !bar || !bar->layout()) return;
  const int frame = bar->width() - bar->contentsRect().width();
  // The common tools keep their words while the window is not narrow.
  for (const int last = narrow ? 2 : 1; level < last; show_labels(++level)) {
    bar->layout()->invalidate();
    if (bar->layout()->sizeHint().width() + frame <= *room) return;
  }
}

}  // namespace app::main
