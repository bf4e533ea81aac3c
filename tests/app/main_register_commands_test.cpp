// The command bar: its buttons and "More tools" menu, the command states for
// each kind of ticked lines, the bigger-table mode, and the bulk bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "app/document/document.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/steps_bar.h"
#include "tests/app/register_fixture.h"

using namespace rows_fixtures;
using namespace app::rows;
namespace rc = zel::reconcile;

namespace {

// One date serves the statement lines and the Tally entries paired with them, so the dates play no
// part in how the cases differ.
const QDate D(2024, 4, 2);

// Follows the order of the list it is given, so a comparison checks the order of the buttons as
// well as their texts.
QStringList texts(const QList<QToolButton*>& buttons) {
  QStringList out;
  for (const QToolButton* b : buttons) out << b->text();
  return out;
}

// A separator becomes "-", which lets the expected list state the grouping of the entries too.
QStringList menu_texts(const QMenu& menu) {
  QStringList out;
  for (const QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// What the bar's layout holds, left to right: button texts, "|" for a
// separator, "~" for the stretch; spacings left out.
QStringList bar_items(QWidget* bar) {
  // Relies on the bar having a horizontal box layout, since the cast is not checked. An item
  // without a widget fails the first two tests and reaches the spacer test; a fixed spacing does
  // not expand sideways and so adds nothing. Other widgets are passed over as well, so one of a
  // new kind would not show up in the result.
  QStringList out;
  auto* row = static_cast<QHBoxLayout*>(bar->layout());
  for (int i = 0; i < row->count(); ++i) {
    QLayoutItem* item = row->itemAt(i);
    if (auto* b = qobject_cast<QToolButton*>(item->widget())) out << b->text();
    else if (item->widget() && item->widget()->objectName() == "CmdSep") out << "|";
    else if (item->spacerItem() && item->spacerItem()->expandingDirections() & Qt::Horizontal) out << "~";
  }
  return out;
}

// The button carries its menu action in the dynamic property "action", stored as a QObject
// pointer. If the property is not set, the empty variant gives a null pointer and the cast passes
// that on, so the result can be nullptr.
QAction* menu_entry(const QToolButton* hidden) {
  return qobject_cast<QAction*>(hidden->property("action").value<QObject*>());
}

// The bar is reached through one of its own buttons. Tests that call with_rows directly leave the
// member bar null and must not use it.
class CommandBar : public RegisterTest {
 protected:
  QWidget* bar = nullptr;
  // The window, its statement page holding the command bar.
  app::main::MainWindow& build(std::vector<zel::models::Match> rows) {
    // The window has to exist before the next line, because the bar is found as the parent of its
    // "Map ledger" button.
    app::main::MainWindow& w = with_rows(std::move(rows));
    bar = w.register_commands().t_map()->parentWidget();
    return w;
  }
};

}  // namespace

TEST_F(CommandBar, BarAndMenuHoldTheirCommandsInOrder) {
  build({});
  EXPECT_EQ(bar->objectName(), "CmdBar");
  EXPECT_EQ(bar_items(bar), (QStringList{"Select all", "|", "Delete selected", "Map ledger", "Reset auto-fill", "|",
                                         "Export Excel", "More tools", "~", "Bigger table"}));
  // tools() lists the buttons alone, without separators or stretch, so this list repeats the one
  // above with those items taken out.
  EXPECT_EQ(texts(window->register_commands().tools()),
            (QStringList{"Select all", "Delete selected", "Map ledger", "Reset auto-fill", "Export Excel", "More tools",
                         "Bigger table"}));
  EXPECT_EQ(menu_texts(*window->register_commands().t_more()->menu()),
            (QStringList{"Deselect all", "-", "Mapping rules", "-", "Configure", "-", "Save", "-", "Tally XML",
                         "Error report"}));
  EXPECT_EQ(window->register_commands().t_selall()->toolTip(), "Select all - Tick every line shown (Ctrl+A)");
  EXPECT_EQ(window->register_commands().t_selall()->property("icon_name"), "checkbox");
  EXPECT_EQ(window->register_commands().t_focus()->property("icon_name"), "expand");
  EXPECT_TRUE(window->register_commands().t_focus()->isCheckable());
  // These six commands are offered through the "More tools" menu. Their buttons still exist but
  // stay hidden, and each must carry an action with the same text, as the state tests read the
  // menu through them.
  for (QToolButton* hidden : {window->register_commands().t_desel(), window->register_commands().t_rules(),
                              window->register_commands().t_config(), window->register_commands().t_save(),
                              window->register_commands().t_xml(), window->register_commands().t_err()}) {
    EXPECT_TRUE(hidden->isHidden());
    // ASSERT, because the next line dereferences the action.
    ASSERT_NE(menu_entry(hidden), nullptr);
    EXPECT_EQ(menu_entry(hidden)->text(), hidden->text());
  }
}

TEST_F(CommandBar, StatesWithoutAMatchingResult) {
  build({});
  window->document().set_session(nullptr);
  // The states are worked out again by hand after the session is taken away, so that the checks
  // below see the result of this call.
  window->register_commands()._tool_states();
  for (QToolButton* b : {window->register_commands().t_excel(), window->register_commands().t_xml(),
                         window->register_commands().t_err(), window->register_commands().t_save()})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  // A button and its menu entry are separate objects, so switching off one does not prove the
  // other. Excel is left out because its button stands on the bar itself.
  for (QToolButton* b :
       {window->register_commands().t_xml(), window->register_commands().t_err(), window->register_commands().t_save()})
    EXPECT_FALSE(menu_entry(b)->isEnabled());
  EXPECT_EQ(window->register_commands().t_reset()->text(), "Reset auto-fill");
  EXPECT_FALSE(window->register_commands().t_reset()->isEnabled());
  // No line ticked: "Deselect all" is off; rules and configure never are.
  EXPECT_FALSE(menu_entry(window->register_commands().t_desel())->isEnabled());
  EXPECT_TRUE(menu_entry(window->register_commands().t_rules())->isEnabled());
  EXPECT_TRUE(menu_entry(window->register_commands().t_config())->isEnabled());
  // Select all and the menu button stay on without a result; the menu has to open for the rules
  // and configure entries to be reached.
  EXPECT_TRUE(window->register_commands().t_selall()->isEnabled());
  EXPECT_TRUE(window->register_commands().t_more()->isEnabled());
}

TEST_F(CommandBar, StatesFollowTheKindOfTickedLines) {
  // Three lines in Tally (matched, reconciled, probable) and two new ones.
  build({row(line(1, D, "A", "0", "100.00"), rc::MATCHED, "X", entry(D, "Receipt", "1", "X")),
         row(line(2, D, "B", "0", "200.00"), rc::ALREADY_RECONCILED, "X", entry(D, "Receipt", "2", "X")),
         row(line(3, D, "C", "0", "300.00"), rc::PROBABLE, "X", entry(D, "Receipt", "3", "X")),
         row(line(4, D, "D", "400.00", "0"), rc::NEW_VOUCHER), row(line(5, D, "E", "500.00", "0"), rc::NEW_VOUCHER)});
  struct Case {
    const char* name;
    std::set<int> ticks;
    QString del;
    bool del_on;
  };
  // Both cases leave "Delete selected" off, for different reasons: with 1, 2 and 3 ticked, no
  // ticked line may be deleted, and with no ticks there is nothing to delete.
  for (const Case& c : std::vector<Case>{{"all in Tally", {1, 2, 3}, "Delete selected", false},
                                         {"none", {}, "Delete selected", false}}) {
    SCOPED_TRACE(c.name);
    window->line_table().sel_ids() = c.ticks;
    // sel_ids() hands out the set itself, and assigning to it tells nobody, so the states must be
    // worked out by hand after each change.
    window->register_commands()._tool_states();
    EXPECT_EQ(window->register_commands().t_delete()->text(), c.del);
    EXPECT_EQ(window->register_commands().t_delete()->isEnabled(), c.del_on);
    // This is where the two cases part: "Deselect all" is on for three ticks, although none of
    // them can be deleted, and off for none.
    EXPECT_EQ(menu_entry(window->register_commands().t_desel())->isEnabled(), !c.ticks.empty());
    // Exports and saving depend on there being a matching result, not on the ticks, so they stay
    // on in both cases.
    for (QToolButton* b : {window->register_commands().t_excel(), window->register_commands().t_xml(),
                           window->register_commands().t_err(), window->register_commands().t_save()})
      EXPECT_TRUE(b->isEnabled());
  }
  // None of the lines in Tally may be mapped.
  window->line_table().sel_ids() = {1, 2, 3};
  // The loop ended with no ticks, so the three were set again; otherwise "Map ledger" would be off
  // simply because nothing is ticked.
  window->register_commands()._tool_states();
  EXPECT_EQ(window->register_commands().t_map()->text(), "Map ledger");
  EXPECT_FALSE(window->register_commands().t_map()->isEnabled());
}

TEST_F(CommandBar, RefreshBeforeTheBarExistsDoesNothing) {
  with_rows({});
  // The window's own commands before its statement page built their bar.
  app::register_commands::RegisterCommands unbuilt(
      window->document(), window->preferences(), window->notices(), *window, window->job_gate(),
      window->tally_session(), window->posting(), window->statement_view(), window->line_table(),
      window->line_actions(), window->drafts());
  // A tick gives the state code something to work on. The object shares the window's parts but has
  // no buttons, so _tool_states must return before it touches one.
  window->line_table().sel_ids() = {1};
  unbuilt._tool_states();
  EXPECT_EQ(unbuilt.t_map(), nullptr);
}

TEST_F(CommandBar, MenuCommandsRunTheirOperation) {
  build({});
  // Starts from page 0, so that page 1 below can only come from the triggered command.
  window->nav(0);
  menu_entry(window->register_commands().t_rules())->trigger();
  EXPECT_EQ(window->frame().stack->currentIndex(), 1);
}

TEST_F(CommandBar, BiggerTableHidesTheStepsThePillAndTheFiguresAndIsStored) {
  build({});
  QWidget* steps = window->statement_view().steps();
  QWidget* pill = window->statement_view().status_pill();
  QWidget* summary = window->statement_view().summary_box();
  window->register_commands().set_focus_view(true);
  // isHidden reports the widget's own hidden flag. isVisible would also be false for a widget
  // whose window was not shown, which would prove nothing here.
  EXPECT_TRUE(steps->isHidden());
  EXPECT_TRUE(pill->isHidden());
  EXPECT_TRUE(summary->isHidden());
  EXPECT_TRUE(window->register_commands().t_focus()->isChecked());
  // Read back without moving the clock: the mode is written at once, unlike the column layout with
  // its wait.
  EXPECT_EQ(nlohmann::ordered_json::parse(read_home("app_settings.json").toStdString())["focus2"], true);

  // The button switches it back; the details line stays hidden either way.
  window->statement_view().meta()->show();
  // The details line was shown by hand just before. That it is hidden again afterwards shows that
  // leaving the mode hides it, and not that it was never touched.
  window->register_commands().t_focus()->click();
  EXPECT_FALSE(steps->isHidden());
  EXPECT_FALSE(pill->isHidden());
  EXPECT_FALSE(summary->isHidden());
  EXPECT_TRUE(window->statement_view().meta()->isHidden());
  EXPECT_TRUE(window->statement_view().qline()->isHidden());
  EXPECT_FALSE(window->register_commands().t_focus()->isChecked());
  // Leaving the mode stores false; the key is not removed.
  EXPECT_EQ(nlohmann::ordered_json::parse(read_home("app_settings.json").toStdString())["focus2"], false);
}

TEST_F(CommandBar, StartingWithTheModeOnShowsTheButtonPressedAndTheStepsHidden) {
  // Must be written before the window is built, since the mode is taken up at the start and
  // nothing in the test switches it on.
  write_home("app_settings.json", R"({"focus2": true})");
  build({});
  EXPECT_TRUE(window->register_commands().t_focus()->isChecked());
  EXPECT_TRUE(window->statement_view().steps()->isHidden());
  EXPECT_TRUE(window->statement_view().status_pill()->isHidden());
}

TEST_F(CommandBar, BulkBarStartsHiddenWithItsFieldsInOrder) {
  with_rows({});
  QWidget* bulk = window->register_commands().bulk_band();
  EXPECT_TRUE(bulk->isHidden());
  EXPECT_EQ(bulk->objectName(), "Bulk");
  auto* row = static_cast<QHBoxLayout*>(bulk->layout());
  QList<QWidget*> order;
  // Spacings have no widget and are skipped, so "index + 1" below means the next widget, whatever
  // gap lies between the two.
  for (int i = 0; i < row->count(); ++i)
    if (QWidget* w = row->itemAt(i)->widget()) order << w;
  EXPECT_EQ(order.indexOf(window->register_commands().bulk_vt()),
            order.indexOf(window->register_commands().bulk_ledger()) + 1);
  EXPECT_EQ(order.indexOf(window->register_commands().bulk_under()),
            order.indexOf(window->register_commands().bulk_vt()) + 1);
  EXPECT_EQ(order.indexOf(window->register_commands().b_approve()),
            order.indexOf(window->register_commands().b_map()) + 1);
  // Only the order of these two matters; other widgets may stand between them.
  EXPECT_LT(order.indexOf(window->register_commands().b_apply()),
            order.indexOf(window->register_commands().b_post_sel()));
  EXPECT_EQ(window->register_commands().bulk_vt()->count(), 4);
  EXPECT_EQ(window->register_commands().bulk_vt()->itemData(1), "cash");
  EXPECT_EQ(window->register_commands().bulk_ledger()->lineEdit()->placeholderText(), "Ledger…");
  EXPECT_TRUE(window->register_commands().remember()->isChecked());

  // The text is set before the box is unticked to show that switching the keyword field off and on
  // again keeps what was typed.
  window->register_commands().keyword()->setText("ZOMATO");
  window->register_commands().remember()->setChecked(false);
  EXPECT_FALSE(window->register_commands().keyword()->isEnabled());
  window->register_commands().remember()->setChecked(true);
  EXPECT_TRUE(window->register_commands().keyword()->isEnabled());
  EXPECT_EQ(window->register_commands().keyword()->text(), "ZOMATO");
}

TEST_F(CommandBar, F11FlipsTheStoredMode) {
  build({});
  QWidget* steps = window->statement_view().steps();
  // The key press is sent to the window itself, and a window shortcut needs an active window to
  // fire.
  show_active();
  QTest::keyClick(window.get(), Qt::Key_F11);
  EXPECT_TRUE(window->register_commands().t_focus()->isChecked());
  EXPECT_TRUE(steps->isHidden());
  EXPECT_EQ(nlohmann::ordered_json::parse(read_home("app_settings.json").toStdString())["focus2"], true);
  // The second press must undo the first both on screen and on disk, so F11 flips the current mode
  // instead of just switching it on.
  QTest::keyClick(window.get(), Qt::Key_F11);
  EXPECT_FALSE(window->register_commands().t_focus()->isChecked());
  EXPECT_FALSE(steps->isHidden());
  EXPECT_EQ(nlohmann::ordered_json::parse(read_home("app_settings.json").toStdString())["focus2"], false);
}

TEST_F(CommandBar, BulkKindBoxRefillsTheLedgerBoxForItsKind) {
  with_rows({});
  change_lists([](auto& l) { l.cash = {"Cash", "Petty Cash"}; });
  window->register_commands().bulk_ledger()->setEditText("Rent");
  // The entry is looked up by its data "cash", so the test does not depend on the wording or
  // position of that kind. Changing the index is what refills the ledger box.
  window->register_commands().bulk_vt()->setCurrentIndex(window->register_commands().bulk_vt()->findData("cash"));
  QStringList items;
  for (int i = 0; i < window->register_commands().bulk_ledger()->count(); ++i)
    items << window->register_commands().bulk_ledger()->itemText(i);
  // The cash ledgers come first and in list order. Together with the count of three below, this
  // shows that no ledgers of the former kind remain.
  EXPECT_EQ(items.mid(0, 2), (QStringList{"Cash", "Petty Cash"}));
  EXPECT_EQ(items.size(), 3);  // and the new-ledger entry
}
