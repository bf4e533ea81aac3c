#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QSignalBlocker>

#include "app/main/main_window.h"
#include "app/posted_register/posted_register.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/statement_view_fixture.h"
#include "tests/gallery/gallery.h"

// A month's statement on a bank ledger that another account's statement was
// posted to for the same days: the page with its red Difference saying why,
// and the statement's details, as a laptop at 100, 125 and 150 % shows them.
namespace {

using app::main::MainWindow;
using rows_fixtures::dec;

std::unique_ptr<MainWindow> shared_ledger_window() {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto w = std::make_unique<MainWindow>();
  w->resize(1360, 860);
  QComboBox* company = w->tally_session().company_box();
  {
    const QSignalBlocker quiet(company);
    company->clear();
    company->addItem(QStringLiteral("Acme Traders"));
    company->setCurrentIndex(0);
  }
  // The other account's line of the same days, posted before to the same ledger.
  zel::models::StatementTxn other;
  other.date = QDate(2024, 4, 6);
  other.narration = QStringLiteral("NEFT GOPAL CURRENT A/C");
  other.debit = dec("4000.00");
  app::posted_register::add(QStringLiteral("Acme Traders"), QStringLiteral("HDFC Bank"), {other},
                            {QStringLiteral("gallery-current-account-line")},
                            QStringLiteral("/home/accounts/HDFC current April 2024.pdf"));
  auto s = view_fixture::session(view_fixture::month_rows());
  s->statement.closing_balance = dec("10000.00");
  s->recon->book_balance_expected = dec("10000.00");
  s->meta.book_balance_before = dec("74250.00");
  view_fixture::show(*w, s);
  w->statement_view().h1()->setText(QStringLiteral("HDFC savings April 2024.pdf"));
  return w;
}

// The dialog belongs to its window, which lives as long as the gallery.
std::unique_ptr<QWidget> details() {
  static std::vector<std::unique_ptr<MainWindow>> windows;
  return windows.emplace_back(shared_ledger_window())->statement_view().details_dialog();
}

const gallery::Register details_shot(
    {.name = "dialog-statement-details-shared-ledger", .build = details, .laptop = true});
const gallery::Register page_shot({.name = "statement-page-shared-ledger",
                                   .build = [] { return std::unique_ptr<QWidget>(shared_ledger_window()); },
                                   .widths = {1366},
                                   .height = 688,
                                   .laptop = true});

}  // namespace
