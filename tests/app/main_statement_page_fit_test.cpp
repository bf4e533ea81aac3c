// The statement view fits the window it is shown in, whatever the width of
// the font in use: a long file name, the Skipped chip, an open filter panel
// and a long balance message never push the head's buttons, the pill's
// "Details" or "Apply filters" past the window's right edge, and the status
// column shows its words whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QWidgetItem>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "app/line_actions/line_actions.h"
#include "app/main/app_object.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/columns.h"
#include "app/services/screen_room.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/theme/theme.h"
#include "app/widgets/cards.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/screen_fit.h"
#include "app/widgets/steps_bar.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/support/window_fixture.h"

using app::main::MainWindow;
using namespace statement_page_fixture;

namespace {

const QString LONG_NAME =
    QStringLiteral("HDFC_Bank_Statement_01-04-2026_to_30-04-2026_account_50100012345678_combined_final.pdf");
const QString LONG_PILL =
    QString::fromUtf8("✗  Closing balance differs by ₹1,23,45,678.90 - check   ·  Details");

// The room a 1366×768 laptop leaves a window at `percent`: 1366/1.25 ×
// 768/1.25 logical pixels at 125 %, less the task bar and the window's frame.
QSize laptop(int percent) { return QSize(1366 * 100 / percent, (768 - 40) * 100 / percent) - QSize(16, 40); }

// Forty lines to post, every other one without a ledger: more than any laptop shows.
std::vector<zel::models::Match> forty_lines() {
  using namespace rows_fixtures;
  std::vector<zel::models::Match> many;
  for (int i = 1; i <= 40; ++i)
    many.push_back(row(line(i, april(1 + i % 28), QStringLiteral("UPI/SHOP %1").arg(i), "100", "0", "1000"),
                       zel::reconcile::NEW_VOUCHER, i % 2 ? QStringLiteral("Shop") : QString()));
  return many;
}

// Whether `box` shows its whole text: with the caret at the end the text is
// not scrolled, so the caret stands the text's width from where it stands at
// the start.
bool shows_whole_text(QLineEdit* box) {
  const auto caret_at = [box](int position) {
    box->setCursorPosition(position);
    box->grab();  // the box scrolls its text as it paints
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  };
  const int end = caret_at(static_cast<int>(box->text().size()));
  return end - caret_at(0) >= box->fontMetrics().horizontalAdvance(box->text()) - 1;
}

// The april lines without the skipped one: the chips row without "Skipped".
std::vector<zel::models::Match> without_skipped() {
  auto rows = april_rows();
  rows.erase(rows.begin() + 6);
  return rows;
}

class PageFit : public WindowTest {
 protected:
  MainWindow& w() { return *window; }
  void SetUp() override {
    open_window();
    w().frame().st_stack->setCurrentIndex(1);
    for (QWidget* shown :
         {static_cast<QWidget*>(w().statement_view().meta()), static_cast<QWidget*>(w().statement_view().summary_box()),
          static_cast<QWidget*>(w().statement_view().steps()),
          static_cast<QWidget*>(w().statement_view().status_pill()), static_cast<QWidget*>(w().line_table().fpanel())})
      shown->show();
    w().statement_view().h1()->setText(LONG_NAME);
    w().statement_view().status_pill()->setText(LONG_PILL);
    w().show();
  }
  void at_width(int width) {
    w().resize(width, 900);
    settle();
  }
  // Re-arranging posts layout requests of its own: let them all run.
  static void settle() {
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  }
  QScrollArea* view() { return qobject_cast<QScrollArea*>(w().frame().st_stack->widget(1)); }
  QPushButton* apply_button() {
    for (auto* b : w().line_table().fpanel()->findChildren<QPushButton*>())
      if (b->text() == u"Apply filters") return b;
    return nullptr;
  }
  // The register's rows shown whole in the page's visible area.
  int whole_rows() {
    QTableView* table = w().line_table().table();
    QWidget* port = view()->viewport();
    const QRect seen = QRect(QPoint(0, 0), port->size())
                           .intersected(QRect(table->viewport()->mapTo(port, QPoint(0, 0)), table->viewport()->size()));
    int whole = 0;
    for (int r = 0; r < w().line_table().proxy()->rowCount(); ++r) {
      const QRect cell = table->visualRect(w().line_table().proxy()->index(r, app::rows::C_DATE));
      if (seen.contains(QRect(table->viewport()->mapTo(port, cell.topLeft()), cell.size()))) ++whole;
    }
    return whole;
  }
  // How far `widget` reaches past the right edge of the page's visible area.
  int overhang(QWidget* widget) {
    QWidget* port = view()->viewport();
    return widget->mapTo(port, QPoint(widget->width(), 0)).x() - port->width();
  }
};

}  // namespace

TEST_F(PageFit, TheStatementViewStaysInsideTheWindow) {
  struct Case {
    int width;
    const char* theme;
  };
  const Case cases[] = {{1249, "light"}, {1250, "light"}, {1760, "light"},
                        {1249, "dark"},  {1250, "dark"},  {1760, "dark"}};
  for (const Case& c : cases) {
    app::theme::use(c.theme);
    app::main::apply_theme(qApp);
    // A refresh of the counts can show a wider chips row without any resize.
    for (const auto& rows : {without_skipped(), april_rows()}) {
      SCOPED_TRACE(QStringLiteral("%1 px, %2, %3 lines").arg(c.width).arg(c.theme).arg(rows.size()).toStdString());
      load(w(), rows);
      at_width(c.width);
      // Showing the statement wrote its own pill; the longest kind of message.
      w().statement_view().status_pill()->setText(LONG_PILL);
      settle();
      ASSERT_TRUE(w().line_table().chip_btns().at("skipped")->isVisible() == (rows.size() == 11));

      EXPECT_LE(view()->widget()->width(), view()->viewport()->width());
      QPushButton* apply = apply_button();
      ASSERT_TRUE(apply);
      for (QWidget* edge : {static_cast<QWidget*>(w().statement_view().b_post()),
                            static_cast<QWidget*>(w().statement_view().status_pill()), static_cast<QWidget*>(apply),
                            static_cast<QWidget*>(w().line_table().b_filters()), static_cast<QWidget*>(w().line_table().chip_btns().at("skipped"))})
        if (edge->isVisible()) {
          EXPECT_LE(overhang(edge), 0) << edge->property("text").toString().toStdString();
        }
      // Buttons keep the width their texts ask for; the pill at least its "… · Details".
      for (QPushButton* b :
           {w().statement_view().b_open(), w().statement_view().b_more(), w().statement_view().b_post(), apply})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
      EXPECT_GE(w().statement_view().status_pill()->width(),
                w().statement_view().status_pill()->minimumSizeHint().width());
    }
  }
}

TEST_F(PageFit, TheBalancePillGivesUpItsMessageBeforeItsDetails) {
  w().statement_view().status_pill()->setText(LONG_PILL);
  const QSize full = w().statement_view().status_pill()->sizeHint();
  const QSize least = w().statement_view().status_pill()->minimumSizeHint();
  EXPECT_LT(least.width(), full.width());
  w().statement_view().status_pill()->setText(
      QString::fromUtf8("✗  Closing balance differs by ₹1.00 - check   ·  Details"));
  EXPECT_EQ(w().statement_view().status_pill()->minimumSizeHint(), least);  // only "… · Details" is kept whole
  // The short form of narrow windows has nothing to give up.
  w().statement_view().status_pill()->setText(QString::fromUtf8("✗  Details"));
  EXPECT_EQ(w().statement_view().status_pill()->minimumSizeHint(), w().statement_view().status_pill()->sizeHint());
}

TEST_F(PageFit, TheStatusColumnShowsEveryStatusWhole) {
  QFont font = w().line_table().table()->font();
  font.setWeight(QFont::Medium);
  const QFontMetrics metrics(font);
  const int status = w().line_table().table()->horizontalHeader()->sectionSize(app::rows::C_STATUS);
  // The word starts after the coloured dot, 24 px into the cell.
  for (const auto& [key, look] : app::theme::STATUS)
    EXPECT_GE(status, 24 + metrics.horizontalAdvance(look.label)) << look.label.toStdString();
  // "Reset column widths" keeps it so.
  w().line_table().hdr()->resizeSection(app::rows::C_STATUS, 60);
  w().register_commands()._reset_columns();
  EXPECT_EQ(w().line_table().table()->horizontalHeader()->sectionSize(app::rows::C_STATUS), status);
}

// Three-figure counts in the command bar's labels make it wider than the
// panel at 1250 px; the rarer tools then show their icons alone, while the
// counted ones keep their words.
TEST_F(PageFit, TheCommandBarGivesUpLabelsBeforeItOutgrowsThePanel) {
  load(w(), april_rows());
  struct Case {
    int width;
    bool labels_kept;
  };
  for (const Case& c : {Case{1250, false}, Case{1760, true}}) {
    SCOPED_TRACE(c.width);
    at_width(c.width);
    w().register_commands().t_map()->setText(QStringLiteral("Map ledger (123)"));
    w().register_commands().t_reset()->setText(QStringLiteral("Reset auto-fill (123)"));
    w().register_commands().t_delete()->setText(QStringLiteral("Delete selected (123)"));
    w().fit_command_bar();
    settle();
    EXPECT_LE(view()->widget()->width(), view()->viewport()->width());
    for (QToolButton* tool : w().register_commands().tools())
      if (tool->isVisible()) {
        EXPECT_LE(overhang(tool), 0) << tool->property("full_text").toString().toStdString();
      }
    EXPECT_EQ(w().register_commands().t_delete()->text(), "Delete selected (123)");
    EXPECT_EQ(w().register_commands().t_excel()->text().isEmpty(), !c.labels_kept);
  }
}

// Crore amounts in a 1366 px window: every withdrawal, deposit and balance is
// shown whole, measured in the font the cell is drawn in, and the narration
// gives up the room. A statement of small amounts frees it again.
TEST_F(PageFit, MoneyColumnsHoldTheWidestAmountOfTheStatement) {
  using namespace rows_fixtures;
  namespace rc = zel::reconcile;
  const std::vector<zel::models::Match> crores = {
      row(line(1, april(1), "RTGS CR BIG BUYER", "0", "20000000", "120000000.55"), rc::NEW_VOUCHER, "Acme"),
      row(line(2, april(2), "RTGS DR SUPPLIER", "10000000", "0", "110000000.55"), rc::NEW_VOUCHER, "Suspense A/c"),
  };
  for (const char* theme : {"light", "dark"}) {
    app::theme::use(theme);
    app::main::apply_theme(qApp);
    for (int width : {1366, 1920}) {
      SCOPED_TRACE(QStringLiteral("%1 px %2").arg(width).arg(theme).toStdString());
      load(w(), crores);
      at_width(width);
      QHeaderView* header = w().line_table().table()->horizontalHeader();
      for (int column : app::rows::AMOUNT_COLS)
        for (int r = 0; r < w().line_table().proxy()->rowCount(); ++r) {
          const QModelIndex cell = w().line_table().proxy()->index(r, column);
          const QString text = cell.data().toString();
          const QFont font = cell.data(Qt::FontRole).value<QFont>().resolve(w().line_table().table()->font());
          // The cell's own padding comes on top of the text: 8 px each side.
          EXPECT_GE(header->sectionSize(column), QFontMetrics(font).horizontalAdvance(text) + 16)
              << text.toStdString();
        }
    }
  }
  // The balance's heading is short: its width is the amounts'.
  QHeaderView* header = w().line_table().table()->horizontalHeader();
  const int crore_width = header->sectionSize(app::rows::C_BAL);
  load(w(), april_rows());
  EXPECT_LT(header->sectionSize(app::rows::C_BAL), crore_width);
  // A drag never cuts an amount.
  load(w(), crores);
  header->resizeSection(app::rows::C_BAL, 60);
  EXPECT_EQ(header->sectionSize(app::rows::C_BAL), crore_width);
}

// Ticking a line brings up the bulk bar and the source strip; the rows under
// the pointer stay where they were, so the next click lands on the line aimed
// at, and the ticked line stays in view.
TEST_F(PageFit, TickingALineMovesNoRowUnderThePointer) {
  for (const QSize size : {QSize(1366, 728), QSize(1920, 1040)}) {
    SCOPED_TRACE(size.width());
    load(w());
    w().line_actions().table_clear();
    w().resize(size);
    settle();
    QWidget* port = w().line_table().table()->viewport();
    auto row_at = [&](int row) {
      return port->mapTo(&w(), w().line_table().table()->visualRect(w().line_table().proxy()->index(row, app::rows::C_DATE)).topLeft());
    };
    std::vector<QPoint> before;
    for (int r = 0; r < w().line_table().proxy()->rowCount(); ++r) before.push_back(row_at(r));
    const QRect tick = w().line_table().table()->visualRect(w().line_table().proxy()->index(2, app::rows::C_SEL));
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, tick.center());
    settle();
    ASSERT_FALSE(w().register_commands().bulk_band()->isHidden());
    ASSERT_EQ(w().line_table().sel_ids().size(), 1u);
    for (int r = 0; r < w().line_table().proxy()->rowCount(); ++r) EXPECT_EQ(row_at(r), before[static_cast<size_t>(r)]) << r;
    // The footer counts the ticks the bulk bar counts.
    EXPECT_TRUE(w().line_table().foot()->text().contains("Selected <b>1</b>")) << w().line_table().foot()->text().toStdString();
    EXPECT_TRUE(w().register_commands().bulk_title()->text().startsWith("1 selected"));
    // Unticking takes the bar away without moving them either.
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, tick.center());
    settle();
    EXPECT_TRUE(w().line_table().sel_ids().empty());
    for (int r = 0; r < w().line_table().proxy()->rowCount(); ++r) EXPECT_EQ(row_at(r), before[static_cast<size_t>(r)]) << r;
  }
}

// A 1366×768 laptop at 100, 125 and 150 %. The page itself does not scroll
// and shows whole rows of the register: at 100 % at least 15 at the
// comfortable density (as many as a ledger program shows), at least 8 at
// 125 %, some at 150 %, with "Post to Tally", the pill's "Details",
// "Filters" and the figures with the Difference in reach.
TEST_F(PageFit, RowsShowOnALaptopAt125And150Percent) {
  const std::vector<zel::models::Match> many = forty_lines();
  struct Case {
    int percent;
    int rows;
  };
  for (const Case& c : {Case{100, 15}, Case{125, 8}, Case{150, 2}}) {
    SCOPED_TRACE(c.percent);
    // As a statement opens: its details in their dialog, the filter panel shut.
    w().statement_view().meta()->hide();
    w().line_table().fpanel()->hide();
    load(w(), many);
    app::services::fit_into(&w(), laptop(c.percent));
    settle();
    w().statement_view().update_counts();
    settle();
    QTableView* table = w().line_table().table();
    QWidget* port = view()->viewport();
    EXPECT_GE(whole_rows(), c.rows);
    EXPECT_EQ(view()->verticalScrollBar()->maximum(), 0) << "the page scrolls";
    if (c.percent == 100) {
      EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), app::statement_page::row_height("comfortable"));
    }
    for (QWidget* edge : {static_cast<QWidget*>(w().statement_view().b_post()),
                          static_cast<QWidget*>(w().statement_view().status_pill()),
                          static_cast<QWidget*>(w().line_table().b_filters()),
                          static_cast<QWidget*>(w().statement_view().summary_box()),
                          static_cast<QWidget*>(w().statement_view().c_diff())}) {
      EXPECT_TRUE(edge->isVisibleTo(&w()));
      EXPECT_LE(overhang(edge), 0) << edge->property("text").toString().toStdString();
      EXPECT_GE(edge->mapTo(port, QPoint(0, 0)).y(), 0);
    }
  }
}

// The filter panel open on the laptop: its rows run on to further lines and
// its boxes give up some width rather than push the page sideways, so nothing
// of it or of the head is cut off. At 100 % each of its rows stays one line.
TEST_F(PageFit, TheOpenFilterPanelFitsALaptopAt100125And150Percent) {
  const auto middle = [this](QWidget* widget) { return widget->mapTo(&w(), widget->rect().center()).y(); };
  for (const int percent : {100, 125, 150}) {
    SCOPED_TRACE(percent);
    load(w(), april_rows());
    w().line_table().fpanel()->show();
    app::services::fit_into(&w(), laptop(percent));
    settle();

    EXPECT_EQ(view()->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(view()->widget()->width(), view()->viewport()->width());
    EXPECT_LE(overhang(w().statement_view().b_post()), 0);
    for (QWidget* part : w().line_table().fpanel()->findChildren<QWidget*>()) {
      if (!part->isVisibleTo(&w())) continue;
      EXPECT_LE(overhang(part), 0) << part->metaObject()->className() << " "
                                   << part->property("text").toString().toStdString();
      // Boxes and buttons give up no more width than they allow (the parts inside a box are its own).
      if (!qobject_cast<QLineEdit*>(part->parentWidget())) {
        EXPECT_GE(part->width(), QWidgetItem(part).minimumSize().width()) << part->metaObject()->className();
      }
    }
    if (percent == 100) {
      EXPECT_EQ(middle(w().line_table().f_min()), middle(w().line_table().f_to()));
      EXPECT_EQ(middle(w().line_table().f_status()), middle(apply_button()));
      const QList<QPushButton*> quick = w().line_table().f_quick_w()->findChildren<QPushButton*>();
      EXPECT_EQ(middle(quick.first()), middle(quick.last()));
      EXPECT_EQ(w().line_table().f_min()->width(), 110);
    }
  }
}

// The filter panel open on the laptop at 100, 125 and 150 %: it stands
// compact, so the page still does not scroll, the register keeps rows in sight
// under it (at 150 % the four a short window keeps at the least), every
// control of the panel is in sight and the date boxes show their whole dates.
TEST_F(PageFit, TheOpenFilterPanelLeavesTheRegisterRowsOnALaptop) {
  struct Case {
    int percent;
    int rows;
  };
  for (const Case& c : {Case{100, 12}, Case{125, 7}, Case{150, 4}}) {
    SCOPED_TRACE(c.percent);
    w().statement_view().meta()->hide();
    load(w(), forty_lines());
    w().line_table().fpanel()->show();
    w().line_table().f_from()->setText(QStringLiteral("01-04-2026"));
    w().line_table().f_to()->setText(QStringLiteral("30-04-2026"));
    app::services::fit_into(&w(), laptop(c.percent));
    settle();
    w().statement_view().update_counts();
    settle();

    EXPECT_EQ(view()->verticalScrollBar()->maximum(), 0) << "the page scrolls";
    EXPECT_GE(whole_rows(), c.rows);
    QWidget* port = view()->viewport();
    for (QWidget* part : w().line_table().fpanel()->findChildren<QWidget*>()) {
      if (!part->isVisibleTo(&w()) || qobject_cast<QLineEdit*>(part->parentWidget())) continue;
      const QRect at(part->mapTo(port, QPoint(0, 0)), part->size());
      EXPECT_TRUE(QRect(QPoint(0, 0), port->size()).contains(at))
          << part->metaObject()->className() << " " << part->property("text").toString().toStdString();
    }
    for (QLineEdit* date : {w().line_table().f_from(), w().line_table().f_to()})
      EXPECT_TRUE(shows_whole_text(date)) << date->width();
  }
}

// The header's More menu and the command bar's More tools drop from buttons
// near the window's right edge: they open inside the window, ending where
// their button ends.
TEST_F(PageFit, MenusNearTheRightEdgeOpenInsideTheWindow) {
  load(w(), april_rows());
  app::services::fit_into(&w(), laptop(100));
  // The window's right edge well inside the screen, which would hold the menus anyway.
  const QRect screen = w().screen()->geometry();
  w().move(screen.right() - 200 - w().width(), screen.top());
  settle();
  const int right = w().mapToGlobal(QPoint(w().width(), 0)).x();
  ASSERT_LT(right, screen.right() - 100);
  QToolButton* tools = w().register_commands().t_more();
  for (const auto& [owner, menu] : {std::pair<QWidget*, QMenu*>{w().statement_view().b_more(), w().statement_view().b_more()->menu()},
                                    std::pair<QWidget*, QMenu*>{tools, tools->menu()}}) {
    ASSERT_NE(menu, nullptr);
    // Where a button drops its menu: under its left edge.
    menu->popup(owner->mapToGlobal(QPoint(0, owner->height())));
    settle();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_LE(menu->geometry().right(), right) << menu->geometry().width();
    EXPECT_GE(menu->geometry().left(), w().mapToGlobal(QPoint(0, 0)).x());
    menu->hide();
  }
}

// A statement of thousands of lines: four-digit counts in the chips still
// leave the search box beside them at 100 %, so the register keeps its rows.
TEST_F(PageFit, FourDigitCountsKeepTheSearchBesideTheChips) {
  using namespace rows_fixtures;
  namespace rc = zel::reconcile;
  std::vector<zel::models::Match> many;
  for (int i = 1; i <= 4400; ++i) {
    auto t = line(i, april(1 + i % 28), QStringLiteral("UPI/SHOP %1").arg(i), "100", "0", "1000");
    if (i % 4 == 0) many.push_back(row(t, rc::MATCHED, "", entry(april(1 + i % 28), "Payment", QString::number(i), "Shop")));
    else many.push_back(row(t, i % 4 == 1 ? rc::REVIEW : rc::NEW_VOUCHER, i % 3 ? QStringLiteral("Shop") : QString()));
  }
  load(w(), many);
  app::services::fit_into(&w(), laptop(100));
  settle();
  w().statement_view().update_counts();
  settle();
  for (const char* key : {"all", "topost", "intally", "attention"})
    ASSERT_GE(w().line_table().chip_btns().at(key)->text().section(u' ', -1).size(), 4) << key;
  EXPECT_EQ(w().line_table().fwide(), true) << "the search row went under the chips";
  EXPECT_EQ(view()->verticalScrollBar()->maximum(), 0);
}

// What comes on the page after the window took its size on the laptop: the
// statement and a batch of files (its button on the title row beside a note),
// a file opened alone beside a kept batch (its button leading back), one ticked line
// with its source caption, two ticked lines, the filter panel, the banner of a
// statement from another bank, and all of them at once. The page still fits
// the window's width, which it never scrolls: "Post to Tally", the balance
// pill, the banner's button, "Filters", the bulk bar's words and the Status
// column stay in sight and whole, and at 100 % the pill keeps the first words of its
// message, and the statement's name keeps its first letters.
TEST_F(PageFit, EveryStateFitsALaptopAt100125And150Percent) {
  struct State {
    const char* name;
    // The batch button's words; none: no batch.
    const char* batch = nullptr;
    int ticked = 0;
    bool filters = false;
    bool other_bank = false;
  };
  const char* in_batch = "Batch 1 of 2 \u00b7 0 done";
  const State states[] = {{.name = "batch open", .batch = in_batch},
                          {.name = "a file beside the batch", .batch = "Back to the batch \u00b7 1 of 3 done"},
                          {.name = "one line ticked", .ticked = 1},
                          {.name = "two lines ticked", .ticked = 2},
                          {.name = "filter panel", .filters = true},
                          {.name = "banner", .other_bank = true},
                          {.name = "all at once", .batch = in_batch, .ticked = 1, .filters = true, .other_bank = true}};
  for (const int percent : {100, 125, 150})
    for (const State& state : states) {
      SCOPED_TRACE(QStringLiteral("%1 %, %2").arg(percent).arg(state.name).toStdString());
      w().statement_view().meta()->hide();
      w().line_table().fpanel()->hide();
      w().statement_view().b_batch()->hide();
      w().line_actions().table_clear();
      // The window has its size before a statement is opened in it.
      app::services::fit_into(&w(), laptop(percent));
      settle();
      auto s = load(w(), forty_lines());
      s->cfg["tally"]["bank_ledger"] = "HDFC Bank A/c 50100012345678";
      s->statement.bank = state.other_bank ? QStringLiteral("Axis Bank") : QStringLiteral("HDFC Bank");
      s->statement.account_no = state.other_bank ? QStringLiteral("912010041231234") : QStringLiteral("50100012345678");
      s->statement.warnings = {QStringLiteral("Closing balance not in the file - check totals")};
      // A line read from a PDF whose checks found two problems: its caption is long.
      auto& first = *w().line_table().model()->matches().front().txn;
      first.source = QStringLiteral("text");
      first.issues = {QStringLiteral("Balance does not follow from the line before"),
                      QStringLiteral("Amount taken from the change in balance")};
      w().statement_view().update_banner();
      w().statement_view().update_counts();
      if (state.batch) {
        w().statement_view().b_batch()->setText(QString::fromUtf8(state.batch));
        w().statement_view().b_batch()->show();
      }
      if (state.ticked > 0) {
        w().line_table().sel_ids() = state.ticked == 1 ? std::set<int>{1} : std::set<int>{1, 2};
        w().line_actions()._selection_ui();
      }
      if (state.filters) w().line_table().fpanel()->show();
      settle();

      EXPECT_LE(view()->widget()->width(), view()->viewport()->width());
      std::vector<QWidget*> edges = {w().statement_view().b_post(), w().statement_view().status_pill(),
                                     w().line_table().b_filters()};
      if (state.other_bank) edges.push_back(w().statement_view().banner_btn());
      if (state.batch) edges.push_back(w().statement_view().b_batch());
      QWidget* bulk = w().register_commands().bulk_band();
      if (state.ticked > 0) {
        // The bulk bar's words are whole and inside it.
        for (QWidget* part : bulk->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
          if (part->isVisibleTo(&w())) {
            SCOPED_TRACE(part->property("text").toString().toStdString());
            EXPECT_GE(part->width(), part->minimumSizeHint().width());
            EXPECT_LE(part->x() + part->width(), bulk->width());
            edges.push_back(part);
          }
      }
      for (QWidget* edge : edges) {
        EXPECT_TRUE(edge->isVisibleTo(&w())) << edge->property("text").toString().toStdString();
        EXPECT_LE(overhang(edge), 0) << edge->property("text").toString().toStdString();
      }
      // The statement's name keeps its start beside the buttons.
      QLabel* title = w().statement_view().h1();
      EXPECT_GE(title->width(), 8 * title->fontMetrics().averageCharWidth()) << title->width();
      QTableView* table = w().line_table().table();
      QHeaderView* header = table->horizontalHeader();
      const int status_end = header->sectionViewportPosition(app::rows::C_STATUS) + header->sectionSize(app::rows::C_STATUS);
      EXPECT_LE(status_end, table->viewport()->width()) << "the Status column";
      EXPECT_LE(table->viewport()->mapTo(view()->viewport(), QPoint(status_end, 0)).x(), view()->viewport()->width());

      if (percent == 100) {
        // "⚠  Opening / closing…": the symbol and at least two words of the message.
        const QString message = w().statement_view().status_pill()->text().section(QStringLiteral("   \u00b7  "), 0, 0);
        QString shown = w().statement_view().pill_shown().section(QStringLiteral("   \u00b7  "), 0, 0);
        if (shown.endsWith(QChar(0x2026))) shown.chop(1);
        EXPECT_TRUE(message.startsWith(shown)) << shown.toStdString();
        EXPECT_GE(shown.split(u' ', Qt::SkipEmptyParts).size(), 3) << shown.toStdString();
      }
    }
}
