// The register's columns on a laptop at 100, 125 and 150 %: they share the
// grid's width, so every shown column lies inside the grid, the amounts and
// the statuses whole, and no column takes the room of the others.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>

#include "app/rows/columns.h"
#include "app/statement_page/column_room.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/line_actions/line_actions.h"
#include "app/register_commands/register_commands.h"
#include "app/services/preferences.h"
#include "app/widgets/money_columns.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/status_delegate.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/support/window_fixture.h"

namespace {

using namespace statement_page_fixture;
using app::rows::COLS;


class ColumnsFit : public WindowTest {
 protected:
  void SetUp() override {
    open_window();
    window->frame().st_stack->setCurrentIndex(1);
    window->show();
  }
  static void settle() {
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  }
  QHeaderView* header() { return window->line_table().table()->horizontalHeader(); }
};

}  // namespace

TEST(SharedWidths, EachGivesInProportionToWhatItCanGive) {
  using app::statement_page::ColumnWish;
  using app::statement_page::shared_widths;
  const std::vector<ColumnWish> wishes = {{2, 300, 100}, {7, 140, 90}, {8, 120, 80}};
  struct Case {
    const char* name;
    int room;
    std::map<int, int> widths;
  };
  for (const Case& c : std::vector<Case>{
           {"room for all", 600, {{2, 300}, {7, 140}, {8, 120}}},
           {"exactly room for all", 560, {{2, 300}, {7, 140}, {8, 120}}},
           // 290 to give of 290 that can be given: all at their least.
           {"room for the least", 270, {{2, 100}, {7, 90}, {8, 80}}},
           {"less room than the least", 100, {{2, 100}, {7, 90}, {8, 80}}},
           // 145 of 290: half of what each can give, the rounding's pixel given first by the first.
           {"half", 415, {{2, 200}, {7, 115}, {8, 100}}},
           {"a pixel short", 559, {{2, 299}, {7, 140}, {8, 120}}},
       }) {
    SCOPED_TRACE(c.name);
    const std::map<int, int> widths = shared_widths(wishes, c.room);
    EXPECT_EQ(widths, c.widths);
    int sum = 0;
    for (const auto& [column, width] : widths) sum += width;
    EXPECT_LE(sum, std::max(c.room, 270));
  }
}

TEST_F(ColumnsFit, EveryColumnStaysInsideTheGridAtEachScale) {
  using namespace rows_fixtures;
  namespace rc = zel::reconcile;
  const std::vector<zel::models::Match> crores = {
      row(line(1, april(1), "RTGS CR-SBIN0001234-BHARAT INFRA PROJECTS LTD-INVOICE 2231 FINAL PAYMENT", "0", "20000000",
               "120000000.55"),
          rc::NEW_VOUCHER, "Bharat Infra Projects Ltd"),
      row(line(2, april(2), "NEFT DR-HDFC0000240-MAHALAXMI STEEL TRADERS PVT LTD-N153251234567890", "10000000", "0",
               "110000000.55"),
          rc::NEW_VOUCHER, "Suspense A/c"),
  };
  struct Case {
    int percent;
    bool voucher_shown;
  };
  for (const auto& [what, rows] : {std::pair{"small amounts", april_rows()}, std::pair{"crores", crores}})
    for (const Case& c : {Case{100, true}, Case{125, true}, Case{150, false}}) {
      SCOPED_TRACE(std::string(what) + " at " + std::to_string(c.percent) + " %");
      load(*window, rows);
      on_laptop(c.percent);
      settle();
      auto* grid = window->line_table().table();
      for (int col : {app::rows::C_DATE, app::rows::C_NARR, app::rows::C_OUT, app::rows::C_IN, app::rows::C_BAL,
                      app::rows::C_LEDGER, app::rows::C_STATUS})
        EXPECT_FALSE(header()->isSectionHidden(col)) << COLS[col].toStdString();
      EXPECT_EQ(header()->isSectionHidden(app::rows::C_VTYPE), !c.voucher_shown);
      // Amounts, dates and statuses whole; the narration and the ledger keep enough to tell lines apart.
      for (int col : {app::rows::C_DATE, app::rows::C_OUT, app::rows::C_IN, app::rows::C_BAL})
        EXPECT_GE(header()->sectionSize(col), app::widgets::money_column_need(*grid, col)) << COLS[col].toStdString();
      EXPECT_GE(header()->sectionSize(app::rows::C_STATUS), app::widgets::status_column_width(grid->font(), 0));
      const int letter = grid->fontMetrics().averageCharWidth();
      EXPECT_GE(header()->sectionSize(app::rows::C_NARR), 16 * letter);
      EXPECT_GE(header()->sectionSize(app::rows::C_LEDGER), 10 * letter);
      EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << "a column off the grid";
      int used = 0;
      for (int col = 0; col < header()->count(); ++col)
        if (!header()->isSectionHidden(col)) used += header()->sectionSize(col);
      EXPECT_LE(used, grid->viewport()->width());
    }
  // With the room back, the voucher column is back.
  window->resize(1920, 1040);
  settle();
  EXPECT_FALSE(header()->isSectionHidden(app::rows::C_VTYPE));
}

// A width the user gave a column is theirs: a small window takes some of it
// for a while, saves and restores keep the user's, and the room gives it back.
TEST_F(ColumnsFit, TheUsersWidthComesBackWithTheRoom) {
  load(*window);
  window->resize(1920, 1040);
  settle();
  header()->resizeSection(app::rows::C_LEDGER, 260);
  on_laptop(125);
  settle();
  EXPECT_LT(header()->sectionSize(app::rows::C_LEDGER), 260);
  EXPECT_EQ(window->line_table().column_room()->wanted(app::rows::C_LEDGER), 260);
  window->register_commands()._save_columns();
  EXPECT_EQ(window->preferences().settings["columns"]["widths"][app::rows::C_LEDGER], 260);
  window->resize(1920, 1040);
  settle();
  EXPECT_EQ(header()->sectionSize(app::rows::C_LEDGER), 260);
  EXPECT_FALSE(window->line_table().column_room()->wanted(app::rows::C_LEDGER));
}

// A voucher column the user hid stays hidden with the room back.
TEST_F(ColumnsFit, AVoucherColumnTheUserHidStaysHidden) {
  load(*window);
  window->resize(1920, 1040);
  settle();
  header()->setSectionHidden(app::rows::C_VTYPE, true);
  on_laptop(150);
  settle();
  window->resize(1920, 1040);
  settle();
  EXPECT_TRUE(header()->isSectionHidden(app::rows::C_VTYPE));
}

// A banner above the register in a cramped window keeps to one line, its
// words whole in its tooltip, and the register keeps as many rows as without
// one at 125 and 150 %.
TEST_F(ColumnsFit, ABannerLeavesTheRegisterItsRowsAt125And150Percent) {
  using namespace rows_fixtures;
  std::vector<zel::models::Match> many;
  for (int i = 1; i <= 40; ++i)
    many.push_back(row(line(i, april(1 + i % 28), QStringLiteral("UPI/SHOP %1").arg(i), "100", "0", "1000"),
                       zel::reconcile::NEW_VOUCHER, QStringLiteral("Shop")));
  auto s = load(*window, many);
  s->cfg["tally"]["bank_ledger"] = "HDFC Bank A/c 50100012345678";
  s->statement.bank = QStringLiteral("Axis Bank");
  s->statement.account_no = QStringLiteral("912010041231234");
  window->statement_view().meta()->hide();
  window->statement_view().update_banner();
  window->statement_view().update_counts();
  ASSERT_FALSE(window->statement_view().banner()->isHidden());
  const QString words = window->statement_view().banner_text()->text();
  for (const auto& [percent, rows] : {std::pair{125, 8}, std::pair{150, 2}}) {
    SCOPED_TRACE(percent);
    on_laptop(percent);
    settle();
    auto* grid = window->line_table().table();
    auto* page = qobject_cast<QAbstractScrollArea*>(window->frame().st_stack->widget(1))->viewport();
    const QRect seen = QRect(QPoint(0, 0), page->size())
                           .intersected(QRect(grid->viewport()->mapTo(page, QPoint(0, 0)), grid->viewport()->size()));
    int whole = 0;
    for (int r = 0; r < window->line_table().proxy()->rowCount(); ++r) {
      const QRect cell = grid->visualRect(window->line_table().proxy()->index(r, app::rows::C_DATE));
      if (seen.contains(QRect(grid->viewport()->mapTo(page, cell.topLeft()), cell.size()))) ++whole;
    }
    EXPECT_GE(whole, rows);
    EXPECT_EQ(window->statement_view().banner_text()->text(), words) << "the words themselves are kept";
    QPushButton* button = window->statement_view().banner_btn();
    EXPECT_LE(button->mapTo(page, QPoint(button->width(), 0)).x(), page->width());
  }
  // Cramped, on one line; with height to spare, wrapped and whole.
  on_laptop(125);
  settle();
  EXPECT_TRUE(window->statement_view().banner_shown().endsWith(QChar(0x2026)));
  EXPECT_LE(window->statement_view().banner()->height(), window->statement_view().banner_btn()->height() + 8);
  window->resize(1920, 1040);
  settle();
  EXPECT_FALSE(window->statement_view().banner_shown().endsWith(QChar(0x2026)));
}

// The room kept for the bulk bar is never an empty band: while no line is
// ticked it says how to tick lines. A window short of height gives the band to
// the rows: the bar comes under the grid, where it moves no row.
TEST_F(ColumnsFit, TheBulkBarsRoomTellsHowToTickLines) {
  load(*window);
  window->line_actions().table_clear();
  auto& commands = window->register_commands();
  window->resize(1366, 900);
  settle();
  EXPECT_TRUE(commands.bulk_band()->isHidden());
  EXPECT_TRUE(commands.bulk_hint()->isVisibleTo(window.get()));
  EXPECT_TRUE(commands.bulk_hint()->text().startsWith("Tick lines to map, skip or post several at once"));
  EXPECT_EQ(commands.bulk_hint()->height(), commands.bulk_band()->height());
  window->line_table().sel_ids() = {1};
  commands.show_ticks();
  EXPECT_TRUE(commands.bulk_band()->isVisibleTo(window.get()));
  EXPECT_FALSE(commands.bulk_hint()->isVisibleTo(window.get()));
  window->line_actions().table_clear();
  for (const int percent : {100, 125}) {
    SCOPED_TRACE(percent);
    on_laptop(percent);
    settle();
    EXPECT_FALSE(commands.bulk_hint()->isVisibleTo(window.get()));
    EXPECT_FALSE(commands.bulk_band()->isVisibleTo(window.get()));
    window->line_table().sel_ids() = {1};
    commands.show_ticks();
    settle();
    QWidget* grid = window->line_table().table();
    EXPECT_TRUE(commands.bulk_band()->isVisibleTo(window.get()));
    EXPECT_GE(commands.bulk_band()->mapTo(window.get(), QPoint(0, 0)).y(),
              grid->mapTo(window.get(), QPoint(0, grid->height())).y());
    window->line_actions().table_clear();
  }
}
