#pragma once
// A main window holding a register over hand-made match rows: the model, the
// proxy, the grid and its check header, sized and wired as the statement page
// sets them up, for the tests of the register's commands.
#include <QHeaderView>
#include <memory>
#include <vector>

#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/toast.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"
#include "zel/reconcile.h"

class RegisterTest : public WindowTest {
 protected:
  static constexpr int BUILD_WIDTHS[10] = {40, 98, 300, 76, 100, 100, 132, 140, 82, 112};

  // Builds the window and its register over `rows` (a session matched with
  // them), restores the stored column layout and installs the key map.
  app::main::MainWindow& with_rows(std::vector<zel::models::Match> rows) {
    app::main::MainWindow& w = window ? *window : open_window();
    w.session = rows_fixtures::session(std::move(rows));
    w.model = new app::rows::Rows(&w);
    w.model->load(w.session);
    w.proxy = new app::rows::Filter(&w);
    w.proxy->setSourceModel(w.model);
    w.table = new app::widgets::Grid(&w);
    w.hdr = new app::widgets::CheckHeader(w.table);
    w.table->setHorizontalHeader(w.hdr);
    w.table->setModel(w.proxy);
    w.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    w.table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    w.table->setEditTriggers(QAbstractItemView::DoubleClicked);
    w.table->resize(1400, 400);
    QHeaderView* header = w.table->horizontalHeader();
    header->setMinimumSectionSize(36);
    for (int c = 0; c < 10; ++c) w.table->setColumnWidth(c, BUILD_WIDTHS[c]);
    header->setSectionResizeMode(app::rows::C_NARR, QHeaderView::Stretch);
    header->setSectionResizeMode(app::rows::C_SEL, QHeaderView::Fixed);
    w.table->setSortingEnabled(true);
    w.proxy->sort(-1);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    w._restore_columns();
    QObject::connect(header, &QHeaderView::sectionResized, &w, [&w] { w._save_columns_soon(); });
    w._table_keys();
    return w;
  }

  // The grid's current cell becomes the first cell of view row `row`.
  void make_current(int row) {
    window->table->setCurrentIndex(window->proxy->index(row, app::rows::C_DATE));
  }

  QString toast_text() const { return window->toast->isHidden() ? QString() : window->toast->msg->text(); }
};
