/*
 * Drives the rules page of the main window against a learned_rules.yaml in the test's home folder.
 * The tests write that file, let the page load it through reload() or by navigating to it, change
 * cells and combo boxes as a user would, then compare the file, the labels and the toast with what
 * is expected. Answers to message boxes are queued in prompts before the call that asks. Hit
 * counts come from the open statement, so tests for them open the window, then the statement, then
 * reload the page.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>

#include "app/document/document.h"
#include "app/pages/rules_page.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/toast.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/window_fixture.h"
#include "zel/config/config.h"
#include "zel/pycompat/yaml.h"

using app::main::MainWindow;
using app::pages::RulesPage;
using Json = nlohmann::ordered_json;

namespace {

class RulesPageTest : public WindowTest {
 protected:
  // The window opens on the first call. Later calls return the same page, which has to be told to
  // reload() after the file or the statement has changed.
  RulesPage& page() {
    if (!window) open_window();
    return *qobject_cast<RulesPage*>(window->frame().page_rules);
  }
  QString rules_file() const { return in_home("learned_rules.yaml"); }
  void write_rules(const QByteArray& yaml) const { write_home("learned_rules.yaml", yaml); }
  // Parses the file afresh on each call, so expectations are about what was stored, not what the
  // page holds. The ordered JSON type keeps the keys in file order.
  Json rules_on_disk() const {
    const Json doc = zel::yaml::parse(read_home("learned_rules.yaml"), rules_file());
    return doc.value("rules", Json::array());
  }
  QTableWidget& table() { return *page().table; }
  // Used for columns 2 (direction) and 4 (voucher type), which hold combo boxes. Column 0 carries
  // the check mark for active; the text columns are 1 keyword, 3 ledger, 5 group, 6 hits and 7
  // finding.
  QComboBox* box(int row, int column) { return qobject_cast<QComboBox*>(table().cellWidget(row, column)); }
  QString cell(int row, int column) { return table().item(row, column)->text(); }

  // A statement of ten lines: three card payments, seven salary credits.
  void open_statement(int card = 3, int salary = 7) {
    // The window has to be open already, since the session goes into its document. The first
    // amount is the withdrawal and the second the deposit, so card lines run out and salary lines
    // in.
    std::vector<zel::models::Match> rows;
    int idx = 1;
    for (int i = 0; i < card; ++i)
      rows.push_back(rows_fixtures::row(
          rows_fixtures::line(idx++, QDate(2024, 4, 1), QStringLiteral("POS AMAZON RETAIL"), "100.00", "0"),
          QStringLiteral("NEW_VOUCHER")));
    for (int i = 0; i < salary; ++i)
      rows.push_back(rows_fixtures::row(
          rows_fixtures::line(idx++, QDate(2024, 4, 2), QStringLiteral("NEFT CR ACME SALARY"), "0", "500.00"),
          QStringLiteral("NEW_VOUCHER")));
    window->document().set_session(rows_fixtures::session(std::move(rows)));
    // A second call keeps the model and just loads the new session into it. The session is set
    // first because the load reads it back from the document.
    if (!window->line_table().model()) window->line_table().use_parts({.model = new app::rows::Rows(window.get())});
    window->line_table().model()->load(window->document().session());
  }
};

}  // namespace

// Every kind of stored rule survives a load and an unedited save: fields the
// page cannot show (skip, unknown keys, a company's own voucher type, a
// direction in capitals) and the spelling of the ones it shows.
TEST_F(RulesPageTest, AnUneditedSaveKeepsEveryStoredField) {
  struct Case {
    const char* what;
    const char* yaml;     // one entry of the rules list
    const char* written;  // what the save writes for it, as YAML flow text
  };
  // Where both texts are equal the save must not tidy anything, be it capitals, key order or
  // blanks. The one entry that changes has no keyword: its match TDS\s+REFUND is copied into a
  // keyword key added after ledger.
  const Case cases[] = {
      {"plain rule", "{match: ACME, keyword: ACME, ledger: Acme Ltd}",
       "{match: ACME, keyword: ACME, ledger: Acme Ltd}"},
      {"every shown field",
       "{match: ZOMATO, keyword: ZOMATO, ledger: Staff Welfare, direction: out, vch_type: Payment,"
       " group: Indirect Expenses, active: false}",
       "{match: ZOMATO, keyword: ZOMATO, ledger: Staff Welfare, direction: out, vch_type: Payment,"
       " group: Indirect Expenses, active: false}"},
      {"direction in capitals", "{match: RENT, keyword: RENT, ledger: Rent, direction: IN}",
       "{match: RENT, keyword: RENT, ledger: Rent, direction: IN}"},
      {"a direction the page cannot show", "{match: GST, keyword: GST, ledger: GST Payable, direction: both}",
       "{match: GST, keyword: GST, ledger: GST Payable, direction: both}"},
      {"company voucher type", "{match: SELF, keyword: SELF, ledger: Cash, vch_type: Bank Contra}",
       "{match: SELF, keyword: SELF, ledger: Cash, vch_type: Bank Contra}"},
      {"skip rule without ledger", "{match: REVERSAL, keyword: REVERSAL, skip: true}",
       "{match: REVERSAL, keyword: REVERSAL, skip: true}"},
      {"unknown keys in their place", "{note: from support, match: LIC, keyword: LIC, ledger: Insurance, since: 2024}",
       "{note: from support, match: LIC, keyword: LIC, ledger: Insurance, since: 2024}"},
      {"hand-written pattern", "{match: 'IMPS.*RAVI', keyword: RAVI, ledger: Ravi Traders}",
       "{match: 'IMPS.*RAVI', keyword: RAVI, ledger: Ravi Traders}"},
      {"pattern only gains its keyword", "{match: 'TDS\\s+REFUND', ledger: TDS Receivable}",
       "{match: 'TDS\\s+REFUND', ledger: TDS Receivable, keyword: 'TDS\\s+REFUND'}"},
      {"keyword with blanks keeps its pattern", "{match: 'HDFC.*EMI', keyword: ' HDFC EMI ', ledger: Loan}",
       "{match: 'HDFC.*EMI', keyword: ' HDFC EMI ', ledger: Loan}"},
      {"active written as text", "{match: UBER, keyword: UBER, ledger: Travel, active: 'no'}",
       "{match: UBER, keyword: UBER, ledger: Travel, active: 'no'}"},
  };
  QByteArray file = "rules:\n";
  Json expected = Json::array();
  for (const Case& c : cases) {
    file += QByteArray("- ") + c.yaml + "\n";
    expected.push_back(zel::yaml::parse(QByteArray(c.written), "case"));
  }
  write_rules(file);
  RulesPage& p = page();
  p.reload();
  ASSERT_EQ(table().rowCount(), static_cast<int>(std::size(cases)));
  // Filling the cells and boxes on load must not count as an edit.
  EXPECT_FALSE(p.dirty());
  p.save();
  const Json saved = rules_on_disk();
  ASSERT_EQ(saved.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(saved[i].dump(), expected[i].dump());
  }
}

TEST_F(RulesPageTest, WhatTheRowsShow) {
  write_rules(
      "rules:\n"
      "- {match: RENT, keyword: RENT, ledger: Rent, direction: IN, active: false}\n"
      "- {match: SELF, keyword: SELF, ledger: Cash, vch_type: Bank Contra, group: Cash-in-Hand}\n"
      "- {match: 'TDS\\s+REFUND', ledger: TDS Receivable, direction: sideways}\n");
  page().reload();
  EXPECT_EQ(table().item(0, 0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(box(0, 2)->currentText(), "In");
  // The rule's own voucher type has to be among the box's entries, next to Auto, for the row to
  // show it.
  EXPECT_EQ(box(1, 4)->currentText(), "Bank Contra");
  EXPECT_EQ(box(1, 4)->count(), 6);
  EXPECT_EQ(cell(1, 5), "Cash-in-Hand");
  EXPECT_EQ(cell(2, 1), "TDS\\s+REFUND");
  // A direction the page does not know is shown as Both; the file keeps its own word as long as
  // the box is left alone.
  EXPECT_EQ(box(2, 2)->currentText(), "Both");
  EXPECT_EQ(box(0, 4)->currentText(), "Auto");
  EXPECT_TRUE(page().count->text().startsWith(QStringLiteral("3 saved rule(s) \u00B7 ")));
  EXPECT_TRUE(page().count->text().endsWith(QStringLiteral(" built-in in config.yaml")));
}

TEST_F(RulesPageTest, EditsReplaceOnlyWhatWasEdited) {
  write_rules(
      "rules:\n"
      "- {match: 'IMPS.*RAVI', keyword: RAVI, ledger: Ravi Traders, skip: false, vch_type: Bank Contra, x: 1}\n"
      "- {match: ACME, keyword: ACME, ledger: Acme Ltd, direction: out, group: Sundry Creditors}\n"
      "- {match: OLD, keyword: OLD, ledger: Old Ledger}\n");
  RulesPage& p = page();
  p.reload();
  table().item(0, 1)->setText(QStringLiteral("RAVI & SONS"));  // a new keyword: a literal pattern
  // Default choices are stored by leaving the key out: Auto removes vch_type, Both on the next row
  // removes direction, and a group of blanks removes group. Unticking the check mark does the
  // opposite and adds active: false.
  box(0, 4)->setCurrentText(QStringLiteral("Auto"));
  box(1, 2)->setCurrentText(QStringLiteral("Both"));
  table().item(1, 5)->setText(QStringLiteral("  "));
  table().item(1, 0)->setCheckState(Qt::Unchecked);
  table().item(2, 3)->setText(QString());  // a cleared ledger drops the rule
  EXPECT_TRUE(p.dirty());
  p.add_row();  // never filled: left out
  p.add_row();
  // Three loaded rows plus two new ones put the last at index 4. The save keeps rows 0, 1 and 4:
  // row 2 has lost its ledger and row 3 stays empty.
  const int added = table().rowCount() - 1;
  table().item(added, 1)->setText(QStringLiteral(" A.B CO "));
  table().item(added, 3)->setText(QStringLiteral("AB Co"));
  box(added, 2)->setCurrentText(QStringLiteral("In"));
  p.save();

  const Json saved = rules_on_disk();
  ASSERT_EQ(saved.size(), 3u);
  // The new pattern escapes blanks and the ampersand, and JSON doubles each backslash. The keys
  // the page does not show, skip and x, stay although the rule was edited.
  EXPECT_EQ(saved[0].dump(),
            R"({"match":"RAVI\\ \\&\\ SONS","keyword":"RAVI & SONS","ledger":"Ravi Traders","skip":false,"x":1})");
  EXPECT_EQ(saved[1].dump(), R"({"match":"ACME","keyword":"ACME","ledger":"Acme Ltd","active":false})");
  EXPECT_EQ(saved[2].dump(), R"({"match":"A\\.B\\ CO","keyword":"A.B CO","ledger":"AB Co","direction":"in"})");
  EXPECT_EQ(window->frame().toast->msg->text(),
            QStringLiteral("3 rule(s) saved. They apply the next time a statement is analysed."));
  EXPECT_EQ(table().rowCount(), 3);
  EXPECT_FALSE(p.dirty());
}

// What counts is whether the keyword differs from the stored one at the save, not whether the cell
// was touched. Otherwise this detour would replace IMPS.*RAVI by the plain text RAVI.
TEST_F(RulesPageTest, EditingAKeywordBackKeepsThePattern) {
  write_rules("rules:\n- {match: 'IMPS.*RAVI', keyword: RAVI, ledger: Ravi Traders}\n");
  page().reload();
  table().item(0, 1)->setText(QStringLiteral("RAVI X"));
  table().item(0, 1)->setText(QStringLiteral("RAVI"));
  page().save();
  EXPECT_EQ(rules_on_disk()[0]["match"], "IMPS.*RAVI");
}

TEST_F(RulesPageTest, AFileThatCannotBeReadIsNeverOverwritten) {
  const QByteArray broken = "rules: [ {match: ACME, ledger: \n";
  write_rules(broken);
  RulesPage& p = page();
  p.reload();
  EXPECT_EQ(table().rowCount(), 0);
  EXPECT_TRUE(p.count->text().contains("could not be read"));
  // The page still takes new rows after the failed load, so a complete rule is waiting and the
  // save has something it could write.
  p.add_row();
  table().item(0, 1)->setText(QStringLiteral("NEW"));
  table().item(0, 3)->setText(QStringLiteral("New Ledger"));
  prompts.then(QMessageBox::Ok);
  p.save();
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(prompts.seen()[0].text.contains(rules_file()));
  EXPECT_EQ(read_home("learned_rules.yaml"), broken);
}

TEST_F(RulesPageTest, SavingOverAHandEditedFileKeepsItAsideAndSaysWhere) {
  // The entry without match gets no row and is gone after the save, so the old text has to be kept
  // somewhere.
  const QByteArray edited = "rules:\n- {match: ACME, keyword: ACME, ledger: Acme Ltd}\n- {ledger: no match}\nnotes: mine\n";
  write_rules(edited);
  RulesPage& p = page();
  p.reload();
  ASSERT_EQ(table().rowCount(), 1);
  prompts.then(QMessageBox::Ok);
  p.save();
  const QStringList aside = QDir(home).entryList({"learned_rules.yaml.set-aside-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(read_home(aside[0]), edited);
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen()[0].text.contains(QDir::toNativeSeparators(in_home(aside[0]))))
      << prompts.seen()[0].text.toStdString();
  EXPECT_EQ(rules_on_disk().size(), 1u);
}

TEST_F(RulesPageTest, UnsavedEditsSurviveLeavingThePageAndAreAskedAboutOnAClientSwitch) {
  write_rules("rules:\n- {match: ACME, keyword: ACME, ledger: Acme Ltd}\n");
  MainWindow& w = open_window();
  w.nav(1);
  table().item(0, 3)->setText(QStringLiteral("Acme Traders"));
  w.nav(2);
  w.nav(1);
  EXPECT_EQ(cell(0, 3), "Acme Traders");  // the same, unchanged file: the edit stays

  // Another client's rules take the page: the user is asked first, and Yes
  // writes the edit to the file it belongs to.
  const QString other = QDir(home).filePath("other_rules.yaml");
  // This setting tells the page which file to load, so changing it acts as the switch to another
  // client.
  w.preferences().cfg["_learned_path"] = other.toStdString();
  prompts.then(QMessageBox::Yes);
  page().reload();
  // The setting points to the other file by now, yet the edit lands in the old one: the page has
  // to save to the path it loaded from.
  EXPECT_EQ(rules_on_disk()[0]["ledger"], "Acme Traders");
  EXPECT_EQ(table().rowCount(), 0);
  EXPECT_FALSE(page().dirty());

  // No drops the edit.
  page().add_row();
  table().item(0, 1)->setText(QStringLiteral("X"));
  w.preferences().cfg["_learned_path"] = rules_file().toStdString();
  prompts.then(QMessageBox::No);
  page().reload();
  EXPECT_FALSE(QFile::exists(other));
  EXPECT_EQ(cell(0, 3), "Acme Traders");
}

TEST_F(RulesPageTest, ARuleRememberedElsewhereMeanwhileIsNotOverwrittenSilently) {
  write_rules("rules:\n- {match: ACME, keyword: ACME, ledger: Acme Ltd}\n");
  MainWindow& w = open_window();
  w.nav(1);
  table().item(0, 3)->setText(QStringLiteral("Acme Traders"));
  // This writes to the rules file behind the page, whose edit is still unsaved. Coming back finds
  // a changed file and asks; No gives up the edit and loads both rules.
  zel::config::add_learned(w.preferences().cfg, QStringLiteral("ZOMATO"), QStringLiteral("Staff Welfare"));
  prompts.then(QMessageBox::No);
  w.nav(1);
  EXPECT_EQ(table().rowCount(), 2);
  EXPECT_EQ(cell(0, 1), "ZOMATO");
}

TEST_F(RulesPageTest, DeleteAsksAndSavesAtOnce) {
  write_rules("rules:\n- {match: A1, keyword: A1, ledger: L}\n- {match: B2, keyword: B2, ledger: L}\n"
              "- {match: C3, keyword: C3, ledger: L}\n");
  RulesPage& p = page();
  p.reload();
  p.delete_selected();  // nothing selected: no question
  table().selectRow(0);
  // Rows 0 and 2 are selected with a gap between them. Removing row 0 first would move C3 up to
  // index 1, so the deletion must allow for that shift.
  table().selectionModel()->select(table().model()->index(2, 1),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  prompts.then(QMessageBox::No).then(QMessageBox::Yes);
  p.delete_selected();
  EXPECT_EQ(table().rowCount(), 3);
  p.delete_selected();
  EXPECT_EQ(prompts.seen().back().text, "Delete 2 rule(s)? Lines already mapped keep their ledger.");
  ASSERT_EQ(table().rowCount(), 1);
  EXPECT_EQ(cell(0, 1), "B2");
  // The answer was the decision: a deleted rule does not come back after a restart.
  ASSERT_EQ(rules_on_disk().size(), 1u);
  EXPECT_EQ(rules_on_disk()[0]["keyword"], "B2");
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(window->frame().toast->msg->text(), "2 rule(s) deleted.");
}

TEST_F(RulesPageTest, UnsavedChangesAreMarkedAboveTheTable) {
  write_rules("rules:\n- {match: A1, keyword: A1, ledger: L}\n");
  RulesPage& p = page();
  p.reload();
  EXPECT_FALSE(p.count->text().contains("not saved"));
  table().item(0, 3)->setText(QStringLiteral("Rent"));
  EXPECT_TRUE(p.count->text().endsWith(QStringLiteral(" \u00B7 changes not saved yet")));
  p.save();
  EXPECT_FALSE(p.count->text().contains("not saved"));
}

TEST_F(RulesPageTest, HitsAndFindings) {
  struct Case {
    const char* rule;
    const char* count;
    const char* check;
  };
  // Matching ignores case, and a direction narrows the hits: AMAZON with in finds nothing because
  // the card lines are withdrawals. NEFT is on more than half of the lines but is reported as too
  // general, so that finding goes before the broad share.
  const Case cases[] = {
      {"{match: AMAZON, keyword: AMAZON, ledger: L}", "3 of 10", "\u26A0 Broad - 30% of lines"},
      {"{match: AMAZON, keyword: AMAZON, ledger: L, direction: in}", "0 of 10", "OK"},
      {"{match: amazon, keyword: amazon, ledger: L, direction: OUT}", "3 of 10", "\u26A0 Broad - 30% of lines"},
      {"{match: 'SALAR', keyword: 'SALAR', ledger: L, direction: out}", "0 of 10", "OK"},
      {"{match: NEFT, keyword: NEFT, ledger: L}", "6 of 10", "\u26A0 Too general - not a payee's name"},
      {"{match: '(ACME', keyword: NEFT, ledger: L}", "-", "\u26A0 Pattern not valid"},
      {"{match: ZZZ, keyword: ZZZ, ledger: L}", "0 of 10", "OK"},
      {"{match: '(a+)+$', keyword: RUNAWAY, ledger: L}", "-", "\u26A0 Pattern not valid"},
  };
  QByteArray file = "rules:\n";
  for (const Case& c : cases) file += QByteArray("- ") + c.rule + "\n";
  write_rules(file);
  open_window();
  // A narration on which the runaway pattern gives up.
  open_statement();
  // The line changed is a salary credit, so NEFT finds 6 lines and not 7. The nested repeats can
  // split forty a's in 2^39 ways and the final b makes them all fail, so the search must stop at a
  // limit.
  window->document().session()->statement.txns.back()->narration = QString(40, u'a') + u'b';
  page().reload();
  for (int r = 0; r < static_cast<int>(std::size(cases)); ++r) {
    SCOPED_TRACE(cases[r].rule);
    EXPECT_EQ(cell(r, 6), cases[r].count);
    EXPECT_EQ(cell(r, 7), QString::fromUtf8(cases[r].check));
    // The flag is set in rows 0, 2, 4, 5 and 7, which gives the 5 in the label below.
    EXPECT_EQ(table().item(r, 7)->data(Qt::UserRole).toBool(), QString::fromUtf8(cases[r].check) != "OK");
  }
  EXPECT_TRUE(page().count->text().endsWith(QStringLiteral(" \u00B7 5 need checking")));
}

TEST_F(RulesPageTest, TheBroadShareIsStrictAndRoundsHalvesToEven) {
  struct Case {
    int hits, lines;
    const char* check;
  };
  // A share of exactly 20% is still fine. The limit is tested before rounding: 41 of 200 is 20.5%,
  // which is over it although the label says 20%. Halves go to the even neighbour, so 62.5 becomes
  // 62 and 37.5 becomes 38.
  const Case cases[] = {{2, 10, "OK"},
                        {1, 5, "OK"},
                        {3, 15, "OK"},
                        {5, 8, "\u26A0 Broad - 62% of lines"},
                        {3, 8, "\u26A0 Broad - 38% of lines"},
                        {41, 200, "\u26A0 Broad - 20% of lines"}};
  write_rules("rules:\n- {match: AMAZON, keyword: AMAZON, ledger: L}\n");
  open_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    open_statement(c.hits, c.lines - c.hits);
    page().reload();
    EXPECT_EQ(cell(0, 6), QString::number(c.hits) + " of " + QString::number(c.lines));
    EXPECT_EQ(cell(0, 7), QString::fromUtf8(c.check));
  }
}

TEST_F(RulesPageTest, WithoutAStatementCountsAreDashes) {
  write_rules("rules:\n- {match: ACME, keyword: ACME, ledger: L}\n- {match: ab, keyword: ab, ledger: L}\n");
  page().reload();
  EXPECT_EQ(cell(0, 6), "-");
  EXPECT_EQ(cell(0, 7), "OK");
  // This finding depends on the rule alone and needs no statement; an empty new row gets none.
  EXPECT_EQ(cell(1, 7), QStringLiteral("\u26A0 Too general - not a payee's name"));
  page().add_row();
  EXPECT_EQ(cell(2, 6), "-");
  EXPECT_EQ(cell(2, 7), "OK");
}

TEST_F(RulesPageTest, TestOnStatementSearchesTheStatementPage) {
  write_rules("rules:\n- {match: 'AMAZON.*', keyword: AMAZON, ledger: L}\n- {match: ACME, keyword: ACME, ledger: L}\n");
  MainWindow& w = open_window();
  w.nav(1);
  page().test_selected();
  EXPECT_EQ(w.frame().toast->msg->text(), "Open a statement and select a rule to test it.");
  open_statement();
  table().selectRow(1);
  table().selectionModel()->select(table().model()->index(0, 1),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The search takes the keyword as it stands in the cell, trimmed and not yet saved, not the
  // stored pattern AMAZON.*.
  table().item(0, 1)->setText(QStringLiteral("  AMAZON RETAIL "));
  page().test_selected();
  EXPECT_EQ(w.frame().stack->currentWidget(), w.frame().page_statement);
  EXPECT_EQ(w.line_table().search()->text(), "AMAZON RETAIL");
  EXPECT_TRUE(w.frame().toast->msg->text().startsWith("Lines containing 'AMAZON RETAIL' - "));
  EXPECT_EQ(w.line_table().proxy()->dir, "all");

  // A rule kept for deposits shows only deposits.
  w.nav(1);
  box(0, 2)->setCurrentIndex(1);
  page().test_selected();
  EXPECT_EQ(w.line_table().proxy()->dir, "in");
}
