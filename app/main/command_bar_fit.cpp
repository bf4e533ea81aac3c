#include <QLayout>
#include <QToolButton>

#include "app/main/main_window.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"

namespace app::main {

using register_commands::RegisterCommands;

namespace {

// Below this window width the rarer tools of the command bar show their icons alone.
constexpr int NARROW_BELOW = 1100;

}  // namespace

void MainWindow::fit_command_bar() {
  if (register_commands().tools().isEmpty()) return;
  // 0: every label; 1: the rarer tools show their icons alone; 2: so do
  // "Select all" and "More tools", the counted tools keep their words; 3:
  // only "Map ledger" keeps its words, the others their icons and tooltips.
  const auto show_labels = [this](int level) {
    const RegisterCommands& tools = register_commands();
    for (QToolButton* tool : tools.tools()) {
      const bool counted = tool == tools.t_map() || tool == tools.t_reset() || tool == tools.t_delete();
      const bool common = counted || tool == tools.t_selall() || tool == tools.t_more();
      const bool keeps_text =
          level == 0 || (level == 1 && common) || (level == 2 && counted) || tool == tools.t_map();
      // The label lives in "full_text" while the button shows its icon alone.
      if (!tool->property("icon_only").toBool()) tool->setProperty("full_text", tool->text());
      tool->setProperty("icon_only", !keeps_text);
      tool->setText(keeps_text ? tool->property("full_text").toString() : QString());
    }
  };
  QWidget* bar = register_commands().tools().first()->parentWidget();
  const bool narrow = width() < NARROW_BELOW;
  // The figures of a short window share the bar: its words give way to them.
  const bool shared = statement_view().summary_box() && statement_view().summary_box()->parentWidget() == bar;
  int level = narrow ? 1 : 0;
  show_labels(level);
  // Counts in the labels, wider fonts and a laptop at 150 % can outgrow the
  // panel: then the labels give way a step at a time.
  const std::optional<int> room = line_table().chips_w() ? line_table().panel_room() : std::nullopt;
  if (!room || !bar || !bar->layout()) return;
  const int frame = bar->width() - bar->contentsRect().width();
  // The common tools keep their words while the window is not narrow.
  for (const int last = narrow || shared ? 3 : 1; level < last; show_labels(++level)) {
    bar->layout()->invalidate();
    if (bar->layout()->sizeHint().width() + frame <= *room) return;
  }
}

}  // namespace app::main
