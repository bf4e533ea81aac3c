/*
 * Builds an eleven-line bank register by hand, its lines in varied states, and registers a picture
 * of it. The rows go into a session, the session into a Rows model, and a Filter sits between that
 * model and the table view. The mark for a posted line is given to the model separately, by row
 * position, so the order of the rows matters.
 */
#include <QHeaderView>
#include <QTableView>

#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "tests/app/rows_fixtures.h"
#include "tests/gallery/gallery.h"

namespace {

using namespace rows_fixtures;
using namespace app::rows;
namespace rc = zel::reconcile;

// June has 30 days: a larger d gives an invalid QDate, not a day in July.
QDate day(int d) { return QDate(2024, 6, d); }

// A register with a line of every kind, long narrations and Indian amounts.
std::shared_ptr<zel::pipeline::Session> register_session() {
  auto matched = row(line(1, day(1), "NEFT-SBIN0001234-ACME TEXTILES PAYMENT FOR INVOICE 20931 AND 20944 KARUR BRANCH", "0",
                          "1250000.00", "4315780.55"),
                     rc::MATCHED, "", entry(day(1), "Receipt", "118", "Acme Textiles Pvt Ltd"));
  auto reconciled = row(line(2, day(2), "ACH-D-HDFC LIFE INSURANCE POLICY 00912345", "18450.00", "0", "4297330.55"),
                        rc::ALREADY_RECONCILED, "", entry(day(2), "Payment", "71", "HDFC Life Insurance"));
  auto probable = row(line(3, day(3), "IMPS/P2A/412345678901/PRIYA SHARMA/SALARY ADVANCE", "35000.00", "0", "4262330.55"),
                      rc::PROBABLE, "", entry(day(1), "Payment", "72", "Priya Sharma"));
  probable.reason = "same amount, date 2 days apart";
  auto needs = row(line(4, day(4), "UPI/412399887766/DR/RAMESH KUMAR/okaxis/Payment for diesel and tolls", "2300.00", "0",
                        "4260030.55"),
                   rc::NEW_VOUCHER, "Suspense A/c");
  auto ready = row(line(5, day(5), "RTGS/UTIBR52024060512345/KAVERI AGENCIES", "0", "2500000.00", "6760030.55"),
                   rc::NEW_VOUCHER, "Kaveri Agencies");
  ready.reason = "rule: RTGS KAVERI";
  // The narration holds literal bold tags, so the picture shows how the table treats markup in a
  // bank's text.
  auto review = row(line(6, day(6), "CHQ DEP 004512 CLG <b>SUNITA TRADERS</b>", "0", "99999.99", "6860030.54"), rc::REVIEW);
  review.txn->balance_ok = false;
  review.txn->issues = QStringList{"balance does not follow the previous line"};
  auto missing = row(gap(7, day(7), "45000.00", "0"), rc::REVIEW);
  // The gap carries a balance so the running figures stay unbroken: 6860030.54 - 45000.00 =
  // 6815030.54, and the next line's 20000.00 leaves 6795030.54.
  missing.txn->balance = dec("6815030.54");
  // Built like any ready line; it counts as posted only once register_table puts its key in
  // posted_keys.
  auto posted = row(line(8, day(8), "ATM-CASH WDL MUMBAI", "20000.00", "0", "6795030.54"), rc::NEW_VOUCHER, "Cash");
  auto skipped = row(line(9, day(9), "SMS ALERT CHARGES APR-JUN", "17.70", "0", "6795012.84"), rc::NEW_VOUCHER, "Bank Charges");
  skipped.post = false;
  auto added = row(line(10, day(10), "Cash deposited at branch counter", "0", "150000.00", "6945012.84"), rc::NEW_VOUCHER);
  added.txn->origin = "added";
  added.txn->source = "added";
  auto overdraft = row(line(11, day(11), "POS 4321XXXXXX1234 GANESH STORES", "7100000.00", "0", "-154987.16"), rc::NEW_VOUCHER,
                       "Purchases");
  return session({matched, reconciled, probable, needs, ready, review, missing, posted, skipped, added, overdraft});
}

std::unique_ptr<QWidget> register_table() {
  auto view = std::make_unique<QTableView>();
  auto* model = new Rows(view.get());
  auto s = register_session();
  // Index 7 is the eighth row, the cash withdrawal; a row inserted before it would move the mark
  // to another line.
  model->posted_keys.insert(s->recon->matches[7].txn->key(), "08-06-2024 16:05");
  model->load(s);
  auto* proxy = new Filter(view.get());
  proxy->setSourceModel(model);
  view->setModel(proxy);
  view->setSortingEnabled(true);
  // Enabling sorting sorts at once by the header's current column; -1 then means no sort column,
  // which puts a Qt sort proxy back in source order.
  view->sortByColumn(-1, Qt::AscendingOrder);
  view->verticalHeader()->hide();
  view->setWordWrap(false);
  const int widths[] = {28, 92, 330, 80, 110, 110, 130, 170, 90, 110};
  // Widths take hold only after setModel, when the columns exist. They add up to 1250, within the
  // 1300 of the picture.
  for (int c = 0; c < 10; ++c) view->setColumnWidth(c, widths[c]);
  return view;
}

const gallery::Register shot({.name = "rows-register-model", .build = register_table, .widths = {1300}, .height = 420});

}  // namespace
