// The open statement's document: the window's areas hear a session shown
// once, after the draft and the register are laid over it.
#include <gtest/gtest.h>

#include <QStackedWidget>

#include "app/document/document.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/statement_view_fixture.h"
#include "tests/support/window_fixture.h"

namespace {

using app::document::Document;

class DocumentShownTest : public WindowTest {};

TEST_F(DocumentShownTest, DocumentShowingASessionReachesEveryAreaOnceWithTheSessionReady) {
  app::main::MainWindow& w = open_window();
  const auto s = view_fixture::session(view_fixture::month_rows());
  int heard = 0;
  int rows_loaded = -1;
  int page = -1;
  QObject::connect(&w.document(), &Document::session_shown, &w, [&] {
    ++heard;
    rows_loaded = w.line_table().model()->rowCount();
    page = w.frame().st_stack->currentIndex();
  });

  w.statement_view().show_session(s);

  EXPECT_EQ(heard, 1);
  EXPECT_EQ(w.document().session(), s);
  EXPECT_FALSE(w.document().dirty());
  EXPECT_EQ(rows_loaded, 6);  // the areas wired first have shown it already
  EXPECT_EQ(page, 1);
}

}  // namespace
