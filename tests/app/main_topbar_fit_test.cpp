// The top bar on a 1366×768 laptop at 100, 125 and 150 %: the client,
// company and bank-ledger boxes show a long name whole while there is room
// and its start and end otherwise, never only its tail; the connection pill
// and the theme button keep their words.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <set>

#include "app/tally_session/tally_session.h"
#include "app/widgets/name_box.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"

namespace {


const QString CLIENT = QStringLiteral("Shree Ganesh Cold Storage");
const QString COMPANY = QStringLiteral("Shree Ganesh Cold Storage Pvt Ltd (2025-26)");
const QString LEDGER = QStringLiteral("HDFC Bank A/c 50100012345678");

class TopBarFit : public WindowTest {
 protected:
  void SetUp() override {
    open_window();
    auto& tally = window->tally_session();
    tally.client_box()->addItem(CLIENT);
    tally.company_box()->addItem(COMPANY);
    tally.ledger_box()->addItem(LEDGER);
    tally.ledger_box()->setCurrentIndex(0);
    tally.conn_pill()->setText(QStringLiteral("Tally connected"));
    window->show();
  }
  static void settle() {
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  }
  QFrame* bar() { return window->findChild<QFrame*>(QStringLiteral("TopBar")); }
};

// What a box draws of `name`: all of it, or its start and its end around "…".
void expect_both_ends(const QString& shown, const QString& name, int least) {
  SCOPED_TRACE(shown.toStdString());
  if (shown == name) return;
  const qsizetype cut = shown.indexOf(QChar(0x2026));
  ASSERT_GT(cut, 0) << "only the tail of the name";
  ASSERT_LT(cut, shown.size() - 1) << "only the head of the name";
  EXPECT_TRUE(name.startsWith(shown.left(cut)));
  EXPECT_TRUE(name.endsWith(shown.mid(cut + 1)));
  EXPECT_GE(shown.size() - 1, least) << "too little of the name to tell it apart";
}

}  // namespace

TEST_F(TopBarFit, NamesShowTheirStartAndEndAndThePillItsWords) {
  auto& tally = window->tally_session();
  const std::pair<QComboBox*, QString> boxes[] = {
      {tally.client_box(), CLIENT}, {tally.company_box(), COMPANY}, {tally.ledger_box(), LEDGER}};
  for (const int percent : {100, 125, 150}) {
    SCOPED_TRACE(percent);
    on_laptop(percent);
    settle();
    for (QWidget* part : bar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!part->isVisibleTo(window.get())) continue;
      SCOPED_TRACE(part->metaObject()->className());
      EXPECT_GE(part->width(), part->minimumSizeHint().width()) << part->property("text").toString().toStdString();
      EXPECT_LE(part->x() + part->width(), bar()->width());
    }
    EXPECT_GE(tally.conn_pill()->width(), tally.conn_pill()->sizeHint().width()) << "the pill's words whole";
    for (const auto& [box, name] : boxes) {
      EXPECT_EQ(box->currentText(), name) << "the name itself stays whole";
      expect_both_ends(static_cast<app::widgets::NameBox*>(box)->shown_text(), name, 9);
    }
  }
  // With room, every name is shown whole.
  window->resize(1920, 1040);
  settle();
  for (const auto& [box, name] : boxes) EXPECT_EQ(static_cast<app::widgets::NameBox*>(box)->shown_text(), name);
}

// A development run against the demo Tally: the demo mark and the Tally chip
// keep their words at every scale (the mark at least its first two), the
// theme button at least its symbol, and the boxes still both ends of a name.
TEST_F(TopBarFit, TheChipsKeepTheirWordsAt100125And150Percent) {
  qputenv("KORVANE_DEMO_TALLY", "1");
  window.reset();
  SetUp();
  qunsetenv("KORVANE_DEMO_TALLY");
  auto* mark = window->findChild<QLabel*>(QStringLiteral("DemoTallyMark"));
  ASSERT_NE(mark, nullptr);
  QPushButton* pill = window->tally_session().conn_pill();
  for (const int percent : {100, 125, 150}) {
    SCOPED_TRACE(percent);
    on_laptop(percent);
    settle();
    EXPECT_TRUE(mark->text().startsWith(QStringLiteral("Demo Tally")));
    for (QWidget* chip : {static_cast<QWidget*>(mark), static_cast<QWidget*>(pill)}) {
      EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->property("text").toString().toStdString();
      EXPECT_LE(chip->x() + chip->width(), bar()->width());
    }
    QPushButton* theme = window->findChild<QPushButton*>(QStringLiteral("ThemeBtn"));
    EXPECT_GE(theme->width(), theme->sizeHint().width());
    EXPECT_LE(theme->x() + theme->width(), bar()->width());
    expect_both_ends(static_cast<app::widgets::NameBox*>(window->tally_session().company_box())->shown_text(), COMPANY,
                     9);
  }
  // With room, the mark and the button say it all again.
  window->resize(1920, 1040);
  settle();
  EXPECT_EQ(mark->text(), QStringLiteral("Demo Tally - not your books"));
  EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("ThemeBtn"))->text().endsWith(QStringLiteral("Dark")));
}

// The boxes stand where they stood whichever page is shown: the page's name
// before them does not push them along.
TEST_F(TopBarFit, TheBoxesStayInPlaceFromPageToPage) {
  window->resize(1920, 1040);
  settle();
  QWidget* client = window->tally_session().client_box();
  std::set<int> places;
  for (const int page : {0, 1, 2, 4, 0}) {
    window->nav(page);
    settle();
    places.insert(client->mapTo(window.get(), QPoint(0, 0)).x());
  }
  EXPECT_EQ(places.size(), 1u);
}

// While the user types in the ledger box it shows what is typed, as typed.
TEST_F(TopBarFit, TheLedgerBoxShowsTheWholeTextWhileTyping) {
  on_laptop(150);
  settle();
  show_active();
  auto* ledger = static_cast<app::widgets::NameBox*>(window->tally_session().ledger_box());
  EXPECT_NE(ledger->shown_text(), LEDGER);
  ledger->lineEdit()->setFocus();
  EXPECT_EQ(ledger->shown_text(), LEDGER);
}

// A demo run's short names in the bar beside a long one, or beside an empty
// box: a short name is never cut while a longer one could give letters, and
// an empty box takes only its placeholder's room. Whatever is cut, the boxes
// it is cut in are the widest.
TEST_F(TopBarFit, ShortNamesStayWholeWhileLongOnesGive) {
  qputenv("KORVANE_DEMO_TALLY", "1");
  window.reset();
  open_window();
  qunsetenv("KORVANE_DEMO_TALLY");
  auto& tally = window->tally_session();
  struct Case {
    int percent;
    QString client;  // empty: no client chosen
    QStringList whole;
  };
  const QString company = QStringLiteral("Demo Traders");
  const QString ledger = QStringLiteral("Marrow Bank A/c 5678");
  const Case cases[] = {{150, CLIENT, {company}},
                        {125, QString(), {company, ledger}},
                        {150, QString(), {company, ledger}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %, client '%2'").arg(c.percent).arg(c.client).toStdString());
    tally.client_box()->clear();
    if (!c.client.isEmpty()) tally.client_box()->addItem(c.client);
    tally.company_box()->clear();
    tally.company_box()->addItem(company);
    tally.ledger_box()->clear();
    tally.ledger_box()->addItem(ledger);
    tally.ledger_box()->setCurrentIndex(0);
    tally.conn_pill()->setText(QStringLiteral("Tally connected"));
    window->show();
    on_laptop(c.percent);
    settle();
    const std::vector<app::widgets::NameBox*> boxes = {static_cast<app::widgets::NameBox*>(tally.client_box()),
                                                       static_cast<app::widgets::NameBox*>(tally.company_box()),
                                                       static_cast<app::widgets::NameBox*>(tally.ledger_box())};
    for (const QString& name : c.whole) {
      const auto at = std::find_if(boxes.begin(), boxes.end(), [&](auto* box) { return box->currentText() == name; });
      ASSERT_NE(at, boxes.end());
      EXPECT_EQ((*at)->shown_text(), name);
    }
    for (auto* cut : boxes) {
      if (cut->currentIndex() < 0 || cut->shown_text() == cut->currentText()) continue;
      for (auto* other : boxes)
        EXPECT_LE(other->width(), cut->width() + 1)
            << other->shown_text().toStdString() << " is wider than the cut " << cut->shown_text().toStdString();
    }
  }
}
