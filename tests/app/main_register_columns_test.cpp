// The register's column layout: the heading menu, saving 600 ms after the
// last change, putting the stored layout back, and the reset.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "app/register_commands/register_commands.h"
#include "app/rows/columns.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/money_columns.h"
#include "app/widgets/status_delegate.h"
#include "tests/app/register_fixture.h"

using namespace rows_fixtures;
using namespace app::rows;
namespace rc = zel::reconcile;

namespace {

std::vector<zel::models::Match> three_lines() {
  return {row(line(1, QDate(2024, 4, 3), "UPI/ZOMATO/123", "450.00", "0", "9550.00"), rc::NEW_VOUCHER),
          row(line(2, QDate(2024, 4, 1), "NEFT-ACME TRADERS", "0", "2000.00", "11550.00"), rc::NEW_VOUCHER),
          row(line(3, QDate(2024, 4, 2), "ATM WDL", "1000.00", "0", "10550.00"), rc::NEW_VOUCHER)};
}

// parse throws on text that is not valid JSON, empty text included, so a damaged settings file
// fails the test instead of passing as one without entries.
nlohmann::ordered_json stored(const QByteArray& bytes) { return nlohmann::ordered_json::parse(bytes.toStdString()); }

// Separators come back as "-", so a comparison with this list also checks where the groups of the
// menu begin and end.
QStringList entry_texts(const QMenu& menu) {
  QStringList out;
  for (const QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Gives nullptr when no entry has exactly this text. The tests dereference the result at once, so
// a changed menu text has to be changed in them too.
QAction* entry(const QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

class ColumnLayout : public RegisterTest {
 protected:
  // Qt gives size 0 for a hidden section, so a width says something about the layout only while
  // the column shows.
  int width(int c) const { return window->line_table().table()->horizontalHeader()->sectionSize(c); }
  bool hidden(int c) const { return window->line_table().table()->horizontalHeader()->isSectionHidden(c); }
  // An expected width: FITS stands for the status column's own default, 112 px
  // or what its words need in the grid's font when that is more.
  static constexpr int FITS = -2;
  // VFITS: the voucher column's default, 82 px or what "Bank Receipt" needs.
  static constexpr int VFITS = -3;
  // NEED is resolved by the two-argument expected_width alone; the one-argument form would hand -4
  // back as a width. The markers are negative so that no real pixel width can equal them.
  static constexpr int NEED = -4;
  // Reads the font of the live grid, so the window must exist. If the words measure 40 px, 40 + 36
  // = 76 and the result is 82; if they measure 60 px, it is 96.
  int expected_width(int w) const {
    if (w == VFITS)
      return std::max(82, QFontMetrics(window->line_table().table()->font()).horizontalAdvance(QStringLiteral("Bank Receipt")) + 36);
    return w == FITS ? app::widgets::status_column_width(window->line_table().table()->font(), 112) : w;
  }
  // A money column keeps the width it was given unless its amounts need more;
  // one given none (NEED) has the width its amounts need.
  int expected_width(int w, int column) const {
    // The need is measured from the grid's present contents, so call this after with_rows. With a
    // need of 90, a given 54 becomes 90 and a given 800 stays 800.
    if (!app::rows::is_amount_col(column)) return expected_width(w);
    const int need = app::widgets::money_column_need(*window->line_table().table(), column);
    return w == NEED ? need : std::max(w, need);
  }
  // Writes a settings file that holds nothing but the columns entry. The tests call it before
  // with_rows, so that the new window finds the layout when it starts.
  void store_columns(const nlohmann::ordered_json& columns) {
    write_home("app_settings.json", nlohmann::ordered_json{{"columns", columns}}.dump().c_str());
  }
  // A null result means that no layout is stored, which differs from a stored layout with empty
  // lists. The timing test relies on this to see that nothing was saved yet.
  nlohmann::ordered_json columns_on_disk() const {
    const auto s = stored(read_home("app_settings.json"));
    return s.contains("columns") ? s["columns"] : nlohmann::ordered_json();
  }
};

}  // namespace

TEST_F(ColumnLayout, HeadingMenuOffersEightColumnsAndFollowsWhatShows) {
  with_rows(three_lines());
  // The caller owns the menu that _column_menu returns, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(window->register_commands()._column_menu());
  EXPECT_EQ(entry_texts(*menu), (QStringList{"Date", "Mode", "Withdrawal", "Deposit", "Balance", "Tally ledger",
                                             "Voucher", "Status", "-", "Statement order (no sorting)",
                                             "Reset column widths"}));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(menu->actions()[i]->isChecked()) << i;

  entry(*menu, "Mode")->trigger();
  EXPECT_TRUE(hidden(C_MODE));
  // The menu is built anew because the check marks are compared on one made after the change.
  menu.reset(window->register_commands()._column_menu());
  EXPECT_FALSE(entry(*menu, "Mode")->isChecked());
  EXPECT_TRUE(entry(*menu, "Date")->isChecked());
}

TEST_F(ColumnLayout, TheRightClickMenuIsGoneOnceItCloses) {
  with_rows(three_lines());
  QPointer<QMenu> seen;
  // Queued before _header_menu is called, so it runs from the event loop while the menu is open.
  // Queued afterwards it would come too late to pick anything.
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Without an open popup the lambda leaves quietly and the test fails below on the column that
    // still shows, not on a null pointer.
    if (!seen) return;
    entry(*seen, "Voucher")->trigger();
    // Triggering an action from code does not close its popup, so the menu has to be closed here
    // for the call to return.
    seen->close();
  });
  window->register_commands()._header_menu(QPoint(10, 5));
  EXPECT_TRUE(hidden(C_VTYPE));
  // A QPointer turns null when its object is destroyed, so this checks that the menu was deleted
  // and not merely closed.
  EXPECT_TRUE(seen.isNull());
}

TEST_F(ColumnLayout, HidingTwoColumnsQuicklySavesOnce600msAfterTheLast) {
  with_rows(three_lines());
  window->register_commands()._toggle_column(C_BAL);
  clock.advance(400);
  window->register_commands()._toggle_column(C_VTYPE);
  // The clock now stands at 999 ms. The first change alone would have been saved at 600, so an
  // empty disk shows that the second change, at 400, started the wait again; the save is due at
  // 1000.
  clock.advance(599);
  EXPECT_TRUE(columns_on_disk().is_null());
  clock.advance(1);
  const auto columns = columns_on_disk();
  ASSERT_FALSE(columns.is_null());
  EXPECT_EQ(columns["hidden"], nlohmann::ordered_json::array({C_BAL, C_VTYPE}));
  // ASSERT, because indexing a const JSON array past its end is undefined. The list has one width
  // for each of the ten columns, hidden ones included, and a hidden one is stored as 0.
  ASSERT_EQ(columns["widths"].size(), 10u);
  EXPECT_EQ(columns["widths"][C_BAL], 0);
  EXPECT_EQ(columns["widths"][C_SEL], 40);
  EXPECT_EQ(columns["widths"][C_DATE], 98);
  // Nothing further is pending.
  window->preferences().settings.erase("columns");
  // The entry was erased from the settings in memory, so a save still waiting would put it back
  // within these 5000 ms.
  clock.advance(5000);
  EXPECT_FALSE(window->preferences().settings.contains("columns"));
}

TEST_F(ColumnLayout, ColumnsTheWindowHidesForItsWidthAreNotStoredAsTheUsers) {
  with_rows(three_lines());
  window->register_commands()._toggle_column(C_STATUS);
  // The narrow-window layout hides "Mode" by itself.
  window->line_table().table()->horizontalHeader()->setSectionHidden(C_MODE, true);
  window->register_commands()._save_columns();
  // The header hides both Mode and Status here. What is stored comes from the user's own toggles,
  // so Mode must be absent.
  EXPECT_EQ(columns_on_disk()["hidden"], nlohmann::ordered_json::array({C_STATUS}));
  // After a restart only the user's choice comes back.
  window.reset();
  with_rows(three_lines());
  EXPECT_TRUE(hidden(C_STATUS));
  EXPECT_FALSE(hidden(C_MODE));
}

TEST_F(ColumnLayout, StoredLayoutSurvivesARestart) {
  with_rows(three_lines());
  window->line_table().table()->horizontalHeader()->resizeSection(C_LEDGER, 220);
  window->register_commands()._toggle_column(C_MODE);
  // The resize and the toggle fall into the same wait, so one save has to carry both.
  clock.advance(600);
  window.reset();

  with_rows(three_lines());
  EXPECT_EQ(width(C_LEDGER), 220);
  EXPECT_TRUE(hidden(C_MODE));
  // Shown again, it has its build width: the stored 0 is ignored.
  window->register_commands()._toggle_column(C_MODE);
  // 76 is the width Mode has when no stored width applies. The 0 saved for the hidden column lies
  // below 30, the smallest width that is taken.
  EXPECT_EQ(width(C_MODE), 76);
}

TEST_F(ColumnLayout, RestoreTakesOnlyWidthsThatFit) {
  struct Case {
    const char* name;
    nlohmann::ordered_json widths;
    std::vector<int> expected;
  };
  // In "bounds", 30 and 800 are accepted while 29 and 801 are refused, each for its own column.
  // Nine values are too few and the whole list is dropped; of twelve the first ten count. A text,
  // a null or a fraction loses just its own column. The tick column stays at 40 whatever is
  // stored, and -1 marks the stretching narration, whose width is not compared.
  const std::vector<Case> cases = {
      // 30 is taken, though the header shows no column narrower than its 36 px.
      // A money column not restored has the width its amounts need (NEED).
      {"bounds", {500, 30, 800, 800, 29, 801, 100, 100, 100, 100}, {40, 36, -1, 800, NEED, NEED, 100, 100, 100, 100}},
      {"nine values", {40, 50, 300, 50, 50, 50, 50, 50, 50}, {40, 98, -1, 76, NEED, NEED, NEED, 140, VFITS, FITS}},
      {"twelve values", {40, 50, 300, 51, 52, 53, 54, 55, 56, 57, 58, 59}, {40, 50, -1, 51, 52, 53, 54, 55, 56, 57}},
      {"not numbers", {40, "x", 300, nullptr, 70.5, 60, 61, 62, 63, 64}, {40, 98, -1, 76, NEED, 60, 61, 62, 63, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a window that starts with its own file, so the one from the case before is
    // destroyed first.
    window.reset();
    store_columns({{"widths", c.widths}, {"hidden", nlohmann::ordered_json::array()}});
    with_rows(three_lines());
    for (int col = 0; col < 10; ++col)
      if (c.expected[col] != -1) {
        EXPECT_EQ(width(col), expected_width(c.expected[col], col)) << col;
      }
    // The narration still takes what the others leave.
    EXPECT_EQ(window->line_table().table()->horizontalHeader()->sectionResizeMode(C_NARR), QHeaderView::Stretch);
  }
}

TEST_F(ColumnLayout, RestoreHidesOnlyColumnsTheUserCanHide) {
  // Of these, 3 is Mode and is honoured. 0 and 2 are the tick column and the narration, which the
  // heading menu does not offer; 12 and -1 are no columns at all. The empty width list does not
  // stop the hidden list from being read.
  store_columns({{"widths", nlohmann::ordered_json::array()}, {"hidden", {0, 2, 3, 12, -1}}});
  with_rows(three_lines());
  for (int c = 0; c < 10; ++c) EXPECT_EQ(hidden(c), c == C_MODE) << c;
}

TEST_F(ColumnLayout, ResetRemovesTheEntryShowsEverythingAndSetsTheResetWidths) {
  store_columns({{"widths", {40, 50, 300, 51, 52, 53, 54, 55, 56, 57}}, {"hidden", {C_MODE, C_STATUS}}});
  with_rows(three_lines());
  window->register_commands()._reset_columns();
  // The clock has not moved since the reset, so the entry must be removed at once and not by the
  // delayed save.
  EXPECT_FALSE(stored(read_home("app_settings.json")).contains("columns"));
  for (int c = 0; c < 10; ++c) EXPECT_FALSE(hidden(c)) << c;
  // The 100, 100 and 110 of the money columns are lower limits here, since expected_width raises
  // each to what its amounts need.
  const int expected[10] = {40, 98, -1, 76, 100, 100, 110, 140, 82, FITS};
  for (int c = 0; c < 10; ++c)
    if (expected[c] != -1) {
      EXPECT_EQ(width(c), expected_width(expected[c], c)) << c;
    }
  // The changed layout is stored again 600 ms later, the user hiding nothing.
  clock.advance(600);
  EXPECT_EQ(columns_on_disk()["hidden"], nlohmann::ordered_json::array());
  EXPECT_EQ(columns_on_disk()["widths"][C_BAL], expected_width(110, C_BAL));
}

TEST_F(ColumnLayout, StatementOrderUndoesASortByDate) {
  with_rows(three_lines());
  window->line_table().table()->sortByColumn(C_DATE, Qt::AscendingOrder);
  EXPECT_EQ(window->line_table().proxy()->index(0, C_NARR).data().toString(), "NEFT-ACME TRADERS");
  std::unique_ptr<QMenu> menu(window->register_commands()._column_menu());
  entry(*menu, "Statement order (no sorting)")->trigger();
  EXPECT_EQ(window->line_table().proxy()->index(0, C_NARR).data().toString(), "UPI/ZOMATO/123");
  // Qt uses section -1 for no sort indicator, so the arrow in the heading has to go along with the
  // order.
  EXPECT_EQ(window->line_table().table()->horizontalHeader()->sortIndicatorSection(), -1);
}
