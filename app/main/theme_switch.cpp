/*
 * Applies a theme or row height at once and saves it. The theme must be switched first, because
 * everything after it reads the new mode or colours: the application's style, the icons, which are
 * drawn in a fixed colour and must be made again, and the open statement's header and table.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "app/document/document.h"
#include "app/main/app_object.h"
#include "app/main/main_window.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "app/widgets/register_grid.h"
#include "zel/pipeline/session.h"

// Light and dark switched live, and the register's row height.
namespace app::main {

void MainWindow::set_theme(const QString& mode) {
  theme::use(mode);
  apply_theme(qApp);
  // Saves the mode the theme now holds, not the argument.
  _preferences.settings["theme"] = theme::MODE.toStdString();
  _preferences.save();
  theme_label();
  for (const NavItem& item : NAV_ITEMS)
    if (QAbstractButton* button = _frame.navs ? _frame.navs->button(item.page) : nullptr)
      button->setIcon(theme::_nav_icon(item.icon, theme::NAV_TEXT));
  for (QToolButton* tool : register_commands().tools())
    tool->setIcon(theme::_nav_icon(tool->property("icon_name").toString(), theme::TEXT_2, 20));
  if (document().session()) {
    if (line_table().model()) line_table().model()->refresh_all();
    statement_view().update_counts();
    statement_view()._header_meta(*document().session());
    statement_view()._quality_line(document().session()->statement);
  }
  // A table paints its cells and its header in their viewports, so those are what must be updated.
  if (line_table().table()) {
    line_table().table()->viewport()->update();
    line_table().table()->horizontalHeader()->viewport()->update();
  }
}

void MainWindow::set_density(const QString& density) {
  const QString stored = statement_page::ROW_H.count(density) ? density : QStringLiteral("comfortable");
  // Saved before responsive() runs, because fit_height reads the density back from these settings.
  // An unknown name has already become "comfortable".
  _preferences.settings["density"] = stored.toStdString();
  _preferences.save();
  if (line_table().table()) line_table().table()->verticalHeader()->setDefaultSectionSize(statement_page::row_height(stored));
  responsive();  // a cramped window keeps its compact rows
}

}  // namespace app::main
