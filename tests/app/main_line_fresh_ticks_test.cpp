// After the bulk apply the ticks are exactly the lines it mapped, made by the
#include "app/register_commands/register_commands.h"
// program: the user's next selection in the register starts the ticks afresh,
#include "app/register_commands/register_commands.h"
// unless the ticks have changed since.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <functional>

#include "app/register_commands/register_commands.h"
#include "tests/app/register_fixture.h"
using app::main::MainWindow;
#include "app/register_commands/register_commands.h"
namespace rf = rows_fixtures;
#include "app/register_commands/register_commands.h"
namespace rc = zel::reconcile;
#include "app/register_commands/register_commands.h"
namespace {
#include "app/register_commands/register_commands.h"
QDate day(int d) { return QDate(2024, 4, d); }
#include "app/register_commands/register_commands.h"
// Lines 1 to 4 have no ledger yet; 5 and 6 are mapped.
#include "app/register_commands/register_commands.h"
std::vector<zel::models::Match> lines() {
#include "app/register_commands/register_commands.h"
  return {rf::row(rf::line(1, day(1), "NEFT ALPHA", "10", "0"), rc::NEW_VOUCHER),
#include "app/register_commands/register_commands.h"
          rf::row(rf::line(2, day(2), "NEFT BETA", "20", "0"), rc::NEW_VOUCHER),
#include "app/register_commands/register_commands.h"
          rf::row(rf::line(3, day(3), "NEFT GAMMA", "30", "0"), rc::NEW_VOUCHER),
#include "app/register_commands/register_commands.h"
          rf::row(rf::line(4, day(4), "NEFT DELTA", "40", "0"), rc::NEW_VOUCHER),
#include "app/register_commands/register_commands.h"
          rf::row(rf::line(5, day(5), "RENT MAY", "50", "0"), rc::NEW_VOUCHER, "Rent"),
#include "app/register_commands/register_commands.h"
          rf::row(rf::line(6, day(6), "RENT JUNE", "60", "0"), rc::NEW_VOUCHER, "Rent")};
#include "app/register_commands/register_commands.h"
}
#include "app/register_commands/register_commands.h"
}  // namespace
#include "app/register_commands/register_commands.h"
class FreshTicks : public RegisterTest {
#include "app/register_commands/register_commands.h"
 protected:
#include "app/register_commands/register_commands.h"
  // A mouse click on line `idx` in the register, Ctrl held when `add`.
#include "app/register_commands/register_commands.h"
  void click(int idx, bool add = false) {
#include "app/register_commands/register_commands.h"
    MainWindow& w = *window;
#include "app/register_commands/register_commands.h"
    for (int r = 0; r < w.proxy->rowCount(); ++r) {
#include "app/register_commands/register_commands.h"
      const QModelIndex at = w.proxy->index(r, app::rows::C_NARR);
#include "app/register_commands/register_commands.h"
      if (w.model->matches()[static_cast<std::size_t>(w.proxy->mapToSource(at).row())].txn->idx != idx) continue;
#include "app/register_commands/register_commands.h"
      const QPoint centre = w.table->visualRect(at).center();
#include "app/register_commands/register_commands.h"
      QTest::mouseClick(w.table->viewport(), Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier, centre);
#include "app/register_commands/register_commands.h"
      return;
#include "app/register_commands/register_commands.h"
    }
#include "app/register_commands/register_commands.h"
    ADD_FAILURE() << "line " << idx << " is not shown";
#include "app/register_commands/register_commands.h"
  }
#include "app/register_commands/register_commands.h"
  // The grid's current cell moves to line `idx` without selecting anything.
#include "app/register_commands/register_commands.h"
  void current(int idx) {
#include "app/register_commands/register_commands.h"
    MainWindow& w = *window;
#include "app/register_commands/register_commands.h"
    for (int r = 0; r < w.proxy->rowCount(); ++r)
#include "app/register_commands/register_commands.h"
      if (w.model->matches()[static_cast<std::size_t>(w.proxy->mapToSource(w.proxy->index(r, 0)).row())].txn->idx ==
#include "app/register_commands/register_commands.h"
          idx)
#include "app/register_commands/register_commands.h"
        make_current(r);
#include "app/register_commands/register_commands.h"
  }
#include "app/register_commands/register_commands.h"
};
#include "app/register_commands/register_commands.h"
TEST_F(FreshTicks, TheNextSelectionAfterABulkApplyStartsAfresh) {
#include "app/register_commands/register_commands.h"
  struct Case {
#include "app/register_commands/register_commands.h"
    const char* what;
#include "app/register_commands/register_commands.h"
    bool unmapped_only;  // the register shows only lines without a ledger
#include "app/register_commands/register_commands.h"
    std::function<void()> then;
#include "app/register_commands/register_commands.h"
    std::set<int> ticks;
#include "app/register_commands/register_commands.h"
  };
#include "app/register_commands/register_commands.h"
  const Case cases[] = {
#include "app/register_commands/register_commands.h"
      {"a click", true, [this] { click(3); }, {3}},
#include "app/register_commands/register_commands.h"
  // The mapped lines are out of sight: their ticks go, not only the shown ones'.
#include "app/register_commands/register_commands.h"
      {"a Ctrl-click", true, [this] { click(3, true); }, {3}},
#include "app/register_commands/register_commands.h"
      {"select all", true, [this] { window->register_commands().select_all_filtered(); }, {3, 4}},
#include "app/register_commands/register_commands.h"
      {"the header check box", true, [this] { window->register_commands().toggle_all_filtered(); }, {3, 4}},
#include "app/register_commands/register_commands.h"
  // Ticks changed since the apply are the user's: the hidden ones stay.
#include "app/register_commands/register_commands.h"
      {"Space on another line, then a click",
       true,
#include "app/register_commands/register_commands.h"
       [this] {
#include "app/register_commands/register_commands.h"
         current(4);
#include "app/register_commands/register_commands.h"
         QTest::keyClick(window->table, Qt::Key_Space);
#include "app/register_commands/register_commands.h"
         click(3);
#include "app/register_commands/register_commands.h"
       },
#include "app/register_commands/register_commands.h"
       {1, 2, 3}},
#include "app/register_commands/register_commands.h"
  // Still shown and still selected in the grid, the mapped lines keep
#include "app/register_commands/register_commands.h"
  // their ticks on a Ctrl-click; a plain click replaces them.
#include "app/register_commands/register_commands.h"
      {"no filter, a Ctrl-click", false, [this] { click(3, true); }, {1, 2, 3}},
#include "app/register_commands/register_commands.h"
      {"no filter, a click", false, [this] { click(3); }, {3}},
#include "app/register_commands/register_commands.h"
  };
#include "app/register_commands/register_commands.h"
  for (const Case& c : cases) {
#include "app/register_commands/register_commands.h"
    SCOPED_TRACE(c.what);
#include "app/register_commands/register_commands.h"
    window.reset();
#include "app/register_commands/register_commands.h"
    MainWindow& w = with_rows(lines());
#include "app/register_commands/register_commands.h"
    w._filter({.ledger = QString(c.unmapped_only ? "none" : "any")});
#include "app/register_commands/register_commands.h"
    click(1);
#include "app/register_commands/register_commands.h"
    click(2, true);
#include "app/register_commands/register_commands.h"
    ASSERT_EQ(w.sel_ids, (std::set<int>{1, 2}));
#include "app/register_commands/register_commands.h"
    w.register_commands().bulk_ledger()->setEditText("Rent");
#include "app/register_commands/register_commands.h"
    w.register_commands().remember()->setChecked(false);
#include "app/register_commands/register_commands.h"
    w.apply_bulk();
#include "app/register_commands/register_commands.h"
    ASSERT_EQ(w.model->matches()[0].ledger, "Rent");
#include "app/register_commands/register_commands.h"
    ASSERT_EQ(w.sel_ids, (std::set<int>{1, 2}));
#include "app/register_commands/register_commands.h"
    ASSERT_EQ(w._fresh_mapped, (std::set<int>{1, 2}));
#include "app/register_commands/register_commands.h"
    c.then();
#include "app/register_commands/register_commands.h"
    EXPECT_EQ(w.sel_ids, c.ticks);
#include "app/register_commands/register_commands.h"
    EXPECT_FALSE(w._fresh_mapped);
#include "app/register_commands/register_commands.h"
  }
#include "app/register_commands/register_commands.h"
}
#include "app/register_commands/register_commands.h"
