// The accountant's day with one statement: a year's HDFC download is opened,
// matched with the books, mapped (partly by a learned keyword rule), posted,
// read back from Tally and opened again with nothing left to post.
#include <gtest/gtest.h>

#include "app/dialogs/post_result_dialog.h"
#include "app/document/document.h"
#include "app/pages/rules_page.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/overlay.h"
#include "tests/app/journey_fixture.h"
#include "zel/config/config.h"

namespace rc = zel::reconcile;
using journey::BANK;

namespace {

const QString INSURANCE_WORDS = QStringLiteral("HDFC LIFE INSURANCE");
const QString ATM_WORDS = QStringLiteral("ATM-CASH");

// The ledger the journey gives a new line, by its narration and direction.
QString ledger_for(const zel::models::StatementTxn& t) {
  if (t.narration.contains(INSURANCE_WORDS)) return journey::INSURANCE;
  if (t.narration.contains(ATM_WORDS)) return journey::CASH;
  return t.direction() == u"in" ? journey::SALES : journey::EXPENSES;
}

class StatementJourney : public JourneyTest {};

}  // namespace

TEST_F(StatementJourney, AStatementIsMatchedMappedPostedReadBackAndNeverOfferedAgain) {
  const StatementFile file = write_statement(QStringLiteral("HDFC Apr24-Mar25.pdf"), 300);
  const std::map<int, bool> booked = book_before(file.printed.truth, 2, 5, 4);
  settings_of_first_start();
  auto& w = started_window();

  // ---- open: read as printed, every line matched with the books or new ----
  open_statement(file.path);
  ASSERT_TRUE(w.document().session() && w.document().session()->recon);
  const zel::models::Statement st = w.document().session()->statement;
  ASSERT_EQ(st.txns.size(), file.printed.truth.size());
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const auto& t = *st.txns[i];
    const auto& printed = file.printed.truth[i];
    EXPECT_EQ(t.date, printed.date) << i;
    EXPECT_EQ(t.debit, printed.debit) << i;
    EXPECT_EQ(t.credit, printed.credit) << i;
    EXPECT_EQ(t.balance, printed.balance) << i;
  }
  const auto matches = w.line_table().model()->matches();
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const auto it = booked.find(static_cast<int>(i));
    const QString want = it == booked.end() ? rc::NEW_VOUCHER : it->second ? rc::ALREADY_RECONCILED : rc::MATCHED;
    EXPECT_EQ(matches[i].status, want) << "line " << i + 1 << ": " << matches[i].reason.toStdString();
  }
  const std::size_t n_new = st.txns.size() - booked.size();
  EXPECT_EQ(postable_now(), 0u) << "nothing has a ledger yet";

  // ---- map: one insurance line teaches a rule that maps the others ----
  click_chip("needs");
  w.line_table().search()->setText(INSURANCE_WORDS);
  const int insurance_lines = w.line_table().proxy()->rowCount();
  ASSERT_GE(insurance_lines, 3);
  tick_first_shown();
  EXPECT_EQ(w.register_commands().keyword()->text(), INSURANCE_WORDS) << "the search words are offered as the keyword";
  map_ticked(QStringLiteral("regular"), journey::INSURANCE, INSURANCE_WORDS);
  EXPECT_TRUE(toast_text().contains(QStringLiteral("rule saved for \u201cHDFC LIFE INSURANCE\u201d")))
      << toast_text().toStdString();
  EXPECT_TRUE(toast_text().contains(QStringLiteral("also applied to %1 more line(s)").arg(insurance_lines - 1)))
      << toast_text().toStdString();
  EXPECT_EQ(w.line_table().proxy()->rowCount(), 0) << "no insurance line is left without its ledger";
  const QByteArray learned = read_home(QStringLiteral("learned_rules.yaml"));
  EXPECT_TRUE(learned.contains("HDFC LIFE INSURANCE") && learned.contains("Insurance")) << learned.toStdString();
  // The side bar counts the rule as the Rules page does.
  EXPECT_TRUE(w.frame().side_foot->text().startsWith(QStringLiteral("Saved rules: <b>1</b>")))
      << w.frame().side_foot->text().toStdString();
  w.nav(1);
  EXPECT_TRUE(static_cast<app::pages::RulesPage*>(w.frame().page_rules)->count->text().startsWith("1 saved rule(s)"));
  w.nav(0);

  // ---- map: cash withdrawals as contra, then the rest by direction ----
  w.line_table().search()->setText(ATM_WORDS);
  if (w.line_table().proxy()->rowCount() > 0) {
    tick_all_shown();
    map_ticked(QStringLiteral("cash"), journey::CASH);
  }
  map_the_rest();
  for (const Match& m : w.line_table().model()->matches()) {
    if (m.status != rc::NEW_VOUCHER) continue;
    EXPECT_EQ(m.ledger, ledger_for(*m.txn)) << m.txn->narration.toStdString();
    EXPECT_TRUE(m.post);
    if (m.ledger == journey::CASH) {
      EXPECT_EQ(m.vch_type, QStringLiteral("Contra"));
    }
  }
  EXPECT_EQ(postable_now(), n_new);

  // ---- post: each line once in Tally, the booked ones reconciled ----
  post_all();
  EXPECT_EQ(prompts.left(), 0u);
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(vouchers_in_tally(), st.txns.size());
  for (const auto& v : tally_vouchers()) {
    if (!v.guid.startsWith(QStringLiteral("guid-booked-"))) continue;
    for (const auto& line : v.lines)
      for (const auto& alloc : line.bank) EXPECT_TRUE(alloc.bankers_date.isValid()) << v.number.toStdString();
  }
  EXPECT_EQ(toast_text(), QStringLiteral("Posted %1 of %1 line(s) \u00B7 %2 of %2 lines of this statement in Tally")
                              .arg(n_new)
                              .arg(st.txns.size()));
  auto* result = w.findChild<app::dialogs::PostResultDialog*>();
  ASSERT_NE(result, nullptr);
  // The result comes once the run's last picture has gone, never drawn over it.
  EXPECT_FALSE(w.busy()->isHidden()) << "the finished run's picture is held a moment";
  EXPECT_TRUE(result->isHidden());
  clock.advance(app::widgets::Busy::HOLD_MS);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.busy()->isHidden());
  EXPECT_FALSE(result->isHidden());

  // ---- read back: Tally shows every line, each posted line marked and registered ----
  EXPECT_TRUE(rows_of(rc::NEW_VOUCHER).empty()) << "the read-back still finds lines Tally does not show";
  EXPECT_EQ(marked().size(), n_new);
  EXPECT_EQ(registered(), marked());
  for (const auto& [key, when] : w.line_table().model()->posted_keys)
    EXPECT_FALSE(when.endsWith(QStringLiteral("(not read back)"))) << key.toStdString();
  EXPECT_EQ(postable_now(), 0u);

  EXPECT_FALSE(w.statement_view().b_post()->isEnabled());
  EXPECT_EQ(w.statement_view().b_post()->text(), QStringLiteral("All posted \u2713"));

  // ---- open the file again: nothing to post, and Post sends nothing ----
  open_statement(file.path);
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->statement.txns.size(), st.txns.size());
  EXPECT_EQ(postable_now(), 0u);
  for (const Match& m : w.line_table().model()->matches()) {
    const QString progress = w.line_table().model()->progress(m);
    EXPECT_TRUE(progress == u"posted" || progress == u"intally") << progress.toStdString();
  }
  EXPECT_FALSE(w.statement_view().b_post()->isEnabled());
  EXPECT_EQ(w.statement_view().b_post()->text(), QStringLiteral("All posted \u2713"));
  const int imports = imports_sent();
  w.statement_view().b_post()->click();
  EXPECT_EQ(imports_sent(), imports);
  EXPECT_EQ(not_once(st), QStringList());

  // ---- the next statement: the learned rule maps its insurance lines at once ----
  const StatementFile next = write_statement(QStringLiteral("HDFC next.pdf"), 120, 8);
  open_statement(next.path);
  ASSERT_TRUE(w.document().session());
  int insured = 0;
  for (const Match& m : w.line_table().model()->matches()) {
    if (m.status != rc::NEW_VOUCHER || !m.txn->narration.contains(INSURANCE_WORDS)) continue;
    ++insured;
    EXPECT_EQ(m.ledger, journey::INSURANCE) << m.reason.toStdString();
  }
  EXPECT_GT(insured, 0);
}
