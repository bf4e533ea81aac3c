// A statement of an account the demo books do not name, in a period they hold
// no vouchers for: every refusal on the way to Tally names a button the
// statement page shows, and each banner that stops posting leads on from
// there, until the lines are in Tally. The ledger question is answered once.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "app/dialogs/bank_ledger_dialog.h"
#include "app/document/document.h"
#include "app/posting/posting.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/journey_fixture.h"
#include "tests/support/fake_tally_demo.h"

namespace {

const QByteArray AXIS_CSV =
    "Axis Bank\n"
    "Account No: 912010041231234\n"
    "Date,Narration,Withdrawal,Deposit,Balance\n"
    "02/04/2024,UPI FUEL STATION,500.00,,9500.00\n"
    "05/04/2024,UPI PETROL PUMP,700.00,,8800.00\n";

class PostingWayJourney : public JourneyTest {
 protected:
  PostingWayJourney() { tally.set_scenario(test_support::demo_scenario()); }

  QString bank() const { return QString::fromLatin1(test_support::DEMO_BANK_LEDGER); }

  QString write_csv() const {
    const QString path = tmp.filePath(QStringLiteral("axis_april.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AXIS_CSV);
    return path;
  }

  // What Post says when it refuses.
  QString refusal_of_post() {
    const std::size_t before = prompts.seen().size();
    prompts.then(QMessageBox::Ok);
    window->posting().do_post();
    if (prompts.seen().size() == before) {
      ADD_FAILURE() << "Post did not refuse";
      return {};
    }
    return prompts.seen().back().text;
  }

  // Every "press '<button>' on the statement page" of a refusal names a
  // button the statement page shows; the banner's is the one named.
  void expect_names_a_shown_button(const QString& refusal) {
    static const QRegularExpression named(QStringLiteral("'([^']+)' on the statement page"));
    QStringList names;
    for (auto it = named.globalMatch(refusal); it.hasNext();) names << it.next().captured(1);
    ASSERT_FALSE(names.isEmpty()) << "names no button: " << refusal.toStdString();
    for (const QString& name : names) {
      bool shown = false;
      for (const QPushButton* b : window->findChildren<QPushButton*>())
        shown = shown || (b->text() == name && b->isVisibleTo(window.get()));
      EXPECT_TRUE(shown) << "'" << name.toStdString() << "' is not on the page: " << refusal.toStdString();
    }
    EXPECT_EQ(names.front(), window->statement_view().banner_btn()->text());
  }

  void answer_the_question_with(const QString& ledger) {
    prompts.then([ledger](QDialog* d) {
      auto* ask = dynamic_cast<app::dialogs::BankLedgerDialog*>(d);
      EXPECT_NE(ask, nullptr);
      if (!ask) return int(QDialog::Rejected);
      EXPECT_EQ(ask->chosen(), QString()) << "no ledger is chosen for the user";
      ask->ledger->setCurrentText(ledger);
      return int(QDialog::Accepted);
    });
  }
};

}  // namespace

TEST_F(PostingWayJourney, EveryRefusalNamesAButtonShownAndEachBannerLeadsOnUntilTheLinesAreInTally) {
  auto& w = open_window();
  clock.advance(50);
  ASSERT_EQ(w.tally_session().company_box()->currentText(), QString::fromLatin1(test_support::DEMO_COMPANY));
  const QString told = QString::fromUtf8("This statement is from Axis Bank ••1234; the bank ledger is ") + bank();

  // Neither ledger's name tells: the statement is shown without one, then
  // asked for; the question closed, posting waits on the banner.
  prompts.then(QStringList{write_csv()}).then([](QDialog*) { return int(QDialog::Rejected); });
  w.statement_view().b_open()->click();
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->bank_ledger(), QString());
  expect_names_a_shown_button(refusal_of_post());

  // The ledger picked in the top bar, not answered for: its name contradicts
  // the statement's heading, and posting waits on the banner again.
  w.tally_session().ledger_box()->setEditText(bank());
  w.tally_session().on_ledger();
  ASSERT_EQ(w.document().session()->bank_ledger(), bank());
  EXPECT_TRUE(w.statement_view().banner_text()->text().contains(told));
  const QString wrong = refusal_of_post();
  EXPECT_TRUE(wrong.startsWith(told)) << wrong.toStdString();
  expect_names_a_shown_button(wrong);

  // Answered in the question, that ledger stands: the books' emptiness is
  // what the banner shows now, with its own way on.
  answer_the_question_with(bank());
  w.statement_view().banner_action()();
  const std::size_t answered = prompts.seen().size();
  EXPECT_EQ(w.statement_view().banner_btn()->text(), QStringLiteral("Books are empty – continue"));
  tick_all_shown();
  map_ticked(QStringLiteral("regular"), QStringLiteral("Fuel Expenses"));
  // The lines are ready, and Post waits for the banner's question, saying so where it stands.
  EXPECT_FALSE(w.statement_view().b_post()->isEnabled());
  expect_names_a_shown_button(w.statement_view().b_post()->toolTip());
  expect_names_a_shown_button(refusal_of_post());

  prompts.then(QMessageBox::Yes);
  w.statement_view().banner_action()();
  EXPECT_TRUE(w.statement_view().banner()->isHidden()) << w.statement_view().banner_text()->text().toStdString();
  ASSERT_TRUE(w.statement_view().b_post()->isEnabled());
  const std::size_t before = tally_vouchers().size();
  post_all();
  EXPECT_EQ(tally_vouchers().size(), before + 2);
  for (std::size_t i = answered; i < prompts.seen().size(); ++i)
    EXPECT_FALSE(prompts.seen()[i].text.contains(told)) << "asked again: " << prompts.seen()[i].text.toStdString();
  EXPECT_EQ(prompts.left(), 0u);
}
