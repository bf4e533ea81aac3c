// The register model over a real analysis: a generated bank statement read
// and matched against the Day Book of the fake TallyPrime.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "tests/support/fake_tally.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/statement_layouts.h"
#include "tests/zel/pipeline_fake_books.h"
#include "zel/pipeline/analyze.h"

using namespace app::rows;
using test_support::FakeTally;
namespace rc = zel::reconcile;

namespace {

// Two decimals are forced before the point is taken out, so 12.5 becomes 12.50 and then 1250; the
// sign is kept.
long long paise(const zel::Decimal& rupees) { return rupees.quantize(-2).to_string().remove(u'.').toLongLong(); }

// The name has to match only at its start. A miss records a failure and returns an empty layout
// instead of stopping the test.
fixtures::Layout layout_named(const QString& start) {
  for (const auto& l : fixtures::bank_layouts())
    if (l.name.startsWith(start)) return l;
  ADD_FAILURE() << "no layout " << start.toStdString();
  return {};
}

// The truth lines whose vouchers are already in Tally: the first two as
// entered, the third with a banker's date.
constexpr std::size_t BOOKED = 3;

// Each test runs the whole path anew: a statement PDF is written, its first three lines are booked
// in a fake Tally, analyze() reads and matches, and the model and filter sit on the resulting
// session. proxy is declared after model so that it is destroyed first.
class RegisterOverSession : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    app::theme::use("light");
    layout = layout_named(GetParam());
    statement = fixtures::make_statement(layout, 7);
    pdf = dir.filePath("statement.pdf");
    fixtures::write_text_pdf(pdf, statement.pages);

    auto books = pipeline_fake_books::empty_books();
    for (std::size_t i = 0; i < BOOKED; ++i) {
      const auto& t = statement.truth[i];
      // Signed paise: a withdrawal goes in as a negative amount, a deposit as a positive one.
      const long long amount = t.credit.is_zero() ? -paise(t.debit) : paise(t.credit);
      auto v = pipeline_fake_books::bank_voucher(t.date, QString::number(40 + i), amount, "entered by hand");
      // A banker's date on the third voucher is what turns its line from "Matched" into
      // "Reconciled".
      if (i == BOOKED - 1) v.lines[1].bank[0].bankers_date = t.date.addDays(1);
      books.companies[0].vouchers.push_back(v);
    }
    tally = std::make_unique<FakeTally>(books);
    cfg = pipeline_fake_books::config_for(*tally);
    // Withdrawals with UPI get Rent and deposits with NEFT get the customer; a line that fits
    // neither rule stays unmapped, so the tests can tell ruled lines from the others.
    cfg["new_vouchers"]["rules"] = zel::config::Map::parse(
        R"([{"match": "UPI", "ledger": "Rent", "direction": "out"}, {"match": "NEFT", "ledger": "Customer A & Co", "direction": "in"}])");
    cfg["bills"] = {{"enabled", true}};
    session = std::make_shared<zel::pipeline::Session>(
        zel::pipeline::analyze(pdf, cfg, std::nullopt, dir.path(), [](const QString&) {}));
    // A failed assertion in SetUp keeps the test body from running, so no test meets a session
    // without recon.
    ASSERT_TRUE(session->recon) << session->problems.join(u'\n').toStdString();
    model.load(session);
    proxy.setSourceModel(&model);
  }

  const fixtures::TrueLine& truth(int row) const { return statement.truth[static_cast<std::size_t>(row)]; }
  QString cell(int row, int column) const { return model.data(model.index(row, column)).toString(); }

  fixtures::Layout layout;
  fixtures::GeneratedStatement statement;
  QTemporaryDir dir;
  QString pdf;
  std::unique_ptr<FakeTally> tally;
  zel::config::Map cfg;
  std::shared_ptr<zel::pipeline::Session> session;
  Rows model;
  Filter proxy;
};

TEST_P(RegisterOverSession, EveryLineShowsAsTheBankPrintedIt) {
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), static_cast<int>(statement.truth.size()));
  for (int r = 0; r < model.rowCount(); ++r) {
    const auto& t = truth(r);
    SCOPED_TRACE(r);
    // Addresses are compared, not values: the model must show the session's own rows, as edits
    // made through it have to reach the session.
    EXPECT_EQ(&model.matches()[static_cast<std::size_t>(r)], &session->recon->matches[static_cast<std::size_t>(r)]);
    EXPECT_EQ(cell(r, C_DATE), t.date.toString("dd-MM-yyyy"));
    EXPECT_TRUE(cell(r, C_NARR).startsWith(t.narration.left(12))) << cell(r, C_NARR);
    EXPECT_EQ(cell(r, C_OUT), t.debit.is_zero() ? QString() : fixtures::money(paise(t.debit)));
    EXPECT_EQ(cell(r, C_IN), t.credit.is_zero() ? QString() : fixtures::money(paise(t.credit)));
    // An overdrawn balance is shown without its minus sign and with " Dr" after it: -1500 reads
    // 1,500.00 Dr.
    const QString balance = fixtures::money(std::llabs(paise(t.balance)));
    EXPECT_EQ(cell(r, C_BAL), t.balance.sign() < 0 ? balance + " Dr" : balance);
  }
}

TEST_P(RegisterOverSession, StatusesAndProgressComeFromTheMatching) {
  EXPECT_EQ(cell(0, C_STATUS), "Matched");
  EXPECT_EQ(cell(1, C_STATUS), "Matched");
  EXPECT_EQ(cell(2, C_STATUS), "Reconciled");
  EXPECT_EQ(cell(0, C_LEDGER), truth(0).credit.is_zero() ? "Rent" : "Sales") << "the voucher's party";

  const auto counts = app::rows::line_counts(model);
  const auto progress = model.progress_counts();
  EXPECT_EQ(counts.value("all"), model.rowCount());
  EXPECT_EQ(counts.value("matched") + counts.value("reconciled"), static_cast<int>(BOOKED));
  EXPECT_EQ(progress.value("intally"), static_cast<int>(BOOKED));
  int mapped = 0;
  for (std::size_t i = BOOKED; i < statement.truth.size(); ++i) {
    const auto& m = model.matches()[i];
    // The configured rules are worked out again here from direction and narration, so the expected
    // counts do not lean on the model's own answer.
    const bool ruled = (m.txn->direction() == u"out" && m.txn->narration.contains("UPI")) ||
                       (m.txn->direction() == u"in" && m.txn->narration.contains("NEFT"));
    mapped += ruled;
    EXPECT_EQ(model.progress(m), ruled ? "mapped" : "unmapped") << m.txn->narration;
    if (m.ledger == "Customer A & Co") {
      EXPECT_TRUE(model.needs_bill(m)) << "Tally keeps that party bill by bill";
      // Still needing a bill does not hold the status back from "ready".
      EXPECT_EQ(model.status(m), "ready");
    }
  }
  EXPECT_EQ(progress.value("mapped"), mapped);
  EXPECT_EQ(counts.value("ready"), mapped);
  EXPECT_EQ(counts.value("needs"), model.rowCount() - static_cast<int>(BOOKED) - mapped);
  // Lines without a ledger count as to post along with the ready ones, so everything but the three
  // booked lines is included.
  EXPECT_EQ(proxy.visible_counts().value("topost"), model.rowCount() - static_cast<int>(BOOKED));
}

TEST_P(RegisterOverSession, EditingALedgerChangesTheSessionThatIsPosted) {
  int row = -1;
  for (int r = 0; r < model.rowCount() && row < 0; ++r)
    if (model.status(model.matches()[static_cast<std::size_t>(r)]) == u"needs") row = r;
  ASSERT_GE(row, 0);
  proxy.set({.status = "needs"});
  const int needs_before = proxy.rowCount();
  // The spaces round the name are trimmed. A ledger typed in also marks the row as the user's,
  // leaves posting on and sets the reason.
  ASSERT_TRUE(model.setData(model.index(row, C_LEDGER), "  Bank Charges "));
  const auto& m = session->recon->matches[static_cast<std::size_t>(row)];
  EXPECT_EQ(m.ledger, "Bank Charges");
  EXPECT_TRUE(m.post);
  EXPECT_TRUE(m.user);
  EXPECT_EQ(m.reason, "assigned by you");
  EXPECT_EQ(cell(row, C_STATUS), "Ready to post");
  EXPECT_EQ(proxy.rowCount(), needs_before - 1) << "the line leaves the Needs ledger chip at once";
  EXPECT_FALSE(session->new_ledgers().contains("Bank Charges")) << "Tally has that ledger";
  EXPECT_FALSE(model.flags(model.index(0, C_LEDGER)) & Qt::ItemIsEditable) << "a matched line";
}

TEST_P(RegisterOverSession, FilterAndSortFollowTheLines) {
  int deposits = 0;
  for (const auto& t : statement.truth) deposits += !t.credit.is_zero();
  proxy.set({.dir = "in"});
  EXPECT_EQ(proxy.rowCount(), deposits);
  proxy.set({.dir = "all", .text = "upi dr"});
  for (int r = 0; r < proxy.rowCount(); ++r)
    EXPECT_TRUE(proxy.data(proxy.index(r, C_NARR)).toString().contains("/DR"));
  proxy.set({.text = ""});

  // Sorted as text in descending order, "900.00" would come before "1,500.00". The amounts,
  // fetched through mapToSource() because the proxy's order is its own, have to fall or stay
  // level.
  proxy.sort(C_OUT, Qt::DescendingOrder);
  zel::Decimal previous = zel::Decimal(1) * 1000000000;
  for (int r = 0; r < proxy.rowCount(); ++r) {
    const auto& t = *model.matches()[static_cast<std::size_t>(proxy.mapToSource(proxy.index(r, 0)).row())].txn;
    EXPECT_LE(t.debit, previous) << "numbers sort as numbers, not as their text";
    previous = t.debit;
  }
  proxy.sort(C_DATE, Qt::DescendingOrder);
  QDate last(2100, 1, 1);
  for (int r = 0; r < proxy.rowCount(); ++r) {
    const QDate d = model.matches()[static_cast<std::size_t>(proxy.mapToSource(proxy.index(r, 0)).row())].txn->date;
    EXPECT_LE(d, last);
    last = d;
  }
}

// Each test runs once per name, and the names are prefixes handed to layout_named().
INSTANTIATE_TEST_SUITE_P(Layouts, RegisterOverSession, ::testing::Values("split columns", "overdraft account"));

}  // namespace
