// The README's road without TallyPrime: the demo Tally's books, the self-test's
// sample statement, one line mapped with a rule that maps its twin, posted,
// read back and opened again with nothing offered twice; then a rent receipt
// set against the tenant's bill and posted.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "app/bills_ui/bill_dialog.h"
#include "app/document/document.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/journey_fixture.h"
#include "tests/support/fake_tally_demo.h"
#include "tests/support/test_data.h"

namespace rc = zel::reconcile;

namespace {

const QString SAMPLE = fixtures::test_data(QStringLiteral("../samples/A_hdfc_style.pdf"));
const QString SALARY_WORDS = QStringLiteral("SALARY CREDIT");
const QString SALARIES = QStringLiteral("Salaries");
const QString TENANT = QStringLiteral("Kiran Stores");

void wait_read(const app::bills_ui::BillDialog& dlg) { QTRY_VERIFY_WITH_TIMEOUT(!dlg.reading(), 10000); }

class DemoTallyJourney : public JourneyTest {
 protected:
  DemoTallyJourney() { tally.set_scenario(test_support::demo_scenario()); }

  QString bank() const { return QString::fromLatin1(test_support::DEMO_BANK_LEDGER); }
  std::size_t vouchers_held() const { return tally_vouchers().size(); }
};

}  // namespace

TEST_F(DemoTallyJourney, TheSampleStatementIsMatchedMappedByRulePostedNotOfferedAgainAndPaysARentBill) {
  auto& w = open_window();
  clock.advance(50);
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
  EXPECT_EQ(w.tally_session().company_box()->currentText(), QString::fromLatin1(test_support::DEMO_COMPANY));

  // ---- open: the account number chooses the ledger; three lines are in Tally ----
  EXPECT_TRUE(w.tally_session().ledger_box()->currentText().isEmpty())
      << "two bank ledgers: none is chosen before a statement";
  open_statement(SAMPLE);
  ASSERT_TRUE(w.document().session() && w.document().session()->recon);
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), bank());
  const zel::models::Statement st = w.document().session()->statement;
  ASSERT_EQ(st.txns.size(), 14u);
  const auto matches = w.line_table().model()->matches();
  EXPECT_EQ(matches[0].status, rc::ALREADY_RECONCILED);
  EXPECT_EQ(matches[1].status, rc::ALREADY_RECONCILED);
  EXPECT_EQ(matches[2].status, rc::MATCHED) << "in Tally without its banker's date";
  for (std::size_t i = 3; i < matches.size(); ++i) EXPECT_EQ(matches[i].status, rc::NEW_VOUCHER) << i;

  // ---- map one salary line; the rule maps the other ----
  click_chip("needs");
  w.line_table().search()->setText(SALARY_WORDS);
  ASSERT_EQ(w.line_table().proxy()->rowCount(), 2);
  tick_first_shown();
  map_ticked(QStringLiteral("regular"), SALARIES, SALARY_WORDS);
  EXPECT_EQ(w.line_table().proxy()->rowCount(), 0) << "both salary lines have their ledger";
  w.line_table().search()->clear();
  click_chip("all");
  EXPECT_EQ(postable_now(), 2u);

  // ---- post: two vouchers, read back; the cash withdrawal gets its banker's date ----
  const std::size_t before = vouchers_held();
  post_all();
  EXPECT_EQ(vouchers_held(), before + 2);
  int salaries = 0;
  for (const auto& v : tally_vouchers())
    for (const auto& line : v.lines) salaries += line.ledger == SALARIES;
  EXPECT_EQ(salaries, 2);
  for (const auto& v : tally_vouchers()) {
    if (!v.narration.contains(QStringLiteral("ATM"))) continue;
    for (const auto& line : v.lines)
      for (const auto& alloc : line.bank) EXPECT_EQ(alloc.bankers_date, QDate(2024, 1, 3));
  }
  EXPECT_EQ(marked().size(), 2u);
  EXPECT_EQ(postable_now(), 0u);

  // ---- open again: nothing offered twice ----
  open_statement(SAMPLE);
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(postable_now(), 0u);
  int in_tally = 0;
  for (const auto& m : w.line_table().model()->matches()) in_tally += m.status != rc::NEW_VOUCHER;
  EXPECT_EQ(in_tally, 5);
  const int imports = imports_sent();
  w.statement_view().b_post()->click();
  EXPECT_EQ(imports_sent(), imports);
  EXPECT_EQ(vouchers_held(), before + 2);

  // ---- bill-wise: the 4 January rent receipt pays the tenant's December bill ----
  w.preferences().settings["bills_on"] = true;
  open_statement(SAMPLE);
  ASSERT_TRUE(w.document().session());
  Match* rent = nullptr;
  for (Match& m : w.line_table().model()->matches())
    if (m.txn->date == QDate(2024, 1, 4)) rent = &m;
  ASSERT_NE(rent, nullptr);
  prompts.then([](QDialog* d) {
    auto* dlg = static_cast<app::bills_ui::BillDialog*>(d);
    wait_read(*dlg);
    dlg->party->setCurrentText(TENANT);
    dlg->load();
    wait_read(*dlg);
    EXPECT_EQ(dlg->table->rowCount(), 3) << "the tenant's open rent bills";
    dlg->_toggle(1);  // oldest first: RENT/2023/12, the receipt's 337.57
    dlg->_confirm();
    return dlg->result();
  });
  w.register_commands().choose_bills(rent);
  ASSERT_TRUE(rent->alloc.has_value());
  EXPECT_EQ(rent->alloc->party, TENANT);
  EXPECT_EQ(postable_now(), 1u);
  post_all();
  EXPECT_EQ(vouchers_held(), before + 3);
  QStringList open_bills;
  const test_support::FakeScenario books = tally.scenario();
  for (const auto& b : books.companies[0].bills) open_bills << b.name;
  EXPECT_EQ(open_bills, QStringList({"RENT/2023/11", "RENT/2024/01"})) << "the December bill is settled";
}

// A statement of another period than the sample's, opened against the demo
// books: the demo answers its period as Tally answers any, with the books'
// balance as on its dates. No entries there: the user may say the books are
// empty and go on; nothing sends them to support over the demo's own books.
TEST_F(DemoTallyJourney, AStatementOfAnyPeriodIsServed) {
  auto& w = open_window();
  clock.advance(50);
  const std::pair<const char*, const char*> periods[] = {{"june 2023.csv", "2023"}, {"march 2025.csv", "2025"}};
  for (const auto& [name, year] : periods) {
    SCOPED_TRACE(year);
    const QString csv = tmp.filePath(QString::fromLatin1(name));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Account No: 50200012345678\n"
                           "Date,Narration,Withdrawal,Deposit,Balance\n"
                           "05/03/%1,UPI/SHOP,100.00,,49900.00\n"
                           "09/03/%1,NEFT CR CUSTOMER,,2500.00,52400.00\n"
                           "20/03/%1,ATM CASH,400.00,,52000.00\n")
                .arg(QString::fromLatin1(year))
                .toUtf8());
    f.close();
    open_statement(csv);
    ASSERT_TRUE(w.document().session() && w.document().session()->recon);
    EXPECT_EQ(w.tally_session().ledger_box()->currentText(), bank());
    EXPECT_FALSE(w.document().session()->meta.read_blind) << w.document().session()->problems.join("\n").toStdString();
    for (const QString& told : w.statement_view().notes()) EXPECT_FALSE(told.contains("support")) << told.toStdString();
    ASSERT_EQ(w.statement_view().banner_btn()->text(), QStringLiteral("Books are empty \u2013 continue"));
    prompts.then(QMessageBox::Yes);
    w.statement_view().banner_btn()->click();
    EXPECT_FALSE(w.document().session()->blocked);
    EXPECT_TRUE(w.statement_view().banner()->isHidden());
  }
}
