// After the bulk apply the ticks are exactly the lines it mapped, made by the
// program: the user's next selection in the register starts the ticks afresh,
// unless the ticks have changed since.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <functional>

#include "app/line_actions/line_actions.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "tests/app/register_fixture.h"

using app::main::MainWindow;
namespace rf = rows_fixtures;
namespace rc = zel::reconcile;

namespace {

QDate day(int d) { return QDate(2024, 4, d); }

// Lines 1 to 4 have no ledger yet; 5 and 6 are mapped.
std::vector<zel::models::Match> lines() {
  return {rf::row(rf::line(1, day(1), "NEFT ALPHA", "10", "0"), rc::NEW_VOUCHER),
          rf::row(rf::line(2, day(2), "NEFT BETA", "20", "0"), rc::NEW_VOUCHER),
          rf::row(rf::line(3, day(3), "NEFT GAMMA", "30", "0"), rc::NEW_VOUCHER),
          rf::row(rf::line(4, day(4), "NEFT DELTA", "40", "0"), rc::NEW_VOUCHER),
          rf::row(rf::line(5, day(5), "RENT MAY", "50", "0"), rc::NEW_VOUCHER, "Rent"),
          rf::row(rf::line(6, day(6), "RENT JUNE", "60", "0"), rc::NEW_VOUCHER, "Rent")};
}

}  // namespace

class FreshTicks : public RegisterTest {
 protected:
  // A mouse click on line `idx` in the register, Ctrl held when `add`.
  void click(int idx, bool add = false) {
    MainWindow& w = *window;
    for (int r = 0; r < w.line_table().proxy()->rowCount(); ++r) {
      const QModelIndex at = w.line_table().proxy()->index(r, app::rows::C_NARR);
      if (w.line_table().model()->matches()[static_cast<std::size_t>(w.line_table().proxy()->mapToSource(at).row())].txn->idx != idx) continue;
      const QPoint centre = w.line_table().table()->visualRect(at).center();
      QTest::mouseClick(w.line_table().table()->viewport(), Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier, centre);
      return;
    }
    ADD_FAILURE() << "line " << idx << " is not shown";
  }
  // The grid's current cell moves to line `idx` without selecting anything.
  void current(int idx) {
    MainWindow& w = *window;
    for (int r = 0; r < w.line_table().proxy()->rowCount(); ++r)
      if (w.line_table().model()->matches()[static_cast<std::size_t>(w.line_table().proxy()->mapToSource(w.line_table().proxy()->index(r, 0)).row())].txn->idx ==
          idx)
        make_current(r);
  }
};

TEST_F(FreshTicks, TheNextSelectionAfterABulkApplyStartsAfresh) {
  struct Case {
    const char* what;
    bool unmapped_only;  // the register shows only lines without a ledger
    std::function<void()> then;
    std::set<int> ticks;
  };
  const Case cases[] = {
      {"a click", true, [this] { click(3); }, {3}},
      // The mapped lines are out of sight: their ticks go, not only the shown ones'.
      {"a Ctrl-click", true, [this] { click(3, true); }, {3}},
      {"select all", true, [this] { window->register_commands().select_all_filtered(); }, {3, 4}},
      {"the header check box", true, [this] { window->register_commands().toggle_all_filtered(); }, {3, 4}},
      // Ticks changed since the apply are the user's: the hidden ones stay.
      {"Space on another line, then a click", true,
       [this] {
         current(4);
         QTest::keyClick(window->line_table().table(), Qt::Key_Space);
         click(3);
       },
       {1, 2, 3}},
      // Still shown and still selected in the grid, the mapped lines keep
      // their ticks on a Ctrl-click; a plain click replaces them.
      {"no filter, a Ctrl-click", false, [this] { click(3, true); }, {1, 2, 3}},
      {"no filter, a click", false, [this] { click(3); }, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.reset();
    MainWindow& w = with_rows(lines());
    w.line_table()._filter({.ledger = QString(c.unmapped_only ? "none" : "any")});
    click(1);
    click(2, true);
    ASSERT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 2}));
    w.register_commands().bulk_ledger()->setEditText("Rent");
    w.register_commands().remember()->setChecked(false);
    w.register_commands().apply_bulk();
    ASSERT_EQ(w.line_table().model()->matches()[0].ledger, "Rent");
    ASSERT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 2}));
    ASSERT_EQ(w.line_table().fresh_mapped(), (std::set<int>{1, 2}));

    c.then();
    EXPECT_EQ(w.line_table().sel_ids(), c.ticks);
    EXPECT_FALSE(w.line_table().fresh_mapped());
  }
}
