// What the window finds before posting and in the Error report, and which
// rows count as postable.
#include <gtest/gtest.h>

#include "app/dialogs/check_report_dialog.h"
#include "app/document/document.h"
#include "app/main/main_window.h"
#include "app/posting/posting.h"
#include "app/rows/rows.h"
#include "app/services/job_gate.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/toast.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"
#include "zel/pipeline/session.h"

using app::dialogs::CheckItem;
using namespace rows_fixtures;
namespace rc = zel::reconcile;

namespace {

// Every row shares this date, which the line texts further down show as "05-04-2024".
const QDate D(2024, 4, 5);

// Flattens findings to "severity/kind" in the order they came, so one vector comparison checks
// their number, order and severity together. Messages and line numbers are left out and need their
// own checks.
std::vector<QString> kinds(const std::vector<CheckItem>& items) {
  std::vector<QString> out;
  for (const auto& i : items) out.push_back(i.sev + u'/' + i.kind);
  return out;
}

}  // namespace

class PostingChecks : public WindowTest {
 protected:
  // Call this before at() or any use of s, since it creates the session. The fixture and the
  // window work on the same session, so a test can change s afterwards and the next check sees it.
  app::main::MainWindow& with(std::vector<zel::models::Match> rows) {
    auto& w = open_window();
    s = session(std::move(rows));
    // Tally has every ledger the rows name: no new-ledger notes.
    s->ledgers = zel::tally::NameMap();
    for (const char* name : {"Rent", "Acme", "Suspense A/c"}) s->ledgers->set(QString::fromLatin1(name), QString());
    w.document().set_session(s);
    // A window that already has a model keeps it; one is installed only where there is none, as
    // load() below needs it.
    if (!w.line_table().model()) w.line_table().use_parts({.model = new app::rows::Rows(&w)});
    w.line_table().model()->load(s);
    return w;
  }
  zel::models::Match* at(int i) { return &s->recon->matches[static_cast<std::size_t>(i)]; }
  std::shared_ptr<zel::pipeline::Session> s;
};

TEST_F(PostingChecks, EachLineGivesAtMostOneFindingInRuleOrder) {
  auto review_issue = line(2, D, QStringLiteral("CHQ 1"), "10.00", "0");
  review_issue->issues = {QStringLiteral("amount taken from the balance change")};
  auto billed = line(5, D, QStringLiteral("NEFT ACME"), "0", "50.00");
  auto& w = with({row(gap(200001, D, "5.00", "0"), rc::NEW_VOUCHER),
                  row(review_issue, rc::REVIEW),
                  row(line(3, D, QStringLiteral("CHQ 2"), "11.00", "0"), rc::REVIEW),
                  row(line(4, D, QStringLiteral("UPI X"), "12.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                  row(billed, rc::NEW_VOUCHER, QStringLiteral("Acme")),
                  row(line(6, D, QStringLiteral("UPI Y"), "13.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                  row(line(7, D, QStringLiteral("UPI Z"), "14.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                  row(line(8, D, QStringLiteral("UPI W"), "15.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                  row(line(9, D, QStringLiteral("SALARY"), "0", "16.00"), rc::MATCHED, {},
                      entry(D, QStringLiteral("Receipt"), QStringLiteral("1"), QStringLiteral("Boss")))});
  // This row has no issues listed, so its finding falls back to the reason; the row before it has
  // an issue, and that text becomes its message.
  at(2)->reason = QStringLiteral("balance does not follow");
  // Holds line numbers, not positions: 8 is the row at(7), which is also held below and must still
  // give nothing.
  w.line_table().model()->deleted.insert(8);
  // The kind of warning follows the held text: at(3) and at(5) are both new vouchers to Rent, yet
  // one comes out as already posted and the other as a possible duplicate.
  const app::posting::Posting::HeldRows held = {
      {at(0), QStringLiteral("already posted by Korvane (found in Tally)")},  // missing wins
      {at(3), QStringLiteral("already posted by Korvane (found in Tally)")},
      {at(4), QStringLiteral("bills changed - bill 7 is settled")},
      {at(5), QStringLiteral("possible duplicate: Tally already has Payment 9")},
      {at(7), QStringLiteral("possible duplicate: deleted lines never show")},
  };
  const auto items = w.posting().check_items(*s, held);
  EXPECT_EQ(kinds(items), (std::vector<QString>{"error/Missing line", "error/Amount to check", "error/Amount to check",
                                                 "warning/Already posted", "warning/Bill to choose again",
                                                 "warning/Possible duplicate"}));
  EXPECT_EQ(items[1].msg, QStringLiteral("amount taken from the balance change"));
  EXPECT_EQ(items[2].msg, QStringLiteral("balance does not follow"));
  // The finding carries line number 4, although the row sits at position 3.
  EXPECT_EQ(items[3].idx, 4);
  EXPECT_EQ(items[0].action, QStringLiteral("Double-click it and add the details from the PDF"));

  // The Error report has no held map: those lines are fine there.
  EXPECT_EQ(kinds(w.posting().check_items(*s)),
            (std::vector<QString>{"error/Missing line", "error/Amount to check", "error/Amount to check"}));
}

// Posting the whole statement: lines still to check are not posted, so they
// are one note and stop nothing; chosen for posting, they block.
TEST_F(PostingChecks, LinesToCheckAreOneNoteWhenPostingEverything) {
  auto& w = with({row(gap(200001, D, "5.00", "0"), rc::NEW_VOUCHER),
                  row(line(2, D, QStringLiteral("CHQ 1"), "10.00", "0"), rc::REVIEW),
                  row(line(3, D, QStringLiteral("UPI X"), "12.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent"))});
  // With no scope and the last argument true, the gap and the review line fold into a single info
  // note counting 2. The line with a ledger adds nothing.
  const auto posting = w.posting().check_items(*s, {}, std::nullopt, true);
  EXPECT_EQ(kinds(posting), (std::vector<QString>{"info/To check first"}));
  EXPECT_EQ(posting[0].line, QStringLiteral("2 line(s)"));
  EXPECT_EQ(kinds(w.posting().check_items(*s, {}, std::set<int>{2, 3}, true)), (std::vector<QString>{"error/Amount to check"}));
}

TEST_F(PostingChecks, UnmappedLinesAreOneNoteWhenPostingEverythingAndErrorsOtherwise) {
  auto& w = with({row(line(1, D, QStringLiteral("A"), "1.00", "0"), rc::NEW_VOUCHER),
                  row(line(2, D, QStringLiteral("B"), "2.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Suspense A/c")),
                  row(line(3, D, QStringLiteral("C"), "3.00", "0"), rc::NEW_VOUCHER),
                  row(line(4, D, QStringLiteral("D"), "4.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent"))});
  const auto posting = w.posting().check_items(*s, {}, std::nullopt, true);
  ASSERT_EQ(posting.size(), 1u);
  EXPECT_EQ(posting[0].sev, QStringLiteral("info"));
  EXPECT_EQ(posting[0].line, QStringLiteral("3 line(s)"));
  EXPECT_EQ(posting[0].kind, QStringLiteral("No ledger yet"));

  EXPECT_EQ(kinds(w.posting().check_items(*s)), (std::vector<QString>{"error/No ledger", "error/No ledger", "error/No ledger"}));
  const auto scoped = w.posting().check_items(*s, {}, std::set<int>{3, 4}, true);
  ASSERT_EQ(scoped.size(), 1u);
  EXPECT_EQ(scoped[0].idx, 3);
}

TEST_F(PostingChecks, LineTextsAndTheWholeStatementBalance) {
  auto long_one = line(1, D, QStringLiteral("NEFT-INWARD-N123456789-ACME TRADERS PRIVATE LIMITED"), "0", "12500.00",
                       "12600.00");
  auto zero = line(2, D, QString(38, u'x'), "0", "0", "12000.00");  // the balance does not follow
  auto& w = with({row(long_one, rc::REVIEW), row(zero, rc::REVIEW)});
  const auto items = w.posting().check_items(*s);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].line, QStringLiteral("Whole statement"));
  // The difference is the closing less the sum: 12,000 - 12,600 = -600. The finding belongs to no
  // single line, so its idx stays empty.
  EXPECT_EQ(items[0].msg, QStringLiteral("Opening + in \u2212 out = \u20B912,600.00, closing is \u20B912,000.00 "
                                         "(difference -\u20B9600.00)"));
  EXPECT_FALSE(items[0].idx.has_value());
  // The narration is cut to 38 characters, here ending in "PR". The next line's narration is
  // exactly 38 long and is shown whole, and its zero amount leaves a bare rupee sign.
  EXPECT_EQ(items[1].line, QStringLiteral("05-04-2024 \u00B7 \u20B912,500.00 \u00B7 NEFT-INWARD-N123456789-ACME TRADERS PR"));
  EXPECT_EQ(items[2].line, QStringLiteral("05-04-2024 \u00B7 \u20B9 \u00B7 ") + QString(38, u'x'));
}

// The statement's balance is judged against the closing it prints; where it
// prints none, the last line's own balance proves nothing of lines after it.
TEST_F(PostingChecks, WholeStatementBalanceIsMatchedOnlyAgainstAPrintedClosing) {
  struct Case {
    const char* name;
    std::optional<const char*> printed_closing;
    std::vector<QString> kinds;
    QString msg;
  };
  // Opening 100 plus 12,500 in makes 12,600 each time. A printed 12,600 agrees and gives no
  // finding, a printed 13,100 is 500 more and gives a warning, and with none printed the agreement
  // with the last line is only worth an info note.
  const Case cases[] = {
      {"printed and agreeing", "12600.00", {}, {}},
      {"printed after lines the reading lost",
       "13100.00",
       {"warning/Balance"},
       QStringLiteral("Opening + in \u2212 out = \u20B912,600.00, printed closing is \u20B913,100.00 "
                      "(difference \u20B9500.00)")},
      {"not printed",
       std::nullopt,
       {"info/Balance"},
       QStringLiteral("Closing balance not printed - the lines add up to the last line's own balance "
                      "\u20B912,600.00")},
  };
  // The row is matched to an entry, so it has no finding of its own and whatever appears comes
  // from the balance.
  auto& w = with({row(line(1, D, QStringLiteral("NEFT ACME"), "0", "12500.00", "12600.00"), rc::MATCHED, {},
                      entry(D, QStringLiteral("Receipt"), QStringLiteral("1"), QStringLiteral("Acme")))});
  s->statement.opening_balance = dec("100.00");
  for (const Case& c : cases) {
    // The cases share one session, so without this the 13,100 of the second case would still be
    // there for the third.
    s->statement.printed.closing.reset();
    if (c.printed_closing) s->statement.printed.closing = dec(*c.printed_closing);
    const auto items = w.posting().check_items(*s);
    std::vector<QString> found;
    for (const auto& i : items) found.push_back(i.sev + u'/' + i.kind);
    EXPECT_EQ(found, c.kinds) << c.name;
    // The agreeing case has no items, and items[0] must not be read then.
    if (!items.empty()) {
      EXPECT_EQ(items[0].line, QStringLiteral("Whole statement")) << c.name;
      EXPECT_EQ(items[0].msg, c.msg) << c.name;
    }
  }
}

TEST_F(PostingChecks, PostableAndEligibleRows) {
  auto& w = with({row(line(1, D, QStringLiteral("A"), "1.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                  row(line(2, D, QStringLiteral("B"), "2.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Suspense A/c")),
                  row(line(3, D, QStringLiteral("C"), "3.00", "0"), rc::NEW_VOUCHER),
                  row(line(4, D, QStringLiteral("D"), "4.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                  row(line(5, D, QStringLiteral("E"), "5.00", "0"), rc::MATCHED),
                  row(line(6, D, QStringLiteral("F"), "6.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent"))});
  at(3)->post = false;
  std::vector<zel::models::Match*> all;
  for (int i = 0; i < 6; ++i) all.push_back(at(i));
  // A matched line without a ledger, at(4), passes, while Suspense A/c, no ledger and a cleared
  // post flag each keep a row out.
  EXPECT_EQ(w.posting()._postable(all), (std::vector<zel::models::Match*>{at(0), at(4), at(5)}));

  s->excluded = {6};
  EXPECT_EQ(w.posting()._eligible(*s), (std::vector<zel::models::Match*>{at(0)}));
  s->only = std::set<int>{5};
  EXPECT_TRUE(w.posting()._eligible(*s).empty());
}

// The only row has no ledger, so the call ends in a toast and the job gate is never left busy.
TEST_F(PostingChecks, PostSelectedWithNothingPostableOnlySaysSo) {
  auto& w = with({row(line(1, D, QStringLiteral("A"), "1.00", "0"), rc::NEW_VOUCHER)});
  w.posting().post_selected();
  EXPECT_EQ(w.frame().toast->msg->text(), QStringLiteral("Nothing to post in the selection - give the lines a ledger first."));
  EXPECT_FALSE(w.job_gate().gate_busy());
}

TEST_F(PostingChecks, TheGuardsRefusalIsShownAsItIsAndNothingStarts) {
  auto& w = with({row(line(1, D, QStringLiteral("A"), "1.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent"))});
  // Dropped only after with() has loaded the rows; at() reads through recon and cannot be used
  // from here on.
  s->recon.reset();
  // The answer has to be queued before do_post(), which shows its refusal during the call.
  prompts.then(QMessageBox::Ok);
  w.posting().do_post(std::set<int>{1});
  EXPECT_EQ(prompts.seen().back().text, QStringLiteral("Nothing to post - the statement was not reconciled."));
  // The scope {1} passed in must not stay on the session after a refusal, as it would narrow what
  // _eligible() returns later.
  EXPECT_FALSE(s->only.has_value());
  EXPECT_FALSE(w.job_gate().gate_busy());
}
