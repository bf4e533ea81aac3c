#pragma once
// A main window whose register shows hand-made match rows, for the tests of
// the register's commands.
#include <QHeaderView>
#include <memory>
#include <vector>

#include "app/document/document.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/toast.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"
#include "zel/books/reconcile.h"

class RegisterTest : public WindowTest {
 protected:
  // Builds the window (its statement page restores the stored column
  // layout and installs the key map) and shows `rows`, a session matched
  // with them, in its register.
  app::main::MainWindow& with_rows(std::vector<zel::models::Match> rows) {
    const bool fresh = !window;
    app::main::MainWindow& w = fresh ? open_window() : *window;
    // The deferred start talks to the fixture's quiet TallyPrime.
    if (fresh) clock.advance(50);
    w.document().set_session(rows_fixtures::session(std::move(rows)));
    w.line_table().model()->load(w.document().session());
    w.line_table().table()->resize(1400, 400);
    return w;
  }

  // The grid's current cell becomes the first cell of view row `row`.
  void make_current(int row) {
    // Without touching the selection, which is the tick set.
    window->line_table().table()->selectionModel()->setCurrentIndex(window->line_table().proxy()->index(row, app::rows::C_DATE),
                                                     QItemSelectionModel::NoUpdate);
  }

  QString toast_text() const { return window->frame().toast->isHidden() ? QString() : window->frame().toast->msg->text(); }
};
