/*
 * Drives the actions on statement lines through a main window and checks what they leave behind:
 * ticks, ledger mappings, learned rules, approvals, deletions, the row menu, corrected or added
 * lines and posted marks. The fixture puts a hand-made model, filter and table into the window,
 * and show() loads rows into the document's session and then into that model. A test ticks lines,
 * either by id through sel_ids or by clicking rows, runs an action, and reads back the rows, the
 * toast, the prompts and the files in the test home. Answers to dialogs have to be queued with
 * prompts.then before the step that opens them, because they run while that step is still in
 * progress.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/new_ledger_dialog.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/posting/posting.h"
#include "app/posted_register/posted_register.h"
#include "app/register_commands/register_commands.h"
#include "app/review/add_line_dialog.h"
#include "app/review/corrections.h"
#include "app/review/page_images.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/statement_page/ticked_lines.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/toast.h"
#include "app/widgets/vocabulary.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"
#include "zel/books/reconcile.h"
#include "zel/checks/gaps.h"
#include "zel/config/config.h"

using app::main::MainWindow;
using zel::models::Match;
namespace rf = rows_fixtures;
namespace rc = zel::reconcile;

namespace {

// Gives a day in April 2024, so day(2) appears as 02-04-2024 in menu headings and notices. The
// argument has to lie within 1 to 30; QDate turns anything else into an invalid date.
QDate day(int d) { return QDate(2024, 4, d); }

}  // namespace

// A window with a register built by hand over a session of hand-made rows,
// and the bulk bar's widgets the actions read.
class LineActionsTest : public WindowTest {
 protected:
  // Set by its member initializer, so the window is already open when the constructor body below
  // starts putting parts into it.
  MainWindow& w = open_window();

  // The parts are built from the data outwards: model, then filter over the model, then table over
  // the filter. Each step uses the one before it, so the order cannot be changed freely. Qt
  // parents the new objects to the window.
  LineActionsTest() {
    // Rules are saved inside the test home, the same file that learned() reads. A test that resets
    // cfg has to set this key again, or the rules would no longer go there.
    w.preferences().cfg["_learned_path"] = in_home("learned_rules.yaml").toStdString();
    w.line_table().use_parts({.model = new app::rows::Rows(&w)});
    w.line_table().use_parts({.proxy = new app::rows::Filter(&w)});
    w.line_table().proxy()->setSourceModel(w.line_table().model());
    w.line_table().use_parts({.table = new app::widgets::Grid(&w)});
    w.line_table().table()->setModel(w.line_table().proxy());
    w.line_table().table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    w.line_table().table()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A fixed size gives the rows a known layout. The row menu tests aim at the centre of a row's
    // rectangle, and expect a point 5000 pixels down to hit no row.
    w.line_table().table()->resize(900, 600);
    // Connected only after setModel, because a Qt view gets a new selection model with each model
    // it is given; a connection made earlier would listen to the old one. This link is what turns
    // a click in the table into ticks.
    QObject::connect(w.line_table().table()->selectionModel(), &QItemSelectionModel::selectionChanged, &w, [this] { w.line_actions().on_selection(); });
    w.register_commands()._bulk_bar()->setParent(&w);
    w.line_table().use_parts({.b_filters = new QPushButton(&w)});
  }

  // Shows `rows` as the open statement.
  void show(std::vector<Match> rows) {
    // The session is set first because the model loads from it. A second call replaces the rows,
    // so a reference taken through row() before it should be fetched again.
    w.document().set_session(rf::session(std::move(rows), w.preferences().cfg));
    w.line_table().model()->load(w.document().session());
  }
  Match& row(int i) { return w.line_table().model()->matches()[static_cast<std::size_t>(i)]; }
  // The user clicks (or Ctrl-clicks) the row at model position `i`.
  void click(int i, bool add = false) {
    // The table's selection model belongs to the filter, so the model position has to be mapped to
    // the filter's index first. A row the filter hides has no index there and cannot be clicked
    // this way.
    const QModelIndex at = w.line_table().proxy()->mapFromSource(w.line_table().model()->index(i, app::rows::C_NARR));
    // Without `add` the click replaces the selection, as a plain click does. With it the row joins
    // the selection; Select does not toggle, so a row that is already selected stays selected. The
    // Rows flag widens the one cell to its whole row.
    const auto how = (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
    w.line_table().table()->selectionModel()->select(at, how);
  }
  QString toast() const { return w.frame().toast->msg->text(); }
  QByteArray learned() const { return read_home("learned_rules.yaml"); }
  // Answers the new-ledger dialog with a name and group.
  void create_ledger(const QString& name, const QString& group) {
    // The answer runs later, when the dialog opens, so name and group are captured by value.
    // Returning 1 accepts the dialog and 0 rejects it; a dialog of another type fails the
    // expectation and is rejected instead of being used through a null pointer.
    prompts.then([name, group](QDialog* d) {
      auto* dialog = dynamic_cast<app::dialogs::NewLedgerDialog*>(d);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return 0;
      dialog->name->setText(name);
      dialog->group->setEditText(group);
      return 1;
    });
  }
};

// ---- Ticks ----

TEST_F(LineActionsTest, TickedRowsComeInStatementOrderWhateverTheViewShows) {
  // The amounts are chosen so that sorting by withdrawal changes the order: the view shows B
  // (100), C (500), A (900), while the statement order is A, B, C.
  show({rf::row(rf::line(1, day(1), "A", "900", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "B", "100", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(3, day(3), "C", "500", "0"), rc::NEW_VOUCHER)});
  w.line_table().proxy()->sort(app::rows::C_OUT, Qt::AscendingOrder);
  w.line_table().sel_ids() = {3, 1, 99};
  const auto [ms, at] = w.line_actions().selected_matches();
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0]->txn->idx, 1);
  EXPECT_EQ(ms[1]->txn->idx, 3);
  EXPECT_EQ(at, (std::vector<int>{0, 2}));

  // Selecting a row and setting a fresh set by hand gives table_clear something to undo in each
  // place: the ticks, the fresh set, the table's own selection and the bulk band.
  w.line_table().table()->selectRow(0);
  w.line_table().fresh_mapped() = std::set<int>{1};
  w.line_actions().table_clear();
  EXPECT_TRUE(w.line_table().sel_ids().empty());
  // No fresh set at all is a different state from an empty one, so this checks that the optional
  // itself holds nothing.
  EXPECT_FALSE(w.line_table().fresh_mapped());
  EXPECT_FALSE(w.line_table().sel_sync());
  EXPECT_TRUE(w.line_table().table()->selectionModel()->selectedRows().isEmpty());
  EXPECT_TRUE(w.register_commands().bulk_band()->isHidden());
}

TEST_F(LineActionsTest, TicksOfHiddenLinesFollowTheProtocol) {
  show({rf::row(rf::line(1, day(1), "ALPHA", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "BETA", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(3, day(3), "GAMMA", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(4, day(4), "DELTA", "10", "0"), rc::NEW_VOUCHER)});
  // These clicks go through the selection signal, unlike the tests that write sel_ids directly, so
  // they also check that table rows 0 to 2 become the ids 1 to 3.
  click(0);
  click(1, true);
  click(2, true);
  EXPECT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 2, 3}));
  // A search that hides a ticked line drops its tick for good.
  w.line_table()._filter({.text = QString("GAMMA")});
  EXPECT_EQ(w.line_table()._vis_ids(), std::vector<int>{3});
  EXPECT_EQ(w.line_table().sel_ids(), std::set<int>{3});
  w.line_table()._filter({.text = QString()});
  EXPECT_EQ(w.line_table().sel_ids(), std::set<int>{3});

  // Mapped by the bulk apply under a filter that now hides them: they stay
  // ticked, counted as not shown.
  w.line_table()._filter({.ledger = QString("none")});
  w.line_actions().table_clear();
  click(0);
  click(1, true);
  // With Remember off no rule is saved, so no second pass maps further lines and the two clicked
  // ones are the only change.
  w.register_commands().remember()->setChecked(false);
  w.register_commands().bulk_ledger()->setEditText("Rent A/c");
  w.register_commands().apply_bulk();
  EXPECT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 2}));
  EXPECT_EQ(w.register_commands().bulk_note()->text(), "2 not shown by filters");
  w.line_table()._filter({.ledger = QString("any")});  // a filter change forgets the fresh set
  EXPECT_FALSE(w.line_table().fresh_mapped());

  // Without a fresh set, a Ctrl-click keeps the hidden tick.
  w.line_table()._filter({.ledger = QString("none")});
  w.line_table().sel_ids() = {1, 3};
  w.line_table()._reselect();
  click(3, true);
  EXPECT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 3, 4}));
}

TEST_F(LineActionsTest, BulkBarNamesTheTicksAndOffersWhatFits) {
  auto gap = rf::gap(200002, day(2), "50", "0");
  // One row for each way the bar has to treat a ticked line: ready to map, a placeholder for a
  // missing line, waiting for a check, and already matched. Two of them share the words GREEN and
  // TRADERS for the keyword suggestion.
  show({rf::row(rf::line(1, day(1), "NEFT GREEN TRADERS", "100", "0"), rc::NEW_VOUCHER, "Suspense A/c"),
        rf::row(gap, rc::REVIEW),
        rf::row(rf::line(2, day(3), "UPI GREEN TRADERS", "250.50", "0"), rc::REVIEW, "Suspense A/c"),
        rf::row(rf::line(3, day(4), "CHQ 12", "10", "0"), rc::MATCHED, "", rf::entry(day(4), "Payment", "7", "X"))});
  w.line_table().sel_ids() = {1, 200002, 2, 3};
  w.line_actions()._selection_ui();
  EXPECT_FALSE(w.register_commands().bulk_band()->isHidden());
  // The total takes in the four ticked rows, including the matched line and the placeholder: 100 +
  // 50 + 250.50 + 10 = 410.50. The note after it then says which of them an action will leave out.
  EXPECT_EQ(w.register_commands().bulk_title()->text(), QString("4 selected \u00b7 \u20b9") + "410.50");
  EXPECT_EQ(w.register_commands().bulk_note()->text(),
            "1 already matched (not changed) \u00b7 1 missing line(s) - use 'Add missing line\u2026'");
  EXPECT_EQ(w.register_commands().keyword()->text(), "traders");
  EXPECT_EQ(w.register_commands().bulk_ledger()->currentText(), "");  // both carry only the suspense ledger
  EXPECT_FALSE(w.register_commands().b_approve()->isHidden());
  EXPECT_FALSE(w.register_commands().b_map()->isHidden());
  EXPECT_EQ(w.register_commands().b_skip()->text(), "Don't post");
  EXPECT_TRUE(w.register_commands().bulk_ledger()->isHidden());

  // With just the matched line ticked there is nothing to map or approve, so both buttons go away
  // while the note still explains why.
  w.line_table().sel_ids() = {3};
  w.line_actions()._selection_ui();
  EXPECT_TRUE(w.register_commands().b_map()->isHidden());
  EXPECT_TRUE(w.register_commands().b_approve()->isHidden());
  EXPECT_EQ(w.register_commands().bulk_note()->text(), "1 already matched (not changed)");

  change_lists([](auto& l) { l.ledgers.set("Rent A/c", "Indirect Expenses"); });
  w.register_commands()._show_under("Rent A/c");
  EXPECT_EQ(w.register_commands().bulk_under()->text(), "under Indirect Expenses");
  w.register_commands()._show_under("Courier");
  EXPECT_EQ(w.register_commands().bulk_under()->text(), "new ledger - you will choose its group");
  // NEW_LEDGER is not taken for the name of a ledger still to be created: unlike "Courier", it
  // leaves the note empty.
  w.register_commands()._show_under(app::widgets::NEW_LEDGER);
  EXPECT_EQ(w.register_commands().bulk_under()->text(), "");
}

// ---- Ledger resolution ----

TEST_F(LineActionsTest, ATypedNameInAnotherCaseIsOfferedTallysLedgerFirst) {
  // resolve_ledger returns the ledger's name with its group, or nothing when the user backs out.
  // The list holds the name in another case, which is what raises the question before any dialog
  // for a new ledger.
  change_lists([](auto& l) { l.ledgers.set("Rent A/c", "Indirect Expenses"); });
  prompts.then(QMessageBox::Yes);
  // The name comes back as the list spells it. Its group is empty because the ledger exists
  // already, and _assign leaves a row's group alone when it is given an empty one.
  EXPECT_EQ(w.line_actions().resolve_ledger("rent a/c", "out"), (std::pair<QString, QString>{"Rent A/c", ""}));
  EXPECT_EQ(prompts.seen().back().text,
            "Tally already has the ledger \u201cRent A/c\u201d.\n\nUse it instead of making a new ledger "
            "\u201crent a/c\u201d?");
  EXPECT_EQ(prompts.seen().back().default_button, QMessageBox::Yes);

  // Declined: the new-ledger dialog opens with the name as typed and the group for the direction.
  prompts.then(QMessageBox::No);
  // The dialog suggests the group by direction: "in" gives Sundry Debtors here, while a mixed
  // selection elsewhere in these tests gets Indirect Expenses, the suggestion for "out".
  prompts.then([](QDialog* d) {
    auto* dialog = dynamic_cast<app::dialogs::NewLedgerDialog*>(d);
    EXPECT_EQ(dialog->name->text(), "rent a/c");
    EXPECT_EQ(dialog->group->currentText(), "Sundry Debtors");
    return 0;
  });
  // Two answers are used up by this call: No to the existing ledger, then a rejected dialog. The
  // result is empty, and nothing may be listed as created.
  EXPECT_EQ(w.line_actions().resolve_ledger("rent a/c", "in"), std::nullopt);
  EXPECT_TRUE(w.tally_session().created().empty());

  // One queued answer serves two calls. The first creates the ledger and records its group; the
  // second finds it among the created ones and returns the same pair without a prompt.
  create_ledger("Courier Charges", "Indirect Expenses");
  EXPECT_EQ(w.line_actions().resolve_ledger("Courier Charges", "out"),
            (std::pair<QString, QString>{"Courier Charges", "Indirect Expenses"}));
  EXPECT_EQ(w.tally_session().created().at("Courier Charges"), "Indirect Expenses");
  // Known from now on: no dialog.
  EXPECT_EQ(w.line_actions().resolve_ledger("Courier Charges", "out"),
            (std::pair<QString, QString>{"Courier Charges", "Indirect Expenses"}));
}

TEST_F(LineActionsTest, AssignWritesTheChoiceAndMarksTheRowTheUsers) {
  auto in = rf::line(1, day(1), "CASH DEP", "0", "500");
  zel::bills::Allocation other;
  other.party = "Someone";
  // Row 0 is a deposit and row 1 a withdrawal waiting for a check. The fields set next on row 0
  // are the ones an assignment has to clear, keep or change depending on the ledger it gets.
  show({rf::row(in, rc::NEW_VOUCHER, "Suspense A/c"), rf::row(rf::line(2, day(2), "X", "5", "0"), rc::REVIEW)});
  row(0).alloc = other;
  row(0).post = false;
  row(0).group = "Old";
  // A suspense ledger counts as a choice by the user, but not as a reason to release a line that
  // is held back. The allocation to another party goes, the empty group argument keeps "Old", and
  // "Auto" makes a deposit a Receipt.
  w.line_actions()._assign(row(0), "Suspense A/c", "", "Auto", {"Cash"});
  EXPECT_TRUE(row(0).user);
  EXPECT_FALSE(row(0).post);  // held back stays held back with a suspense ledger
  EXPECT_FALSE(row(0).alloc);
  EXPECT_EQ(row(0).group, "Old");
  EXPECT_EQ(row(0).vch_type, "Receipt");
  // A real ledger releases the line for posting. "Cash" is in the set of cash ledgers passed as
  // the last argument, so "Auto" now gives Contra where the suspense ledger gave Receipt.
  w.line_actions()._assign(row(0), "Cash", "", "Auto", {"Cash"});
  EXPECT_TRUE(row(0).post);
  EXPECT_EQ(row(0).vch_type, "Contra");
  EXPECT_EQ(row(0).reason, "assigned by you");
  // A voucher type named outright is used as it is instead of being worked out. The line stays in
  // REVIEW: assigning a ledger here does not approve the amount.
  w.line_actions()._assign(row(1), "Rent A/c", "Indirect Expenses", "Journal", {});
  EXPECT_EQ(row(1).status, rc::REVIEW);
  EXPECT_EQ(row(1).vch_type, "Journal");
  EXPECT_EQ(row(1).group, "Indirect Expenses");
}

// ---- Bulk apply and learned rules ----

TEST_F(LineActionsTest, BulkApplyWithLearnedRules) {
  struct Case {
    const char* what;
    const char* kind;
    QString keyword;
    bool remember;
    std::vector<int> ticked;
    QString want_vch0;
    QByteArray want_rule;  // a line the learned-rules file must hold; empty: no file
    int also;              // lines the rule's second pass assigns
  };
  // Row 0 is a withdrawal and row 3 a deposit. Ticking row 0 alone ties the rule to "direction:
  // out", so the deposit is not mapped by the second pass; ticking both leaves the direction out
  // of the rule. The voucher type follows the kind: Payment for a regular withdrawal, Contra for
  // cash, Journal for journal.
  const Case cases[] = {
      {"keyword, one direction", "regular", "Green Traders", true, {0}, "Payment",
       "direction: out", 1},
      {"mixed directions: no direction", "regular", "green traders", true, {0, 3}, "Payment", "keyword: green traders", 1},
      {"cash kind: contra for every row", "cash", "green traders", true, {0}, "Contra", "vch_type: Contra", 1},
      {"journal kind", "journal", "green traders", true, {0}, "Journal", "vch_type: Journal", 1},
      {"generic keyword: not remembered", "regular", "upi", true, {0}, "Payment", "", 0},
      {"Remember unticked", "regular", "green traders", false, {0}, "Payment", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that expects no rule checks that the file does not exist, so the file of the case
    // before has to go first.
    QFile::remove(in_home("learned_rules.yaml"));
    // A saved rule is also put into cfg, where it could affect the next case, so the settings
    // start again from the defaults. That drops the path of the learned rules, which is why it is
    // set again at once.
    w.preferences().cfg = zel::config::DEFAULTS;
    w.preferences().cfg["_learned_path"] = in_home("learned_rules.yaml").toStdString();
    // Kept in a variable because its key is needed after the rows have been handed to show().
    auto posted = rf::line(5, day(5), "NEFT GREEN TRADERS 5", "40", "0");
    show({rf::row(rf::line(1, day(1), "NEFT GREEN TRADERS 1", "10", "0"), rc::NEW_VOUCHER),
          rf::row(rf::line(2, day(2), "UPI/GREEN TRA- DERS", "20", "0"), rc::NEW_VOUCHER, "Suspense A/c"),
          rf::row(rf::line(3, day(3), "GREEN TRADERS REFUND", "30", "0"), rc::REVIEW),
          rf::row(rf::line(4, day(4), "GREEN TRADERS IN", "0", "30"), rc::NEW_VOUCHER),
          rf::row(posted, rc::NEW_VOUCHER),
          rf::row(rf::line(6, day(6), "GREEN TRADERS 6", "60", "0"), rc::NEW_VOUCHER),
          rf::row(rf::line(7, day(7), "GREEN TRADERS 7", "70", "0"), rc::NEW_VOUCHER, "Other Ledger")});
    w.line_table().model()->posted_keys.insert(posted->key(), "01-04-2024 10:00");
    // `deleted` holds line ids, so 6 is the line at position 5, the one row(5) checks below.
    // posted_keys goes by the line's key instead, and its value is the time of posting as text.
    w.line_table().model()->deleted = {6};
    w.line_table().sel_ids().clear();
    for (int i : c.ticked) w.line_table().sel_ids().insert(row(i).txn->idx);
    w.register_commands().bulk_vt()->setCurrentIndex(w.register_commands().bulk_vt()->findData(c.kind));
    w.register_commands().bulk_ledger()->setEditText("Rent A/c");
    w.register_commands().remember()->setChecked(c.remember);
    w.register_commands().keyword()->setText(c.keyword);
    w.register_commands().apply_bulk();

    EXPECT_EQ(row(0).ledger, "Rent A/c");
    EXPECT_EQ(row(0).vch_type, c.want_vch0);
    EXPECT_TRUE(row(0).user);
    EXPECT_TRUE(w.document().dirty());
    if (c.want_rule.isEmpty()) {
      EXPECT_FALSE(QFile::exists(in_home("learned_rules.yaml")));
    } else {
      EXPECT_TRUE(learned().contains(c.want_rule)) << learned().toStdString();
      // The direction is written when one line was ticked and left out when the two ticked lines
      // go opposite ways, whatever the kind. For these cases the number of ticks therefore tells
      // which to expect.
      EXPECT_EQ(learned().contains("direction"), c.ticked.size() == 1) << learned().toStdString();
    }
    // The second pass: the split-word line with a suspense ledger, never the
    // REVIEW line, the posted line, the deleted line or a line with a real ledger.
    EXPECT_EQ(row(1).ledger == "Rent A/c", c.also == 1);
    EXPECT_EQ(row(2).ledger, "");
    EXPECT_EQ(row(4).ledger, "");
    EXPECT_EQ(row(5).ledger, "");
    EXPECT_EQ(row(6).ledger, "Other Ledger");
    // The rule maps the line it also found; the ticks stay the user's.
    std::set<int> want_ticks;
    // The fresh set holds just the lines the user ticked. The line found by the rule's second pass
    // is mapped but joins neither the ticks nor the fresh set.
    for (int i : c.ticked) want_ticks.insert(row(i).txn->idx);
    EXPECT_EQ(w.line_table().sel_ids(), want_ticks);
    EXPECT_EQ(w.line_table().fresh_mapped(), want_ticks);
    EXPECT_EQ(toast().contains(" \u00b7 also applied to 1 more line(s)"), c.also == 1) << toast();
    // Only the rule is refused for a generic word. The mapping of the ticked line has gone through
    // by then, as the checks on row 0 above show for this case too.
    EXPECT_EQ(toast().endsWith("Not remembered: 'upi' is a bank or payment word that any payee's narration can hold - "
                               "use a payee name instead."),
              c.keyword == "upi")
        << toast();
  }
}

TEST_F(LineActionsTest, BulkApplyNoticeAndItsRefusals) {
  show({rf::row(rf::line(1, day(1), "SWIGGY", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "CHQ", "20", "0"), rc::MATCHED, "", rf::entry(day(2), "Payment", "1", "X"))});
  w.line_table().sel_ids() = {2};
  w.register_commands().apply_bulk();  // nothing editable: nothing happens
  EXPECT_FALSE(w.document().dirty());

  w.line_table().sel_ids() = {1, 2};
  // A ledger name of blanks counts as none. The user is asked for a ledger and no row is touched.
  w.register_commands().bulk_ledger()->setEditText("  ");
  w.register_commands().apply_bulk();
  EXPECT_EQ(toast(), "Choose a ledger first.");

  change_lists([](auto& l) { l.ledgers.set("Staff Welfare", "Indirect Expenses"); });
  w.register_commands().bulk_ledger()->setEditText("Staff Welfare");
  // The blanks around the keyword are trimmed before it is saved, so the notice quotes the bare
  // word.
  w.register_commands().keyword()->setText(" swiggy ");
  w.register_commands().apply_bulk();
  EXPECT_EQ(toast(), "1 line(s) \u2192 Staff Welfare \u00b7 1 skipped (already matched) \u00b7 rule saved for "
                     "\u201cswiggy\u201d \u00b7 Post selected (P) sends them now");
  // The rule is known at once.
  EXPECT_EQ(zel::config::text_of(w.preferences().cfg["new_vouchers"]["rules"][0]["ledger"]), "Staff Welfare");
}

// The notice after a mapping promises Post selected (P) exactly when P posts
// some of the ticked lines, and both give the same reason when it posts none.
TEST_F(LineActionsTest, TheMappingNoticeAndPostSelectedAgree) {
  struct Case {
    const char* what;
    const char* ledger;
    std::vector<QString> statuses;  // of the ticked lines
    QString notice_end;
    QString post_says;  // P's notice when it posts none
  };
  // The last case mixes one line that is ready with one still in REVIEW. Both get the real ledger,
  // but only the first can be posted, so the notice says 1 instead of "them". In the suspense case
  // the ledger alone stops the posting, although the status would allow it.
  const std::vector<Case> cases = {
      {"a real ledger", "Rent A/c", {rc::NEW_VOUCHER, rc::NEW_VOUCHER}, " \u00b7 Post selected (P) sends them now", ""},
      {"the suspense ledger", "Suspense A/c", {rc::NEW_VOUCHER},
       " \u00b7 lines on Suspense A/c are not posted: give them their real ledger when you know it",
       "Nothing to post in the selection - lines on Suspense A/c are not posted: give them their real ledger when you "
       "know it."},
      {"lines still to be checked", "Rent A/c", {rc::REVIEW},
       " \u00b7 approve their amounts, then Post selected (P) sends them",
       "Nothing to post in the selection - approve the lines' amounts first."},
      {"some to be checked", "Rent A/c", {rc::NEW_VOUCHER, rc::REVIEW},
       " \u00b7 Post selected (P) sends 1 of them now", ""},
  };
  // Both names are put into the ledger list so that the mapping finds them there and raises no
  // new-ledger dialog.
  change_lists([](auto& l) {
    l.ledgers.set("Rent A/c", "Indirect Expenses");
    l.ledgers.set("Suspense A/c", "Suspense A/c");
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Match> rows;
    for (std::size_t i = 0; i < c.statuses.size(); ++i)
      rows.push_back(rf::row(rf::line(static_cast<int>(i) + 1, day(1), "SHOP " + QString::number(i), "10", "0"),
                             c.statuses[i]));
    show(rows);
    w.line_table().sel_ids().clear();
    for (const Match& m : w.line_table().model()->matches()) w.line_table().sel_ids().insert(m.txn->idx);
    w.register_commands().bulk_ledger()->setEditText(c.ledger);
    w.register_commands().keyword()->clear();
    w.register_commands().apply_bulk();
    EXPECT_TRUE(toast().endsWith(c.notice_end)) << toast();
    const auto ticked = app::statement_page::ticked_lines::selected_matches(w.line_table()).first;
    // The advice to approve the amounts also contains "Post selected (P) sends", but after ",
    // then". It names a later step and not something P does now, so it must not count as a
    // promise.
    const bool promised = toast().contains("Post selected (P) sends") && !toast().contains(", then Post");
    // Ties the wording to the rule that posting itself uses: the notice may promise something
    // exactly when _postable returns at least one of the ticked lines.
    EXPECT_EQ(promised, !w.posting()._postable(ticked).empty());
    // Only the cases where P refuses are run. In the others post_selected would have lines to
    // post, and there is no refusal text to compare.
    if (c.post_says.isEmpty()) continue;
    w.posting().post_selected();
    EXPECT_EQ(toast(), c.post_says);
  }
}

TEST_F(LineActionsTest, ARuleThatCannotBeSavedIsSaidAndTheRestStillHappens) {
  // The learned-rules file's folder is a file: the write fails.
  write_home("blocked", "x");
  // "blocked" was just written as a plain file, so no file can be created beneath it and saving
  // the rule has to fail.
  w.preferences().cfg["_learned_path"] = in_home("blocked/learned_rules.yaml").toStdString();
  show({rf::row(rf::line(1, day(1), "SWIGGY 1", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "SWIGGY 2", "10", "0"), rc::NEW_VOUCHER)});
  w.line_table().sel_ids() = {1};
  w.register_commands().bulk_ledger()->setEditText("Staff Welfare");
  w.register_commands().keyword()->setText("swiggy");
  w.register_commands().apply_bulk();
  EXPECT_EQ(row(0).ledger, "Staff Welfare");
  // The second line holds the keyword too, but the second pass depends on a saved rule. Without
  // one, only the ticked line is mapped.
  EXPECT_EQ(row(1).ledger, "");
  EXPECT_TRUE(w.document().dirty());
  EXPECT_EQ(w.line_table().sel_ids(), std::set<int>{1});
  EXPECT_TRUE(toast().startsWith("1 line(s) \u2192 Staff Welfare \u00b7 Post selected (P) sends them now \u00b7 Rule not "
                                 "saved: "))
      << toast();
}

// A rules file the program cannot read whole is never replaced behind the
// user's back: a damaged one is left alone and the rule not saved; a hand-edited
// one keeps its rules, and the user learns where the file as it was went.
TEST_F(LineActionsTest, RememberingARuleOverADamagedOrHandEditedRulesFileTellsTheUser) {
  struct Case {
    const char* what;
    QByteArray file;
    bool saved;
    std::vector<std::string> matches;  // the rules in the file afterwards
  };
  // The first text has a bracket that is never closed, so it cannot be parsed. The second parses,
  // but holds an entry without a match and a key that is not a rule; rewriting it would lose both,
  // which is why a copy of the old file is kept. The new rule goes in front of the old one, giving
  // swiggy and then RENT.
  const std::vector<Case> cases = {
      {"damaged", "rules:\n- {match: RENT, ledger: [Rent\n", false, {}},
      {"hand-edited", "rules:\n- match: RENT\n  ledger: Rent\n- ledger: no match here\nnotes: mine\n", true,
       {"swiggy", "RENT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The pattern also catches the copies set aside by an earlier case, which would otherwise
    // spoil the count of exactly one copy, or none, below.
    for (const QString& name : QDir(home).entryList({"learned_rules.yaml*"}, QDir::Files)) QFile::remove(in_home(name));
    write_home("learned_rules.yaml", c.file);
    w.preferences().cfg = zel::config::DEFAULTS;
    w.preferences().cfg["_learned_path"] = in_home("learned_rules.yaml").toStdString();
    show({rf::row(rf::line(1, day(1), "SWIGGY 1", "10", "0"), rc::NEW_VOUCHER)});
    w.line_table().sel_ids() = {1};
    w.register_commands().bulk_ledger()->setEditText("Staff Welfare");
    w.register_commands().keyword()->setText("swiggy");
    const std::size_t seen_before = prompts.seen().size();
    // Only the saved case raises a message box, the one naming the copy. The damaged case is
    // reported in the toast, so no answer is queued for it.
    if (c.saved) prompts.then(QMessageBox::Ok);
    w.register_commands().apply_bulk();
    EXPECT_EQ(row(0).ledger, "Staff Welfare");
    const QStringList aside = QDir(home).entryList({"learned_rules.yaml.set-aside-*"}, QDir::Files);
    if (c.saved) {
      EXPECT_TRUE(toast().contains(QStringLiteral("rule saved"))) << toast();
      ASSERT_EQ(aside.size(), 1);
      // The copy is compared byte for byte, so the user's own notes and the entry that was not a
      // rule can still be recovered from it.
      EXPECT_EQ(read_home(aside[0]), c.file);
      ASSERT_EQ(prompts.seen().size(), seen_before + 1);
      EXPECT_TRUE(prompts.seen().back().text.contains(QDir::toNativeSeparators(in_home(aside[0]))))
          << prompts.seen().back().text;
      std::vector<std::string> kept;
      // Read back through the program's own loader, which shows that the rewritten file parses and
      // in which order its rules stand.
      for (const auto& rule : zel::config::load_learned(w.preferences().cfg)) kept.push_back(rule["match"].get<std::string>());
      EXPECT_EQ(kept, c.matches);
    } else {
      EXPECT_FALSE(toast().contains(QStringLiteral("rule saved"))) << toast();
      EXPECT_TRUE(toast().contains(QStringLiteral("Rule not saved: the saved rules file could not be read"))) << toast();
      EXPECT_TRUE(aside.isEmpty());
      EXPECT_EQ(learned(), c.file) << "left for the user to repair";
    }
  }
}

// The ledger has to be settled before the first row is written. If the rows were changed first,
// cancelling the dialog would leave some lines mapped and the document marked as changed.
TEST_F(LineActionsTest, ACancelledNewLedgerLeavesEveryLineAsItWas) {
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "B", "0", "10"), rc::NEW_VOUCHER)});
  // The list holds a different ledger, so "Courier" is a name that is not in it and the dialog for
  // a new ledger opens.
  change_lists([](auto& l) { l.ledgers.set("Rent A/c", "Indirect Expenses"); });
  w.line_table().sel_ids() = {1, 2};
  w.register_commands().remember()->setChecked(false);
  w.register_commands().bulk_ledger()->setEditText("Courier");
  prompts.then([](QDialog* d) {
    // Mixed directions: the group suggested for "out".
    EXPECT_EQ(dynamic_cast<app::dialogs::NewLedgerDialog*>(d)->group->currentText(), "Indirect Expenses");
    return 0;
  });
  w.register_commands().apply_bulk();
  EXPECT_EQ(row(0).ledger, "");
  EXPECT_FALSE(w.document().dirty());
}

// ---- Approving, confirming, skipping ----

TEST_F(LineActionsTest, ApproveConfirmAndDontPost) {
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::REVIEW),
        rf::row(rf::gap(200002, day(2), "5", "0"), rc::REVIEW),
        rf::row(rf::line(3, day(3), "C", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(4, day(4), "D", "10", "0"), rc::PROBABLE, "", rf::entry(day(4), "Payment", "9", "P")),
        rf::row(rf::line(5, day(5), "E", "10", "0"), rc::NEW_VOUCHER)});
  row(0).reason = "balance not verified";
  w.line_table().sel_ids() = {1, 200002, 3};
  w.line_actions().approve_selected();
  EXPECT_EQ(row(0).status, rc::NEW_VOUCHER);
  // The old reason is kept and the approval added after a semicolon, so the row still tells why it
  // had to be checked. Confirming a match further down does the same.
  EXPECT_EQ(row(0).reason, "balance not verified; amount approved by you");
  EXPECT_EQ(row(1).status, rc::REVIEW);
  EXPECT_TRUE(toast().startsWith("1 line(s) approved."));

  row(3).reason = "date differs";
  w.line_actions()._confirm({&row(3)});
  EXPECT_EQ(row(3).status, rc::MATCHED);
  EXPECT_EQ(row(3).reason, "date differs; confirmed by you");

  row(4).post = false;
  w.line_table().sel_ids() = {1, 3, 5};
  w.line_table()._reselect();
  w.line_actions().toggle_skip();  // mixed: all held back
  EXPECT_FALSE(row(0).post);
  EXPECT_FALSE(row(2).post);
  EXPECT_FALSE(row(4).post);
  w.line_actions().toggle_skip();
  EXPECT_TRUE(row(0).post && row(2).post && row(4).post);
  EXPECT_TRUE(row(4).user);
}

// ---- Auto-fill reset, clearing, the ledger cell ----

TEST_F(LineActionsTest, AutoFillResetAsksWithNoAsTheDefault) {
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER, "Suspense A/c"),
        rf::row(rf::line(2, day(2), "B", "10", "0"), rc::NEW_VOUCHER, "Rent A/c"),
        rf::row(rf::line(3, day(3), "C", "10", "0"), rc::NEW_VOUCHER, "Rent A/c"),
        rf::row(rf::line(4, day(4), "D", "10", "0"), rc::MATCHED, "Rent A/c", rf::entry(day(4), "Payment", "1", "X"))});
  row(2).user = true;
  EXPECT_EQ(w.line_actions()._autofilled().size(), 2u);

  prompts.then(QMessageBox::No);
  // The return value is the number of lines reset, so a refusal gives 0 and leaves the ledgers in
  // place.
  EXPECT_EQ(w.line_actions().reset_autofill(), 0);
  EXPECT_EQ(prompts.seen().back().default_button, QMessageBox::No);
  EXPECT_EQ(prompts.seen().back().text,
            "Clear the auto-filled Tally ledger on 2 line(s) (all lines)?\n\nThey become Unmapped - then choose "
            "ledgers with Map ledger. Ledgers you chose yourself are kept.");
  EXPECT_EQ(row(0).ledger, "Suspense A/c");

  prompts.then(QMessageBox::Yes);
  EXPECT_EQ(w.line_actions().reset_autofill(), 2);
  EXPECT_EQ(row(0).ledger, "");
  EXPECT_EQ(row(1).reason, "auto-fill reset - choose the ledger with Map ledger");
  EXPECT_EQ(row(2).ledger, "Rent A/c");
  EXPECT_EQ(toast(), "Auto-fill reset on 2 line(s) - map their ledgers with Map ledger.");
  // The only ledger left on an unmatched line is the user's own. There is nothing to ask about, so
  // no answer is queued; the call returns 0 and gives a notice instead.
  EXPECT_EQ(w.line_actions().reset_autofill(), 0);
  EXPECT_EQ(toast(), "No auto-filled ledgers to reset - ledgers you chose yourself are kept.");
}

TEST_F(LineActionsTest, ClearMappingAndTheLedgerCellsNewLedger) {
  zel::bills::Allocation other;
  other.party = "Someone";
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER, "Rent A/c"),
        rf::row(rf::line(2, day(2), "B", "10", "0"), rc::NEW_VOUCHER, "Suspense A/c"),
        rf::row(rf::line(3, day(3), "C", "10", "0"), rc::REVIEW, "Suspense A/c")});
  // A line on a suspense ledger already counts as unmapped. Clearing it changes nothing, and the
  // document must not be marked as changed for it.
  w.line_actions().clear_mapping(std::vector<Match*>{&row(1)});  // only a suspense ledger: nothing
  EXPECT_FALSE(w.document().dirty());
  w.line_table().sel_ids() = {1, 2};
  w.line_actions().clear_mapping();
  EXPECT_EQ(row(0).ledger, "");
  EXPECT_EQ(row(0).reason, "ledger cleared by you");
  EXPECT_EQ(toast(), "Ledger cleared on 1 line(s) - they are Unmapped again.");

  change_lists([](auto& l) { l.ledgers.set("Rent A/c", "Indirect Expenses"); });
  prompts.then([](QDialog* d) {
    EXPECT_EQ(dynamic_cast<app::dialogs::NewLedgerDialog*>(d)->name->text(), "");
    return 0;
  });
  // The clearing above marked the document as changed. The mark is taken off so that the next
  // check shows whether the cancelled dialog sets it.
  w.document().set_dirty(false);
  w.line_actions().new_ledger_for_row(2, "");
  EXPECT_FALSE(w.document().dirty());
  EXPECT_EQ(row(2).ledger, "Suspense A/c");

  create_ledger("Courier", "Indirect Expenses");
  w.line_actions().new_ledger_for_row(2, "Courier");
  EXPECT_EQ(row(2).ledger, "Courier");
  EXPECT_EQ(row(2).status, rc::NEW_VOUCHER);
  EXPECT_EQ(row(2).group, "Indirect Expenses");
  EXPECT_TRUE(row(2).post);
  EXPECT_TRUE(w.document().dirty());
}

TEST_F(LineActionsTest, MapLedgerHandsTheDialogsChoiceToTheBulkApply) {
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER, "Rent A/c"),
        rf::row(rf::line(2, day(2), "B", "10", "0"), rc::MATCHED, "", rf::entry(day(2), "Payment", "1", "X"))});
  // A matched line cannot be mapped, so ticking it alone is treated like ticking nothing: a notice
  // comes up and no dialog opens.
  w.line_table().sel_ids() = {2};
  w.register_commands().map_ledger_dialog();
  EXPECT_EQ(toast(), "Select the lines to map first (click the boxes, or Ctrl+A for all shown).");

  w.line_table().sel_ids() = {1, 2};
  // Leaves the bar on another kind so that the dialog can be seen to ignore it. The keyword, by
  // contrast, is carried into the dialog, without its blanks.
  w.register_commands().bulk_vt()->setCurrentIndex(2);
  w.register_commands().keyword()->setText("  payee ");
  prompts.then([](QDialog* d) {
    auto* dialog = dynamic_cast<app::dialogs::MapLedgerDialog*>(d);
    EXPECT_EQ(dialog->kind(), "regular") << "the kind is the line's, not the one chosen last";
    EXPECT_EQ(dialog->keyword->text(), "payee");
    dialog->kinds->button(0)->click();
    dialog->ledger->setEditText("Office Rent");
    dialog->remember->setChecked(false);
    return 1;
  });
  // Accepting the dialog writes its choices back into the bar's own controls before the bulk apply
  // runs. That is why the bar shows "regular" and an unticked Remember afterwards.
  w.register_commands().map_ledger_dialog();
  EXPECT_EQ(w.register_commands().bulk_vt()->currentData().toString(), "regular");
  EXPECT_EQ(row(0).ledger, "Office Rent");
  EXPECT_FALSE(w.register_commands().remember()->isChecked());
}

// The dialog offers only what every ticked line has: after lines were mapped
// as cash to Cash, a mixed selection opens with no kind or ledger of theirs,
// so Enter maps nothing; the lines mapped so open on their own mapping.
TEST_F(LineActionsTest, TheMapDialogPresetsOnlyWhatEveryTickedLineShares) {
  show({rf::row(rf::line(1, day(1), "ATM CASH WDL", "500", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "CASH DEPOSIT", "0", "700"), rc::NEW_VOUCHER),
        rf::row(rf::line(3, day(3), "UPI RENT", "100", "0"), rc::NEW_VOUCHER, "Rent A/c"),
        rf::row(rf::line(4, day(4), "NEFT SALARY", "0", "900"), rc::NEW_VOUCHER)});
  w.register_commands().remember()->setChecked(false);
  // A withdrawal and a deposit are mapped as cash together. The kind brings its own ledger, Cash,
  // and makes the voucher a Contra, which gives these two lines a mapping in common.
  w.line_table().sel_ids() = {1, 2};
  prompts.then([](QDialog* d) {
    auto* dialog = static_cast<app::dialogs::MapLedgerDialog*>(d);
    dialog->kinds->button(1)->click();
    EXPECT_EQ(dialog->ledger->currentText(), "Cash");
    dialog->remember->setChecked(false);
    return 1;
  });
  w.register_commands().map_ledger_dialog();
  ASSERT_EQ(row(0).ledger, "Cash");
  ASSERT_EQ(row(0).vch_type, "Contra");

  struct Case {
    std::set<int> ticked;
    QString kind, ledger;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, "regular", ""},
      {{3, 4}, "regular", ""},
      {{1, 2}, "cash", "Cash"},
      {{3}, "regular", "Rent A/c"},
  };
  for (const Case& c : cases) {
    w.line_table().sel_ids() = c.ticked;
    bool accepted = true;
    prompts.then([&](QDialog* d) {
      auto* dialog = static_cast<app::dialogs::MapLedgerDialog*>(d);
      EXPECT_EQ(dialog->kind(), c.kind) << c.ticked.size();
      EXPECT_EQ(dialog->ledger->currentText(), c.ledger) << c.ticked.size();
      dialog->ok->click();  // what Enter does
      // Without a ledger the OK button leaves the dialog unaccepted, so the result shows whether
      // Enter would have mapped anything.
      accepted = dialog->result() == QDialog::Accepted;
      // Rejected on purpose even when OK was accepted: the rows stay as they were, and the next
      // case starts from the same mappings.
      return int(QDialog::Rejected);
    });
    w.register_commands().map_ledger_dialog();
    EXPECT_EQ(accepted, !c.ledger.isEmpty()) << c.ticked.size();
  }
  EXPECT_EQ(row(3).ledger, "");
}

// ---- Deleted lines ----

TEST_F(LineActionsTest, DeletingRestoringAndTheDeletedView) {
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "B", "10", "0"), rc::MATCHED, "", rf::entry(day(2), "Payment", "1", "X"))});
  // The matched line is ticked too but is not deletable here, so the question and the notice both
  // speak of 1 line.
  w.line_table().sel_ids() = {1, 2};
  prompts.then(QMessageBox::No);
  w.line_actions().delete_selected();
  EXPECT_EQ(prompts.seen().back().text,
            "Delete 1 line(s) from the list?\n\nThey are not posted to Tally. You can restore them from More \u203a "
            "Show deleted lines.");
  EXPECT_TRUE(w.line_table().model()->deleted.isEmpty());
  prompts.then(QMessageBox::Yes);
  w.line_actions().delete_selected();
  EXPECT_EQ(w.line_table().model()->deleted, QSet<int>{1});
  // The deletion also empties the ticks, including the one on the matched line that stayed, so the
  // restore below has to tick its line again.
  EXPECT_TRUE(w.line_table().sel_ids().empty());
  EXPECT_EQ(toast(), "1 line(s) deleted from the list (More \u203a Show deleted lines to restore).");

  w.line_actions().toggle_deleted_view();
  EXPECT_TRUE(w.line_table().proxy()->show_deleted);
  EXPECT_EQ(toast(), "Showing 1 deleted line(s) - right-click \u203a Restore selected.");
  w.line_table().sel_ids() = {1};
  // Passing true restores instead of deleting. It takes the ticked ids out of the deleted set and
  // asks nothing.
  w.line_actions().delete_selected(true);
  EXPECT_TRUE(w.line_table().model()->deleted.isEmpty());
  EXPECT_EQ(toast(), "1 line(s) restored.");
  w.line_actions().toggle_deleted_view();
  EXPECT_FALSE(w.line_table().proxy()->show_deleted);
  EXPECT_EQ(toast(), "Back to the normal list.");
}

// ---- The row menu ----

namespace {

// Writes separators as "-", so that a comparison of the list also checks how the entries are
// grouped.
QStringList entries(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out << (a->isSeparator() ? QString("-") : a->text());
  return out;
}

// Matches by the start of the text, so callers can leave out a trailing count. Gives null when
// nothing fits. The action belongs to the menu and can be used only while the menu lives.
QAction* entry(const QMenu& menu, const QString& start) {
  for (QAction* a : menu.actions())
    if (!a->isSeparator() && a->text().startsWith(start)) return a;
  return nullptr;
}

}  // namespace

// Adds the row menu to the hand-built register, so the menu can be asked for by a line's position
// in the model.
class RowMenuTest : public LineActionsTest {
 protected:
  // Goes by a point in the table, as a right-click does: the model position is mapped through the
  // filter, and the centre of the cell's rectangle picks the row. The menu is built but not shown,
  // and the caller owns it.
  std::unique_ptr<QMenu> menu_on(int position) {
    const QModelIndex at = w.line_table().proxy()->mapFromSource(w.line_table().model()->index(position, app::rows::C_NARR));
    return w.line_actions()._row_menu_at(w.line_table().table()->visualRect(at).center());
  }
};

TEST_F(RowMenuTest, EachKindOfRowGetsTheEntriesThatFitIt) {
  auto posted = rf::line(5, day(5), "POSTED EARLIER", "50", "0");
  show({rf::row(rf::line(1, day(1), "NEFT ACME TRADING", "1234.5", "0"), rc::NEW_VOUCHER, "Rent A/c"),
        rf::row(rf::line(2, day(2), "B", "10", "0"), rc::PROBABLE, "", rf::entry(day(2), "Payment", "1", "X")),
        rf::row(rf::line(3, day(3), "C", "0", "10"), rc::REVIEW),
        rf::row(rf::gap(200004, day(4), "7", "0"), rc::REVIEW),
        rf::row(posted, rc::NEW_VOUCHER, "Rent A/c")});
  w.line_table().model()->posted_keys.insert(posted->key(), "01-04-2024 10:00");
  // The tail that follows each row's own entries, whatever the row is. The cases below therefore
  // list only what differs.
  const QStringList filters = {"-",
                               "Clear filters (posted lines stay hidden)",
                               "Show every line, including posted",
                               "-",
                               "Missing lines",
                               "Unmapped",
                               "Mapped, not posted",
                               "Not posted (all)",
                               "Posted by Korvane",
                               "Already in Tally",
                               "-",
                               "Debit only (withdrawals)",
                               "Credit only (deposits)",
                               "-",
                               "Copy narration",
                               "Search for this payee"};
  struct Case {
    int position;
    QStringList actions;
  };
  const QString add_above = "Add a missing line above this one\u2026";
  // The rows are, in order: mapped and ready, a probable match, a line to be checked, a
  // placeholder, and a line posted earlier. The clearing entry appears only for the first, as the
  // third has no ledger to clear. The last has the same ledger as the first, but its posted mark
  // removes mapping, clearing and deleting and brings the entry that allows posting again.
  const Case cases[] = {
      {0,
       {"01-04-2024 \u00b7 \u20b91,234.50", "-", "Map ledger\u2026  (1)", "Don't post", "Delete from the list (1)",
        "Clear ledger mapping (1)", add_above}},
      {1, {"02-04-2024 \u00b7 \u20b910.00", "-", "Confirm match (1)", add_above}},
      {2,
       {"03-04-2024 \u00b7 \u20b910.00", "-", "Map ledger\u2026  (1)", "Approve amount", "Delete from the list (1)",
        add_above}},
      {3,
       {"04-04-2024 \u00b7 \u20b97.00", "-", "Approve amount", "Add missing line\u2026", "Not a missing line (dismiss)",
        "-", "Delete from the list (1)"}},
      {4,
       {"05-04-2024 \u00b7 \u20b950.00", "-", "Don't post", "Not in Tally after all - allow posting again (1)",
        add_above}},
  };
  for (const Case& c : cases) {
    const auto menu = menu_on(c.position);
    ASSERT_TRUE(menu) << c.position;
    // What "Post to Tally" counts is the posting's rule, tested there.
    QStringList got = entries(*menu);
    got.removeIf([](const QString& text) { return text.startsWith("Post to Tally ("); });
    EXPECT_EQ(got, c.actions + filters) << c.position;
  }
  // A point below the last row belongs to no line, and no menu is made for it.
  EXPECT_FALSE(w.line_actions()._row_menu_at(QPoint(5, 5000)));
}

// A missing line is added in one step: from the menu of the line it stood
// above, or, with no line chosen, from the More menu's entry, which opens the
// first placeholder the running balance left.
TEST_F(RowMenuTest, AMissingLineIsAddedInOneStep) {
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::gap(200002, day(2), "7", "0"), rc::REVIEW),
        rf::row(rf::line(3, day(3), "C", "0", "10"), rc::NEW_VOUCHER)});
  QStringList titles;
  const auto seen = [&](QDialog* d) {
    titles << d->windowTitle();
    return int(QDialog::Rejected);
  };
  // Two answers are queued, one for each way to the dialog. Both note the window title and cancel,
  // so the rows stay unchanged between the two.
  prompts.then(seen).then(seen);
  const auto menu = menu_on(2);
  QAction* add_above = entry(*menu, "Add a missing line above this one");
  ASSERT_NE(add_above, nullptr);
  add_above->trigger();
  // Confirms that opening the menu did not make its row the current one. Otherwise the next call
  // would add above that row instead of falling back to the placeholder.
  ASSERT_FALSE(w.line_table().table()->currentIndex().isValid());
  w.register_commands()._add_above_current();
  EXPECT_EQ(titles, (QStringList{"Add a line", "Add missing line"}));

  // With no placeholder and no line chosen, it says where the entry is.
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER)});
  w.register_commands()._add_above_current();
  EXPECT_EQ(toast(), "Right-click the line the missing one goes above and choose \u201cAdd a missing line above this "
                     "one\u2026\u201d.");
}

TEST_F(RowMenuTest, TickedModeCountsTheTicksAndClickedModeGivesTheTicksBack) {
  show({rf::row(rf::line(1, day(1), "A ONE", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "B TWO", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(3, day(3), "C THREE", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(4, day(4), "D FOUR", "10", "0"), rc::NEW_VOUCHER)});
  w.line_table().sel_ids() = {1, 2, 3};
  auto menu = menu_on(1);
  EXPECT_EQ(entries(*menu).front(), "3 ticked line(s)");
  EXPECT_NE(entry(*menu, "Delete from the list (3)"), nullptr);
  entry(*menu, "Copy narration")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "A ONE\nB TWO\nC THREE");

  menu = menu_on(3);
  EXPECT_EQ(entries(*menu).front(), "04-04-2024 \u00b7 \u20b910.00");
  prompts.then(QMessageBox::Yes);
  entry(*menu, "Delete from the list (1)")->trigger();
  EXPECT_EQ(w.line_table().model()->deleted, QSet<int>{4});
  EXPECT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 2, 3}));
}

// While the menu of a line that is not ticked is open, the bar below speaks
// of that line too: the menu and the bar never stand for different lines.
// Once the menu closes the ticks and their bar are back, whatever was chosen.
TEST_F(RowMenuTest, TheBarBelowSpeaksOfTheLinesTheOpenMenuActsOn) {
  show({rf::row(rf::line(1, day(1), "A ONE", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "B TWO", "20", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(3, day(3), "C THREE", "30", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(4, day(4), "D FOUR", "40", "0"), rc::NEW_VOUCHER)});
  w.line_table().sel_ids() = {1, 2};
  w.line_actions()._selection_ui();
  const auto bar = [this] { return w.register_commands().bulk_title()->text(); };
  ASSERT_TRUE(bar().startsWith("2 selected")) << bar().toStdString();
  struct Case {
    int clicked;
    QString heading;
    QString bar_while_open;
  };
  const Case cases[] = {{3, "04-04-2024 \u00b7 \u20b940.00", "1 selected \u00b7 \u20b940.00"},
                        {0, "2 ticked line(s)", "2 selected \u00b7 \u20b930.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    const auto menu = menu_on(c.clicked);
    // popup returns at once, unlike exec, so the bar can be checked while the menu is still open.
    menu->popup(QPoint(0, 0));
    EXPECT_EQ(entries(*menu).front(), c.heading);
    EXPECT_EQ(bar(), c.bar_while_open);
    menu->hide();
    EXPECT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 2}));
    EXPECT_TRUE(bar().startsWith("2 selected")) << bar().toStdString();
  }
  // Chosen from the open menu of the unticked line: it works on that line alone.
  const auto menu = menu_on(3);
  menu->popup(QPoint(0, 0));
  menu->hide();  // a menu closes before its entry runs
  entry(*menu, "Don't post")->trigger();
  EXPECT_FALSE(row(3).post);
  EXPECT_TRUE(row(0).post);
  EXPECT_EQ(w.line_table().sel_ids(), (std::set<int>{1, 2}));
}

TEST_F(RowMenuTest, MapLedgerOnAnUntickedLineKeepsItTickedWhenItEndsMapped) {
  show({rf::row(rf::line(1, day(1), "A", "10", "0"), rc::NEW_VOUCHER),
        rf::row(rf::line(2, day(2), "B", "10", "0"), rc::NEW_VOUCHER)});
  w.line_table().sel_ids() = {1};
  prompts.then([](QDialog*) { return 0; });
  // Entry 2 comes after the heading and the separator and opens the mapping dialog. The menu is a
  // temporary that lives to the end of this statement, long enough for the whole dialog.
  menu_on(1)->actions().at(2)->trigger();
  EXPECT_EQ(w.line_table().sel_ids(), std::set<int>{1});  // cancelled on an unmapped line: the ticks come back

  w.register_commands().remember()->setChecked(false);
  prompts.then([](QDialog* d) {
    auto* dialog = dynamic_cast<app::dialogs::MapLedgerDialog*>(d);
    dialog->ledger->setEditText("Rent A/c");
    dialog->remember->setChecked(false);
    return 1;
  });
  menu_on(1)->actions().at(2)->trigger();
  EXPECT_EQ(row(1).ledger, "Rent A/c");
  EXPECT_EQ(w.line_table().sel_ids(), std::set<int>{2});
}

// ---- Corrections, added and dismissed lines ----

namespace {

// A statement read as: opening 1000, -100 = 900, -40 (misread; 50 printed) = 850, +20 = 870.
std::vector<Match> misread_rows() {
  // The chain breaks at the second row: 900 - 40 is 860, while the row shows 850. That difference
  // of 10 is what makes a placeholder appear when gaps are looked for. The other two rows add up.
  return {rf::row(rf::line(1, day(1), "ATM CASH", "100", "0", "900"), rc::NEW_VOUCHER),
          rf::row(rf::line(2, day(2), "NEFT GREEN TRADERS", "40", "0", "850"), rc::REVIEW),
          rf::row(rf::line(3, day(3), "INTEREST", "0", "20", "870"), rc::NEW_VOUCHER)};
}

// The line with this id, or none.
std::shared_ptr<zel::models::StatementTxn> line_of(const zel::models::Statement& st, int idx) {
  // Returns a shared pointer, so the caller can go on using a line after it has been taken out of
  // the statement. Null when no line has the id.
  for (const auto& t : st.txns)
    if (t->idx == idx) return t;
  return nullptr;
}

// A fresh reading of the same file: new line objects with the values first read.
zel::models::Statement read_again() {
  zel::models::Statement st;
  st.opening_balance = zel::Decimal::from_text(u"1000");
  for (const Match& m : misread_rows()) st.txns.push_back(m.txn);
  return st;
}

}  // namespace

TEST_F(LineActionsTest, ACorrectionIsRecordedAndComesBackOnTheNextReading) {
  show(misread_rows());
  // Set by hand to fit the first row: 1000 - 100 = 900.
  w.document().session()->statement.opening_balance = zel::Decimal::from_text(u"1000");
  // A copy of the pointer and not a reference into the rows, so the line can still be read after
  // the correction has had the statement matched again.
  const auto line = row(1).txn;
  prompts.then([](QDialog* d) {
    auto* c = static_cast<app::review::CorrectDialog*>(d);
    EXPECT_EQ(c->windowTitle().isEmpty(), false);
    c->debit()->setText("50");
    c->ok()->click();
    return d->result();
  });
  w.line_actions().correct_line(line);
  EXPECT_EQ(line->debit, zel::Decimal::from_text(u"50"));
  // Corrections are kept under the line's id written as text. The id is what finds the line again
  // in a new reading, where the line objects are different ones.
  ASSERT_TRUE(w.drafts().lines().fixes.contains("2"));
  EXPECT_EQ(toast(), "Line of 02-04-2024 \u00b7 \u20b950.00 corrected. Matching again with Tally\u2026");
  ASSERT_TRUE(w.document().statement());
  // The lines are shared pointers, so this compares identity: the document and the session have to
  // hold the same line objects, not equal copies.
  EXPECT_EQ(w.document().statement()->txns, w.document().session()->statement.txns);

  zel::models::Statement again = read_again();
  // Returns the number of corrections that found their line. The fresh reading starts with the
  // misread 40 and ends with 50.
  EXPECT_EQ(app::review::reapply_corrections(again, w.drafts().lines().fixes), 1);
  EXPECT_EQ(again.txns[1]->debit, zel::Decimal::from_text(u"50"));

  // Placeholders and added lines go to the add-line flow; fixes are untouched.
  auto gap = rf::gap(200003, day(3), "5", "0");
  prompts.then([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Add missing line");
    return 0;
  });
  w.line_actions().correct_line(gap);
  EXPECT_EQ(w.drafts().lines().fixes.size(), 1u);
}

// While the dialog was up another window held the keys, and the window
// manager need not hand them back: the window takes them back itself, so its
// shortcuts work again as well as the grid's letters.
TEST_F(LineActionsTest, AfterTheCorrectionDialogTheWindowsShortcutsWorkAgain) {
  show(misread_rows());
  // Focus and shortcuts depend on the window being active, so it has to be on screen before the
  // other window can take the keys from it.
  show_active();
  QWidget elsewhere;
  prompts.then([&](QDialog*) {
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    elsewhere.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    return int(QDialog::Rejected);
  });
  w.line_actions().correct_line(row(1).txn);
  // The window system activates a window in its own time, so the test waits for it before it looks
  // at the focus.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(QApplication::focusWidget(), w.line_table().table());

  prompts.then(ScriptedPrompts::Cancel{});
  QTest::keyClick(w.line_table().table(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_FALSE(prompts.seen().empty());
  EXPECT_EQ(prompts.seen().back().kind, "open_files") << "Ctrl+O opens the file picker";
}

// The printed page and its words are read by a job under the busy overlay
// before the correction dialog opens; the dialog works from what the job kept.
TEST_F(LineActionsTest, TheCorrectionDialogOpensOnThePageAJobReadBesideTheWindow) {
  show(misread_rows());
  const QString pdf = in_home("statement.pdf");
  fixtures::write_statement_pdf(pdf, 1);
  w.document().session()->pdf = pdf;
  // The cache of pages is shared beyond this window. A page left in it would make the check that
  // nothing is rendered before the job runs meaningless.
  app::review::clear_cache();
  const auto line = row(1).txn;
  line->page = 1;
  const auto printed = fixtures::statement_rows(0, 30)[1];
  // A band around the printed row: 8 above its baseline and 2 below, from the date column to the
  // right edge of the figures.
  line->bbox = zel::models::Box{fixtures::COL_DATE, printed.baseline - 8, 560, printed.baseline + 2};

  // In manual mode the job stays queued until finish_manual_job, which lets the test look at the
  // state between asking for the page and having it.
  app::services::set_job_mode(app::services::JobMode::Manual);
  w.line_actions().correct_line(line);
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_EQ(app::services::manual_job_title(), "Opening page 1 of the statement");
  EXPECT_FALSE(app::review::cached_page(pdf, 1)) << "nothing is rendered before the job runs";

  bool opened = false;
  // Can be queued after correct_line for once, because the dialog does not open until the job has
  // finished.
  prompts.then([&](QDialog* d) {
    opened = true;
    EXPECT_TRUE(static_cast<app::review::CorrectDialog*>(d)->has_view());
    return 0;
  });
  app::services::finish_manual_job();
  app::services::set_job_mode(app::services::JobMode::Synchronous);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(app::review::cached_page(pdf, 1));
  EXPECT_TRUE(app::review::has_page_words(pdf, 1));
  app::review::clear_cache();
}

namespace {

// A statement whose page the reader turned upside down (it was scanned that way).
class TurnedPageLineActions : public LineActionsTest {};

}  // namespace

// The job reads the page turned as the reader turned it, and the dialog shows
// it so: the highlight and the words picked under it are the line's own.
TEST_F(TurnedPageLineActions, TheCorrectionDialogShowsThePageTurnedAsItWasRead) {
  show(misread_rows());
  const QString pdf = in_home("statement.pdf");
  fixtures::write_statement_pdf(pdf, 1);
  w.document().session()->pdf = pdf;
  w.document().session()->statement.page_turns = {{1, 180.0}};
  // The rendered height is in pixels, so it is divided by the scale to get the page height in
  // points, the unit of the line's box.
  const double height = app::review::render_page(pdf, 1, std::nullopt)->height() / app::review::POINTS_TO_PIXELS;
  // The measuring above rendered the page unturned. Without this the last check, that the unturned
  // page is not cached, would find that rendering.
  app::review::clear_cache();
  const auto line = row(1).txn;
  line->page = 1;
  const auto printed = fixtures::statement_rows(0, 30)[1];
  // A half turn maps a height y to the page height minus y, so the top and bottom edges change
  // places. With a height of 842 and a baseline of 100, the band from 92 to 102 becomes 740 to
  // 750.
  line->bbox = zel::models::Box{fixtures::COL_DATE, height - printed.baseline - 2, 560, height - printed.baseline + 8};

  bool opened = false;
  prompts.then([&](QDialog* d) {
    auto* c = static_cast<app::review::CorrectDialog*>(d);
    opened = true;
    EXPECT_TRUE(c->has_view());
    EXPECT_EQ(c->view()->turn(), 180);
    // This page's print, turned, stands upside down: its words come right to left.
    const QRectF band = c->view()->row();
    // A strip only 2 high through the middle of the band touches the words of this row and not
    // those of its neighbours.
    QStringList under = c->view()->words_in(QRectF(band.left(), band.center().y() - 1, band.width(), 2)).split(u' ');
    std::reverse(under.begin(), under.end());
    EXPECT_EQ(under.join(u' '), printed.date + " " + printed.narration + " " + printed.amount + " " + printed.balance);
    return 0;
  });
  w.line_actions().correct_line(line);
  EXPECT_TRUE(opened);
  // The turn is part of what a cached page and its words are looked up by, so the turned and
  // unturned forms of one page are told apart.
  EXPECT_TRUE(app::review::cached_page(pdf, 1, 180));
  EXPECT_TRUE(app::review::has_page_words(pdf, 1, 180));
  EXPECT_FALSE(app::review::cached_page(pdf, 1)) << "the page as the file holds it is not shown";
  app::review::clear_cache();
}

TEST_F(LineActionsTest, AddedLinesAreRecordedRebuiltAndNeverReuseAnId) {
  show(misread_rows());
  w.document().session()->statement.opening_balance = zel::Decimal::from_text(u"1000");
  // Adds a deposit of 10 above the line at the given position through the real dialog. The
  // narration is captured by value for the answer, which runs inside add_missing.
  const auto add_above = [&](int position, const QString& narration) {
    prompts.then([narration](QDialog* d) {
      auto* a = static_cast<app::review::AddLineDialog*>(d);
      EXPECT_EQ(d->windowTitle(), "Add a line");
      a->narr()->setText(narration);
      a->credit()->setText("10");
      a->ok()->click();
      return d->result();
    });
    w.line_actions().add_missing({}, row(position).txn);
  };
  add_above(2, "CASH DEPOSIT");
  ASSERT_EQ(w.drafts().lines().added.size(), 1u);
  EXPECT_EQ(w.drafts().lines().added[0]["id"], 300001);
  EXPECT_EQ(w.drafts().lines().added[0]["before"], 3);
  EXPECT_EQ(w.drafts().lines().added[0]["narration"], "CASH DEPOSIT");
  EXPECT_EQ(w.drafts().lines().added[0]["credit"], "10");
  const auto added = line_of(w.document().session()->statement, 300001);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->origin, "added");
  // Above the line it was added above (a placeholder may stand between them).
  const auto& txns = w.document().session()->statement.txns;
  // The added 10 does not fit between the balances 850 and 870, which the interest of 20 already
  // accounts for, so a placeholder can follow it. The loop steps over both to reach the line read
  // from the file.
  auto at = std::find(txns.begin(), txns.end(), added);
  while (at != txns.end() && ((*at)->idx == 300001 || (*at)->origin == u"gap")) ++at;
  ASSERT_NE(at, txns.end());
  EXPECT_EQ((*at)->idx, 3);
  EXPECT_TRUE(toast().startsWith("Line added: CASH DEPOSIT \u20b910.00 Matching again with Tally\u2026")) << toast();

  // A reopened statement gets the line back from the record.
  zel::models::Statement again = read_again();
  EXPECT_EQ(zel::gaps::apply_added(again, w.drafts().lines().added), 1);
  ASSERT_TRUE(line_of(again, 300001));
  EXPECT_EQ(line_of(again, 300001)->narration, "CASH DEPOSIT");

  // Removed, then another added: it does not take the removed line's id.
  w.line_actions().remove_added(*added);
  EXPECT_FALSE(line_of(w.document().session()->statement, 300001));
  EXPECT_TRUE(w.drafts().lines().added.empty());
  EXPECT_EQ(toast(), "Added line removed. Matching again with Tally\u2026");
  add_above(0, "OPENING CASH");
  // The list of added lines was empty again, so the next id cannot come from it. added_last
  // remembers the highest id given out, 300001, and the new line gets 300002.
  EXPECT_EQ(w.drafts().lines().added[0]["id"], 300002);
  EXPECT_EQ(w.drafts().lines().added_last, 300002);

  // Editing keeps the id and the place.
  prompts.then([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Edit added line");
    static_cast<app::review::AddLineDialog*>(d)->narr()->setText("OPENING CASH 2");
    static_cast<app::review::AddLineDialog*>(d)->ok()->click();
    return d->result();
  });
  // An added line goes to the add-line dialog in its editing form instead of the correction
  // dialog. Its record is changed in place, so there is still the same id and the same line below
  // it.
  w.line_actions().correct_line(line_of(w.document().session()->statement, 300002));
  EXPECT_EQ(w.drafts().lines().added[0]["id"], 300002);
  EXPECT_EQ(w.drafts().lines().added[0]["before"], 1);
  EXPECT_EQ(w.drafts().lines().added[0]["narration"], "OPENING CASH 2");
  EXPECT_TRUE(toast().startsWith("Line updated: OPENING CASH 2")) << toast();
}

// A line typed into the add-line dialog is kept by the keys a newcomer
// presses: Return saves it or says what is still missing, and Escape asks
// before the typed line goes.
TEST_F(LineActionsTest, TheAddLineDialogKeepsWhatIsTypedWhateverKeyEndsIt) {
  // Each case is a run of key presses in the open dialog, the answers to the questions they raise,
  // and whether a line is kept in the end.
  struct KeyCase {
    const char* what;
    std::function<void(app::review::AddLineDialog*)> keys;
    std::vector<QMessageBox::StandardButton> answers;  // to the questions the keys raise
    bool added;
  };
  // Sends real key presses instead of setting the text, so the boxes see the same edits as from a
  // user.
  const auto type_line = [](app::review::AddLineDialog* a) {
    QTest::keyClicks(a->credit(), "10");
    QTest::keyClicks(a->narr(), "CASH DEPOSIT");
  };
  const std::vector<KeyCase> cases = {
      {"return saves", [&](auto* a) { type_line(a); QTest::keyClick(a->narr(), Qt::Key_Return); }, {}, true},
      {"keypad enter saves", [&](auto* a) { type_line(a); QTest::keyClick(a->credit(), Qt::Key_Enter); }, {}, true},
      {"return with the narration missing says so and waits",
       [](auto* a) {
         QTest::keyClicks(a->credit(), "10");
         QTest::keyClick(a->credit(), Qt::Key_Return);
         EXPECT_FALSE(a->isHidden()) << "the dialog stays open";
         EXPECT_EQ(a->msg()->text().contains("type the narration as printed"), true) << a->msg()->text();
         QTest::keyClicks(a->narr(), "CASH DEPOSIT");
         QTest::keyClick(a->narr(), Qt::Key_Return);
       },
       {}, true},
      {"return before anything is typed says what is missing",
       [](auto* a) {
         // The amount is asked for when nothing has been typed. With an amount given, as in the
         // case before, the message moves on to the narration.
         QTest::keyClick(a->date(), Qt::Key_Return);
         EXPECT_FALSE(a->isHidden());
         EXPECT_TRUE(a->msg()->text().contains("enter either a withdrawal or a deposit")) << a->msg()->text();
         a->reject();
       },
       {}, false},
      {"escape after typing asks, and no keeps the line",
       [&](auto* a) {
         type_line(a);
         QTest::keyClick(a->narr(), Qt::Key_Escape);
         EXPECT_FALSE(a->isHidden()) << "kept open when the user says no";
         QTest::keyClick(a->narr(), Qt::Key_Return);
       },
       {QMessageBox::No}, true},
      {"escape after typing asks, and yes drops the line",
       [&](auto* a) { type_line(a); QTest::keyClick(a->narr(), Qt::Key_Escape); }, {QMessageBox::Yes}, false},
      {"escape with nothing typed closes without a question",
       [](auto* a) { QTest::keyClick(a->date(), Qt::Key_Escape); }, {}, false},
  };
  for (const auto& c : cases) {
    show(misread_rows());
    w.document().session()->statement.opening_balance = zel::Decimal::from_text(u"1000");
    bool focus_first = false;
    prompts.then([&](QDialog* d) {
      auto* a = static_cast<app::review::AddLineDialog*>(d);
      // The scripted answer runs in place of the user, so the dialog has to be shown and its
      // events handled before it has a focused box and takes keys.
      d->show();
      QApplication::processEvents();
      // With the date selected, the first key typed replaces it instead of being added to it.
      focus_first = d->focusWidget() == a->date() && a->date()->selectedText() == a->date()->text();
      c.keys(a);
      return d->result();
    });
    // Queued after the dialog's own answer, since the question comes up while that answer is still
    // pressing keys.
    for (const auto answer : c.answers) prompts.then(answer);
    w.line_actions().add_missing({}, row(1).txn);
    EXPECT_TRUE(focus_first) << c.what << ": the dialog opens in its first box, its date selected";
    EXPECT_EQ(w.drafts().lines().added.size(), c.added ? 1u : 0u) << c.what;
    for (const auto& seen : prompts.seen()) {
      if (seen.kind != "message") continue;
      EXPECT_EQ(seen.title, "Discard this line?") << c.what;
    }
    // An answer left over would mean that a question expected after Escape was never asked.
    EXPECT_EQ(prompts.left(), 0u) << c.what;
    if (!w.drafts().lines().added.empty()) {
      EXPECT_EQ(w.drafts().lines().added[0]["narration"], "CASH DEPOSIT") << c.what;
      const int id = w.drafts().lines().added[0]["id"].get<int>();
      // The record of added lines is kept apart from the rows and survives show(), so the line is
      // removed here to let the next case count from zero.
      w.line_actions().remove_added(*line_of(w.document().session()->statement, id));
    }
  }
}

TEST_F(LineActionsTest, DismissingAPlaceholderListsItOnce) {
  show(misread_rows());
  w.document().session()->statement.opening_balance = zel::Decimal::from_text(u"1000");
  zel::gaps::insert_gaps(w.document().session()->statement);
  const auto gap =
      std::find_if(w.document().session()->statement.txns.begin(), w.document().session()->statement.txns.end(),
                   [](const auto& t) { return t->origin == u"gap"; });
  ASSERT_NE(gap, w.document().session()->statement.txns.end());
  // The pointer is copied out because dismissing changes the statement's list, after which the
  // iterator can no longer be used.
  const auto placeholder = *gap;
  w.line_actions().dismiss_gap(*placeholder);
  // The second call finds the id already recorded. The dismissed ids form a set, so it stays a
  // single entry.
  w.line_actions().dismiss_gap(*placeholder);
  EXPECT_EQ(w.drafts().lines().dismissed, std::set<int>{placeholder->idx});
  EXPECT_EQ(toast(), "Marked as not a missing line. The balance difference stays in Review. Matching again with Tally\u2026");
  // The balances still differ by 10, so the placeholder would be put back by the next search for
  // gaps if the dismissed id were not respected.
  for (const auto& t : w.document().session()->statement.txns) EXPECT_NE(t->origin, "gap");
}

// ---- Releasing posted marks ----

// A line posted and corrected since is in the register by its key as first
// read: it stays marked posted, and releasing it takes that mark out.
TEST_F(LineActionsTest, ALineCorrectedSincePostedKeepsItsRegisterMarkUntilReleased) {
  auto t = rf::line(1, day(1), "NEFT ACM", "10", "0");
  show({rf::row(t, rc::NEW_VOUCHER, "Rent A/c")});
  w.document().session()->meta.company = "Acme Traders";
  w.document().session()->cfg["tally"]["bank_ledger"] = "HDFC Bank";
  // Recorded before the correction, so the register holds the key made from the narration as it
  // was first read.
  app::posted_register::add("Acme Traders", "HDFC Bank", {*t}, {t->key()}, "stmt.pdf");
  app::review::apply_correction(w.document().session()->statement, *t, day(1), "NEFT ACME", t->debit, t->credit,
                                t->balance);
  // The register is kept for each company and bank ledger, so the box is set to the company the
  // entry was written under.
  w.tally_session().company_box()->addItem("Acme Traders");
  w.tally_session().company_box()->setCurrentText("Acme Traders");
  w.statement_view()._apply_register();
  EXPECT_TRUE(w.line_table().model()->posted_keys.contains(t->key()));
  EXPECT_EQ(w.line_table().model()->progress(row(0)), "posted");

  prompts.then(QMessageBox::Yes);
  w.line_actions().allow_repost({&row(0)});
  EXPECT_TRUE(app::posted_register::load("Acme Traders", "HDFC Bank").entries.empty());
  // Reads the register once more. Clearing the mark in the model alone would not be enough, as
  // this would bring it back.
  w.statement_view()._apply_register();
  EXPECT_EQ(w.line_table().model()->progress(row(0)), "mapped");
}

TEST_F(LineActionsTest, AllowRepostReleasesTheMarkInTheSessionsCompanyRegister) {
  auto posted = rf::line(1, day(1), "NEFT ACME", "10", "0");
  show({rf::row(posted, rc::NEW_VOUCHER, "Rent A/c"), rf::row(rf::line(2, day(2), "B", "10", "0"), rc::NEW_VOUCHER)});
  w.document().session()->meta.company = "Acme Traders";
  w.document().session()->cfg["tally"]["bank_ledger"] = "HDFC Bank";
  app::posted_register::add("Acme Traders", "HDFC Bank", {*posted}, {posted->key()}, "stmt.pdf");
  w.line_table().model()->posted_keys.insert(posted->key(), "01-04-2024 10:00");
  // The company box has moved on to another company meanwhile.
  w.tally_session().company_box()->addItem("Other Co");
  w.tally_session().company_box()->setCurrentText("Other Co");
  // The same line with the same key also stands in the other company's register. Releasing by the
  // company shown in the box would take out this entry and leave the right one.
  app::posted_register::add("Other Co", "HDFC Bank", {*posted}, {posted->key()}, "stmt.pdf");
  EXPECT_FALSE(w.line_actions()._editable(row(0)));

  prompts.then(QMessageBox::No);
  w.line_actions().allow_repost({&row(0)});
  EXPECT_EQ(prompts.seen().back().default_button, QMessageBox::No);
  EXPECT_EQ(prompts.seen().back().text,
            "Allow 1 line(s) to be posted again?\n\nOnly do this after checking Tally's Day Book: if the vouchers ARE "
            "there, posting again creates duplicates.");
  // Refusing keeps the mark, and No is the default, since posting a line twice would make a
  // duplicate voucher.
  EXPECT_TRUE(w.line_table().model()->posted_keys.contains(posted->key()));

  prompts.then(QMessageBox::Yes);
  w.line_actions().allow_repost({&row(0)});
  EXPECT_FALSE(w.line_table().model()->posted_keys.contains(posted->key()));
  EXPECT_TRUE(app::posted_register::load("Acme Traders", "HDFC Bank").entries.empty());
  EXPECT_FALSE(app::posted_register::load("Other Co", "HDFC Bank").entries.empty());
  EXPECT_TRUE(w.line_actions()._editable(row(0)));
  EXPECT_EQ(w.line_table().model()->progress(row(0)), "mapped");
  // The mark belongs to the register and not to the statement, so releasing it leaves nothing in
  // the document to save.
  EXPECT_FALSE(w.document().dirty());
}
