// Another program on this computer is posting to the company when the
// user presses Post: the window tells why it cannot post and sends nothing;
// once the other has finished, Post sends each line once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>

#include "app/dialogs/post_result_dialog.h"
#include "app/document/document.h"
#include "app/installation/paths.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/journey_fixture.h"
#include "tests/support/second_program.h"
#include "zel/pipeline/posting_lock.h"

namespace {

// Everything the result dialog says.
QString said_by(const QDialog& d) {
  // The search covers nested children too. Labels come first and text boxes after them, whatever
  // their place on screen, so a caller can only look for a phrase that lies within one widget.
  QStringList out;
  for (const auto* label : d.findChildren<QLabel*>()) out << label->text();
  for (const auto* text : d.findChildren<QPlainTextEdit*>()) out << text->toPlainText();
  return out.join(u'\n');
}

class TwoPostingsJourney : public JourneyTest {};

}  // namespace

TEST_F(TwoPostingsJourney, APostWhileAnotherProgramPostsIsRefusedAndLaterSendsEachLineOnce) {
  const StatementFile file = write_statement(QStringLiteral("HDFC Apr24.pdf"), 24);
  book_before(file.printed.truth, 2, 5, 4);
  settings_of_first_start();
  auto& w = started_window();
  open_statement(file.path);
  ASSERT_TRUE(w.document().session());
  const zel::models::Statement st = w.document().session()->statement;
  map_the_rest();
  const std::size_t n_new = postable_now();
  // With no line left to post, the checks that nothing was sent would hold even without a refusal.
  ASSERT_GT(n_new, 0u);
  const std::size_t booked = vouchers_in_tally();

  // The lock path is made from the locks folder, Tally's address and the company, so the other
  // program has to hold the one for this same Tally and company to stand in the way.
  auto other = test_support::holding(
      zel::pipeline::posting_lock_path(app::paths::computer_locks_dir(), tally.url(), journey::COMPANY), 0);
  const int imports = imports_sent();
  post_all();
  EXPECT_EQ(imports_sent(), imports) << "nothing is sent while the other program posts";
  EXPECT_EQ(vouchers_in_tally(), booked);
  EXPECT_TRUE(marked().empty());
  EXPECT_TRUE(registered().empty());
  auto* result = w.findChild<app::dialogs::PostResultDialog*>();
  ASSERT_NE(result, nullptr);
  const QString told = said_by(*result);
  EXPECT_TRUE(told.contains(QStringLiteral("another posting to Acme Traders is still running: ")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("the file says by second_korvane (process %1) of the user").arg(other->processId())))
      << told.toStdString();
  // The text was copied into told beforehand; deleting the dialog also takes it out of the
  // window's children.
  delete result;

  // kill() returns at once, so the wait makes sure the process is gone before Post is tried again.
  other->kill();
  ASSERT_TRUE(other->waitForFinished(10000));
  map_the_rest();
  post_all();
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(vouchers_in_tally(), booked + n_new);
  // Each arg() fills both places of its number: with 20 new lines out of 24 this reads "Posted 20
  // of 20" and "24 of 24".
  EXPECT_EQ(toast_text(), QStringLiteral("Posted %1 of %1 line(s) \u00B7 %2 of %2 lines of this statement in Tally")
                              .arg(n_new)
                              .arg(st.txns.size()));
}
