/*
 * Checks the History page, which merges the statements recorded without a client and those under
 * each client into one table. The records are written to the settings file before the window
 * opens, and going to page 4 shows them. Tests then filter, search, remove or open rows and
 * compare the cells by column: 1 is the client, 2 the file name, 7 the state. Row numbers refer to
 * the list as sorted and filtered at that moment, so they shift after a removal.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include "app/pages/history_page.h"
#include "app/pages/settings_page.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "tests/support/window_fixture.h"

using app::pages::HistoryPage;
using Json = nlohmann::ordered_json;

namespace {

// The helpers look the table up through the window on each call, so a window must be open before
// they are used.
class HistoryPageTest : public WindowTest {
 protected:
  // Two clients (one without a name) and statements opened with and without
  // a client; "gone.pdf" no longer exists.
  HistoryPage& open_history() {
    for (const char* name : {"april.pdf", "may.PDF", "june.xlsx", "shared.pdf"}) write_home(name, "x");
    // Builds one record; fields passed in extra are added to the path and date. Without extra the
    // record has no line counts at all, which the page must cope with.
    const auto record = [this](const char* name, const char* opened, Json extra = Json::object()) {
      Json r = {{"path", in_home(name).toStdString()}, {"opened", opened}};
      for (const auto& [k, v] : extra.items()) r[k] = v;
      return r;
    };
    // In this notation a list made only of pairs that start with a string becomes a JSON object,
    // and other lists, such as those of records, become arrays. shared.pdf is recorded twice on
    // purpose, for Acme on 01-04 and without a client on 02-04.
    Json settings = {
        {"clients",
         {{"acme", {{"name", "Acme Traders"},
                    {"recent",
                     {record("april.pdf", "05-04-2024 10:00",
                             {{"lines", 10}, {"done", 4}, {"bank", "HDFC ••1234"}, {"company", "Acme Ltd"}}),
                      record("shared.pdf", "01-04-2024 09:00", {{"lines", 3}, {"done", 3}})}}}},
          {"c2", {{"name", ""}, {"recent", {record("june.xlsx", "07-06-2024 08:00", {{"lines", 5}, {"done", 5}})}}}},
          {"empty", {{"name", "Quiet Co"}}}}},
        {"recent",
         {record("may.PDF", "02-05-2024 12:00", {{"lines", 0}, {"done", 0}}), record("gone.pdf", "01-01-2024 00:00"),
          record("shared.pdf", "02-04-2024 09:00")}}};
    write_home("app_settings.json", QByteArray::fromStdString(settings.dump()));
    open_window();
    auto& page = *qobject_cast<HistoryPage*>(window->frame().page_history);
    window->nav(4);
    return page;
  }
  QTableWidget& table() { return *qobject_cast<HistoryPage*>(window->frame().page_history)->table; }
  QStringList column(int c) {
    QStringList texts;
    // item() is null for a cell that was never filled, so this needs an item in each row of the
    // column.
    for (int r = 0; r < table().rowCount(); ++r) texts << table().item(r, c)->text();
    return texts;
  }
};

}  // namespace

TEST_F(HistoryPageTest, ListsEveryStatementOnceNewestFirst) {
  HistoryPage& p = open_history();
  EXPECT_EQ(p.who->currentText(), "All clients");
  // The order goes by date, not by the text of the date: compared as text, 05-04-2024 would come
  // before 02-05-2024 and april.pdf before may.PDF. shared.pdf appears once, through its newer
  // record.
  EXPECT_EQ(column(2), (QStringList{"june.xlsx", "may.PDF", "april.pdf", "shared.pdf", "gone.pdf"}));
  EXPECT_EQ(column(1), (QStringList{"c2", "(no client)", "Acme Traders", "(no client)", "(no client)"}));
  // June has 5 of 5 lines done and counts as posted; May with 0 of 0 does not. shared.pdf reads
  // "Not posted" because the newer record has no counts, although the older one says 3 of 3. A
  // missing file outranks the counts.
  EXPECT_EQ(column(7), (QStringList{"Posted", "Not posted", "Partial \u00B7 4 of 10 done", "Not posted", "File moved"}));
  EXPECT_EQ(column(3)[2], "HDFC ••1234");
  EXPECT_EQ(column(5)[4], "0");
  EXPECT_EQ(table().item(2, 7)->foreground().color(), QColor(app::theme::STATUS.find("needs")->fg));
  EXPECT_EQ(table().item(0, 2)->toolTip(), in_home("june.xlsx"));
  EXPECT_EQ(p.count->text(), "5 statement(s)");
  EXPECT_EQ(table().currentRow(), 0);
  QStringList filters;
  for (int i = 0; i < p.who->count(); ++i) filters << p.who->itemText(i);
  // Quiet Co is offered although it has no statements, and the client with an empty name goes by
  // its id, c2.
  EXPECT_EQ(filters, (QStringList{"All clients", "(no client)", "Acme Traders", "c2", "Quiet Co"}));
}

TEST_F(HistoryPageTest, FilterAndSearch) {
  HistoryPage& p = open_history();
  p.who->setCurrentIndex(1);
  EXPECT_EQ(column(2), (QStringList{"may.PDF", "shared.pdf", "gone.pdf"}));
  // Spaces around the search text are dropped and case is ignored, so "  PDF " finds both may.PDF
  // and shared.pdf, within the client filter still set.
  p.find->setText(QStringLiteral("  PDF "));
  EXPECT_EQ(column(2), (QStringList{"may.PDF", "shared.pdf", "gone.pdf"}));
  p.find->setText(QDir(home).dirName());  // folder names are not searched
  EXPECT_EQ(table().rowCount(), 0);
  EXPECT_EQ(p.count->text(), "0 statement(s)");
  p.open_selected();  // nothing current: nothing happens
  p.forget();
  // Cleared first, so that the empty list below comes from the client filter and not from the old
  // search.
  p.find->clear();
  p.who->setCurrentIndex(p.who->findText("Quiet Co"));
  EXPECT_EQ(p.count->text(), "0 statement(s)");
}

TEST_F(HistoryPageTest, TheFilterKeepsAChoiceButAllClientsGivesWayToTheCurrentClient) {
  HistoryPage& p = open_history();
  p.who->setCurrentIndex(1);
  // Leaving the page and coming back makes it set up its filter again.
  window->nav(0);
  window->nav(4);
  EXPECT_EQ(p.who->currentText(), "(no client)");
  p.who->setCurrentIndex(0);
  window->preferences().settings["client"] = "acme";
  window->nav(0);
  window->nav(4);
  EXPECT_EQ(p.who->currentText(), "Acme Traders");
  // shared.pdf is missing although Acme has a record of it: duplicates are settled before the
  // filter applies, and the newest record belongs to no client.
  EXPECT_EQ(column(2), (QStringList{"april.pdf"}));
}

TEST_F(HistoryPageTest, RemoveDropsTheEntryFromItsOwnListOnly) {
  HistoryPage& p = open_history();
  table().setCurrentCell(1, 0);
  p.forget();  // may.PDF, without a client
  EXPECT_EQ(column(2), (QStringList{"june.xlsx", "april.pdf", "shared.pdf", "gone.pdf"}));
  EXPECT_EQ(table().currentRow(), 0);
  // Rows have moved up after the first removal, so row 2 is now shared.pdf.
  table().setCurrentCell(2, 0);
  p.forget();  // shared.pdf of no client: Acme's older record shows now
  EXPECT_EQ(column(2), (QStringList{"june.xlsx", "april.pdf", "shared.pdf", "gone.pdf"}));
  EXPECT_EQ(column(1)[2], "Acme Traders");
  const Json stored = Json::parse(read_home("app_settings.json").toStdString());
  // Three records without a client less the two removed leave gone.pdf; Acme's two are untouched.
  EXPECT_EQ(stored["recent"].size(), 1u);
  EXPECT_EQ(stored["clients"]["acme"]["recent"].size(), 2u);
}

TEST_F(HistoryPageTest, OpeningAMovedFileTellsTheUser) {
  HistoryPage& p = open_history();
  table().setCurrentCell(4, 0);
  // Queued first because the box is raised, and must be answered, inside open_selected().
  prompts.then(QMessageBox::Ok);
  p.open_selected();
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].title, "History");
  EXPECT_EQ(prompts.seen()[0].text, "This file is no longer there:\n" + in_home("gone.pdf"));
  EXPECT_EQ(window->frame().stack->currentWidget(), window->frame().page_history);
}

TEST_F(HistoryPageTest, OpeningAStatementOfAnotherClientSwitchesToIt) {
  HistoryPage& p = open_history();
  window->tally_session().client_box()->clear();
  // Each item carries the client's id as its data, which is what a record's client is matched
  // against; the visible name is not enough.
  window->tally_session().client_box()->addItem("No client", QString());
  window->tally_session().client_box()->addItem("Acme Traders", QStringLiteral("acme"));
  window->tally_session().client_box()->addItem("c2", QStringLiteral("c2"));
  // The files are stand-ins, not statements: each open ends in the read's error box.
  prompts.then(QMessageBox::Ok).then(QMessageBox::Ok);
  table().setCurrentCell(2, 0);  // april.pdf of Acme
  QTest::keyClick(p.table, Qt::Key_Return);
  EXPECT_EQ(window->tally_session().client_box()->currentData().toString(), "acme");
  EXPECT_EQ(window->frame().stack->currentWidget(), window->frame().page_statement);

  // A statement opened without a client, or one of a removed client, leaves
  // the client box alone.
  window->nav(4);
  // Index 2 is c2, the third item added above. With it gone the box has no entry to switch to.
  window->tally_session().client_box()->removeItem(2);
  table().setCurrentCell(0, 0);  // june.xlsx of c2
  // The Enter key of the number pad has its own key code, so it is tried apart from Return.
  QTest::keyClick(p.table, Qt::Key_Enter);
  EXPECT_EQ(window->tally_session().client_box()->currentData().toString(), "acme");
}

TEST_F(HistoryPageTest, ReturnInTheSearchBoxOpensNothing) {
  HistoryPage& p = open_history();
  // The first row is current after opening the page, so a Return that reached the table would open
  // a statement and leave History.
  QTest::keyClick(p.find, Qt::Key_Return);
  EXPECT_EQ(window->frame().stack->currentWidget(), window->frame().page_history);
}

TEST_F(HistoryPageTest, NoHistoryAtAll) {
  open_window();
  window->nav(4);
  auto& p = *qobject_cast<HistoryPage*>(window->frame().page_history);
  EXPECT_EQ(p.table->rowCount(), 0);
  EXPECT_EQ(p.count->text(), "0 statement(s)");
  // Qt's value for no current row, the state in which opening and removing do nothing.
  EXPECT_EQ(p.table->currentRow(), -1);
}

// A statement left partly posted is still in History however many statements
// were finished after it; how many finished ones are kept is a setting.
TEST_F(HistoryPageTest, AStatementStillBeingPostedOutlastsTheFinishedOnes) {
  Json recent = Json::array();
  for (int day = 28; day >= 1; --day) {
    const QString name = QStringLiteral("done%1.pdf").arg(day);
    write_home(name, "x");
    // The day is padded to two digits to fit the date format, so day 5 gives 05-05-2024, while the
    // file name stays done5.pdf.
    recent.push_back({{"path", in_home(name).toStdString()},
                      {"opened", QStringLiteral("%1-05-2024 10:00").arg(day, 2, 10, QChar(u'0')).toStdString()},
                      {"lines", 17},
                      {"done", 17}});
  }
  write_home("partly.pdf", "x");
  // Opened a month before the oldest finished statement, so a limit that went by age alone would
  // drop this one first.
  recent.push_back({{"path", in_home("partly.pdf").toStdString()}, {"opened", "01-04-2024 10:00"}, {"lines", 17},
                    {"done", 12}});
  write_home("app_settings.json", QByteArray::fromStdString(Json{{"recent", recent}}.dump()));
  open_window();
  auto& settings = *qobject_cast<app::pages::SettingsPage*>(window->frame().page_settings);
  // The default of 30 is above the 28 finished statements, so none is lost before the setting
  // changes.
  EXPECT_EQ(settings.finished_kept->value(), 30);
  settings.finished_kept->setValue(2);
  settings.save();
  window->nav(4);
  // With the limit at 2, the two newest finished statements stay and the other 26 go. partly.pdf
  // does not count towards the limit, which is why three rows remain.
  EXPECT_EQ(column(2), (QStringList{"done28.pdf", "done27.pdf", "partly.pdf"}));
  EXPECT_EQ(column(7).last(), "Partial \u00B7 12 of 17 done");
}
