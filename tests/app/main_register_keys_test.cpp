// The register's keys and the commands on the current line: which key runs
// which command, what each command refuses, and the two questions.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "app/register_commands/register_commands.h"
#include "app/register_commands/register_keys.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/ticked_lines.h"
#include "app/widgets/ledger_delegate.h"
#include "tests/app/register_fixture.h"

using namespace rows_fixtures;
using namespace app::rows;
namespace rc = zel::reconcile;

namespace {

// Shared by the lines and the matched line's Tally entry, so that a row is told apart by its kind
// and not by its date.
const QDate D(2024, 4, 2);

// Row 0 new, 1 matched, 2 a gap placeholder, 3 a line added by hand, 4 a
// receipt posted earlier by this program.
std::vector<zel::models::Match> lines() {
  // Rows count from 0 and ids from 1, so row 3 holds id 4. make_current takes rows, while the tick
  // sets hold ids.
  auto added = line(4, D, "CASH DEPOSIT BRANCH", "0", "5000.00", "15000.00");
  // This mark is what separates a line added by hand from one read from the statement; "remove
  // added" refuses a line without it.
  added->origin = QStringLiteral("added");
  auto matched = row(line(2, D, "NEFT-ACME TRADERS", "0", "2000.00", "10000.00"), rc::MATCHED, "Acme",
                     entry(D, "Receipt", "7", "Acme"));
  // Row 4 is built like a new voucher and does not yet count as posted. A test that needs it
  // posted first puts the line's key into posted_keys.
  return {row(line(1, D, "UPI/ZOMATO/123", "450.00", "0", "8000.00"), rc::NEW_VOUCHER), matched,
          row(gap(3, D, "0", "200.00"), rc::NEW_VOUCHER), row(added, rc::NEW_VOUCHER),
          row(line(5, D, "IMPS FROM GLOBEX", "0", "900.00", "15900.00"), rc::NEW_VOUCHER, "Globex")};
}

class RegisterKeys : public RegisterTest {
 protected:
  // Every entry of the grid's key map reports its command's name instead of running it.
  QStringList& record() {
    // Overwrites each action under its own key and modifiers. It needs the grid, so call it after
    // with_rows; building a new window would bring the real commands back.
    for (const auto& entry : app::register_commands::KEY_MAP())
      window->line_table().table()->key_actions[{entry.key, entry.mods}] = [this, name = entry.command] { ran << name; };
    return ran;
  }
  QStringList ran;
};

}  // namespace

TEST_F(RegisterKeys, EachKeyOnTheGridRunsItsCommand) {
  with_rows(lines());
  // Counted before record() writes into the map. Fifteen of the rows below expect a command
  // against these 13 entries; the two with the keypad modifier make up the difference.
  EXPECT_EQ(window->line_table().table()->key_actions.size(), 13u);
  record();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString expected;  // empty: the grid's own handling, no command
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const std::vector<Case> cases = {
      {Qt::Key_Space, none, "_toggle_current_row"},
      {Qt::Key_A, Qt::ControlModifier, "select_all_filtered"},
      {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "table_clear"},
      {Qt::Key_M, none, "map_ledger_dialog"},
      {Qt::Key_Delete, none, "delete_selected"},
      {Qt::Key_P, none, "post_selected"},
      {Qt::Key_B, none, "choose_bills"},
      {Qt::Key_Return, none, "_map_current"},
      {Qt::Key_Enter, none, "_map_current"},
      {Qt::Key_Enter, Qt::KeypadModifier, "_map_current"},
      {Qt::Key_F2, none, "_open_current"},
      {Qt::Key_Return, Qt::ShiftModifier, "_open_current"},
      {Qt::Key_Enter, Qt::ShiftModifier, "_open_current"},
      {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, "_open_current"},
      {Qt::Key_Escape, none, "table_clear"},
      {Qt::Key_M, Qt::ShiftModifier, ""},
      {Qt::Key_Space, Qt::ControlModifier, ""},
      {Qt::Key_Delete, Qt::AltModifier, ""},
      {Qt::Key_A, none, ""},
      {Qt::Key_F2, Qt::ControlModifier, ""},
  };
  for (const Case& c : cases) {
    ran.clear();
    // Set again for each case, because a key left to the grid's own handling may move the current
    // cell.
    make_current(0);
    QTest::keyClick(window->line_table().table(), c.key, c.mods);
    // The whole list is compared, so a command that ran twice fails just like one that did not
    // run.
    EXPECT_EQ(ran, c.expected.isEmpty() ? QStringList() : QStringList{c.expected})
        << QKeySequence(c.key | c.mods.toInt()).toString().toStdString();
  }
}

TEST_F(RegisterKeys, AnOpenCellEditorKeepsTheKeys) {
  with_rows(lines());
  // The view does not take ownership of a column's delegate, so the table is given as its parent
  // to have it deleted along with it.
  window->line_table().table()->setItemDelegateForColumn(C_LEDGER, new app::widgets::LedgerDelegate(
                                                        [] { return QStringList{"Rent"}; }, window->line_table().table()));
  record();
  const QModelIndex cell = window->line_table().proxy()->index(0, C_LEDGER);
  window->line_table().table()->setCurrentIndex(cell);
  window->line_table().table()->edit(cell);
  // Without an open editor the keys would run their commands and the failure below would mislead,
  // so the test stops here instead.
  ASSERT_NE(window->line_table().table()->viewport()->findChild<QComboBox*>(), nullptr);
  // The keys go to the grid and not to the editor, so it is the grid itself that must notice the
  // open editor and hold its commands back.
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_M, Qt::Key_B, Qt::Key_P, Qt::Key_Delete, Qt::Key_Return})
    QTest::keyClick(window->line_table().table(), key);
  EXPECT_TRUE(ran.isEmpty()) << ran.join(", ").toStdString();
}

TEST_F(RegisterKeys, SpaceTicksAndUnticksTheCurrentLineOnly) {
  with_rows(lines());
  // Id 5 is ticked and just mapped but is not the current line. Space on row 0 may change id 1
  // alone, and it must leave the just-mapped set as it was.
  window->line_table().sel_ids() = {5};
  window->line_table().fresh_mapped() = {5};
  make_current(0);
  QTest::keyClick(window->line_table().table(), Qt::Key_Space);
  EXPECT_EQ(window->line_table().sel_ids(), (std::set<int>{1, 5}));
  EXPECT_EQ(window->line_table().fresh_mapped(), (std::set<int>{5}));
  QTest::keyClick(window->line_table().table(), Qt::Key_Space);
  EXPECT_EQ(window->line_table().sel_ids(), (std::set<int>{5}));
  // No current cell: nothing.
  window->line_table().table()->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
  // With no current line, Space must neither add a tick nor take away the one on 5.
  QTest::keyClick(window->line_table().table(), Qt::Key_Space);
  EXPECT_EQ(window->line_table().sel_ids(), (std::set<int>{5}));
}

TEST_F(RegisterKeys, LineCommandsRefuseWithTheirToasts) {
  with_rows(lines());
  // From here on row 4 counts as posted, although its status still says new voucher. That is why
  // the cases can expect the same refusals for it as for the matched row 1.
  window->line_table().model()->posted_keys.insert(window->line_table().model()->matches()[4].txn->key(), "01-04-2024 10:00");
  struct Case {
    const char* name;
    int row;  // -1: no current cell
    std::function<void(app::main::MainWindow&)> run;
    QString toast;
  };
  const QString in_tally = "This line is already in Tally - it can't be changed here.";
  const QString nothing_to_map = "Already in Tally - nothing to map on this line.";
  // Opening and mapping refuse a line in Tally with different words, so the toast also tells which
  // command the key reached. The two "remove added" cases share one message, whether the current
  // line is of the wrong kind or there is none.
  const std::vector<Case> cases = {
      {"F2 on a matched line", 1, [](auto& w) { QTest::keyClick(w.line_table().table(), Qt::Key_F2); }, in_tally},
      {"F2 on a posted line", 4, [](auto& w) { QTest::keyClick(w.line_table().table(), Qt::Key_F2); }, in_tally},
      {"Return on a matched line", 1, [](auto& w) { QTest::keyClick(w.line_table().table(), Qt::Key_Return); }, nothing_to_map},
      {"keypad Enter on a posted line", 4, [](auto& w) { QTest::keyClick(w.line_table().table(), Qt::Key_Enter, Qt::KeypadModifier); },
       nothing_to_map},
      {"remove added on a read line", 0, [](auto& w) { w.register_commands()._remove_current_added(); },
       "Click a line you added by hand first."},
      {"remove added without a current line", -1, [](auto& w) { w.register_commands()._remove_current_added(); },
       "Click a line you added by hand first."},
      {"double-click on a matched line's ledger", 1,
       [](auto& w) { w.register_commands()._row_double_clicked(w.line_table().proxy()->index(1, C_LEDGER)); }, nothing_to_map},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hidden before each case, so that a toast left by the case before cannot pass for this one's.
    window->frame().toast->hide();
    if (c.row < 0) window->line_table().table()->setCurrentIndex({});
    else make_current(c.row);
    c.run(*window);
    EXPECT_EQ(toast_text(), c.toast);
  }
}

TEST_F(RegisterKeys, QuietWithoutACurrentLineOrOnTheTickColumn) {
  with_rows(lines());
  window->line_table().table()->setCurrentIndex({});
  for (Qt::Key key : {Qt::Key_F2, Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(window->line_table().table(), key);
  make_current(1);
  // The same double-click on the ledger column of this matched row brings a toast; on the tick
  // column it must stay silent and tick nothing.
  window->register_commands()._row_double_clicked(window->line_table().proxy()->index(1, C_SEL));
  EXPECT_EQ(toast_text(), QString());
  EXPECT_TRUE(window->line_table().sel_ids().empty());
}

TEST_F(RegisterKeys, TakeFreshHoldsOnlyWhileTheTicksAreTheJustMappedLines) {
  with_rows(lines());
  struct Case {
    std::set<int> fresh;
    std::set<int> ticks;
    bool expected;
  };
  // Just-mapped {1, 4} with ticks {1, 4} holds. One more tick, 5, breaks it, and so does having no
  // ticks left. Two empty sets are equal but do not count, since nothing was mapped.
  for (const Case& c : std::vector<Case>{{{1, 4}, {1, 4}, true}, {{1, 4}, {1, 4, 5}, false}, {{}, {}, false},
                                         {{1}, {}, false}}) {
    window->line_table().fresh_mapped() = c.fresh;
    window->line_table().sel_ids() = c.ticks;
    // Asking uses the answer up: the just-mapped set is cleared whether the result was true or
    // false, so the second call below is false in every case.
    EXPECT_EQ(app::statement_page::ticked_lines::take_fresh(window->line_table()), c.expected);
    EXPECT_FALSE(window->line_table().fresh_mapped().has_value());
    EXPECT_FALSE(app::statement_page::ticked_lines::take_fresh(window->line_table()));
  }
}

TEST_F(RegisterKeys, AltDigitsPickTheVisibleChipsInRowOrder) {
  with_rows(lines());
  auto* row = new QWidget(window->frame().page_statement);
  auto* group = new QButtonGroup(window.get());
  // Only the chips are handed over; the other parts keep their default values.
  window->line_table().use_parts({.chips = group});
  const QStringList names = {"All", "To post in Tally", "In Tally", "Needs attention", "Missing lines", "Skipped"};
  for (const QString& name : names) {
    auto* chip = new QPushButton(name, row);
    chip->setCheckable(true);
    group->addButton(chip);
  }
  // In an exclusive group one chip is checked at a time, so checkedButton() names the one that was
  // picked.
  group->setExclusive(true);
  // With "Missing lines" hidden five chips remain, and "Skipped" moves up from sixth to fifth.
  // Alt+5 must therefore pick it and Alt+6 must find nothing.
  group->buttons()[4]->hide();  // a chip the counts hide
  show_active();
  window->frame().stack->setCurrentIndex(0);
  row->show();
  struct Case {
    int digit;
    QString picked;  // empty: nothing changes
  };
  for (const Case& c : std::vector<Case>{{2, "To post in Tally"}, {5, "Skipped"}, {1, "All"}, {6, ""}, {9, ""}}) {
    // Each case starts from a chip that none of the tried digits picks, so an unchanged choice can
    // be told from a picked one.
    group->buttons()[3]->setChecked(true);
    QTest::keyClick(window.get(), Qt::Key(Qt::Key_0 + c.digit), Qt::AltModifier);
    EXPECT_EQ(group->checkedButton()->text(), c.picked.isEmpty() ? "Needs attention" : c.picked) << c.digit;
  }
  // Off screen, no chip is there to pick.
  row->hide();
  // "Needs attention" is still checked from the last case. Alt+2 would move the choice to "To post
  // in Tally" if hidden chips counted.
  QTest::keyClick(window.get(), Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(group->checkedButton()->text(), "Needs attention");
}

TEST_F(RegisterKeys, ConfirmHiddenAsksOnlyAboutTicksTheFiltersHide) {
  with_rows(lines());
  window->line_table().sel_ids() = {};
  // Questions asked earlier stay in the list, so the test counts from here.
  const std::size_t asked_before = prompts.seen().size();
  EXPECT_TRUE(app::statement_page::ticked_lines::confirm_hidden(window->line_table(), *window, "Post"));
  // Id 1 is shown and 77 belongs to no row, so it counts as a tick that the filters hide: 1 of 2.
  window->line_table().sel_ids() = {1, 77};
  prompts.then(QMessageBox::Escape);
  EXPECT_FALSE(app::statement_page::ticked_lines::confirm_hidden(window->line_table(), *window, "Approve"));
  prompts.then(QMessageBox::Yes);
  EXPECT_TRUE(app::statement_page::ticked_lines::confirm_hidden(window->line_table(), *window, "Assign this ledger to"));
  // Two questions for three calls: the first call, with no ticks, returned true without asking.
  ASSERT_EQ(prompts.seen().size(), asked_before + 2);
  EXPECT_EQ(prompts.seen().back().title, "Korvane");
  EXPECT_EQ(prompts.seen().back().text,
            "Assign this ledger to 2 selected line(s)?\n\n1 of them are not shown by the current filters.");
}

TEST_F(RegisterKeys, AskIsTrueOnlyForYes) {
  with_rows(lines());
  // The answers are used up in this order, one for each question below. Escape has to count as a
  // refusal, just like No.
  prompts.then(QMessageBox::Yes).then(QMessageBox::No).then(QMessageBox::Escape);
  auto& ask = app::services::prompts();
  EXPECT_TRUE(ask.ask_yes_no(window.get(), "Korvane", "Release 2 posted line(s)?", QMessageBox::No));
  EXPECT_FALSE(ask.ask_yes_no(window.get(), "Korvane", "Delete 3 line(s)?", QMessageBox::NoButton));
  EXPECT_FALSE(ask.ask_yes_no(window.get(), "Korvane", "Delete 3 line(s)?", QMessageBox::NoButton));
}

TEST_F(RegisterKeys, SelectAllAddsTheShownLinesAndKeepsHiddenTicks) {
  with_rows(lines());
  window->line_table().proxy()->set({.dir = QStringLiteral("in")});  // shows ids 2, 3, 4, 5
  struct Case {
    const char* name;
    std::set<int> ticks;
    std::set<int> fresh;
    std::set<int> expected;
  };
  // In the second case ticks and just-mapped lines are both {1, 2}, so they are dropped first: 2
  // returns because it is shown, and the hidden 1 is gone. In the third, the extra tick 4 means
  // the user has changed the selection since, so 1 stays.
  for (const Case& c : std::vector<Case>{
           {"a hidden tick stays", {1}, {}, {1, 2, 3, 4, 5}},
           {"the just-mapped ticks go first", {1, 2}, {1, 2}, {2, 3, 4, 5}},
           {"ticks changed since the mapping stay", {1, 2, 4}, {1, 2}, {1, 2, 3, 4, 5}},
       }) {
    SCOPED_TRACE(c.name);
    window->line_table().sel_ids() = c.ticks;
    window->line_table().fresh_mapped() = c.fresh;
    make_current(0);
    QTest::keyClick(window->line_table().table(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->line_table().sel_ids(), c.expected);
    // Select all uses up the just-mapped set even when it did not match the ticks.
    EXPECT_FALSE(window->line_table().fresh_mapped().has_value());
  }
}

TEST_F(RegisterKeys, HeaderBoxTicksOrUnticksTheShownLines) {
  with_rows(lines());
  window->line_table().proxy()->set({.dir = QStringLiteral("out")});  // shows id 1 only
  struct Case {
    const char* name;
    std::set<int> ticks;
    std::set<int> expected;
  };
  // Only id 1 is shown, and 4 stands for a hidden tick. With {4} the shown line is unticked, so it
  // is added; with {1, 4} everything shown is ticked, so 1 is taken out and 4 stays.
  for (const Case& c : std::vector<Case>{{"some unticked", {4}, {1, 4}},
                                         {"all shown ticked", {1, 4}, {4}},
                                         {"nothing ticked", {}, {1}}}) {
    SCOPED_TRACE(c.name);
    window->line_table().sel_ids() = c.ticks;
    window->register_commands().toggle_all_filtered();
    EXPECT_EQ(window->line_table().sel_ids(), c.expected);
  }
  // No line shown: nothing changes.
  window->line_table().proxy()->set({.text = QStringLiteral("no such narration")});
  window->line_table().sel_ids() = {4};
  // With no rows, "all shown lines are ticked" holds trivially, yet the hidden tick on 4 must
  // survive.
  window->register_commands().toggle_all_filtered();
  EXPECT_EQ(window->line_table().sel_ids(), (std::set<int>{4}));
}
