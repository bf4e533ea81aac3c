// Loads a 10,000-line statement into the register model and filters it the
// ways the statement page does, printing each time. The window must stay
// responsive: every figure should be well under 100 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "tests/app/rows_fixtures.h"

namespace {

using namespace app::rows;
using namespace rows_fixtures;
namespace rc = zel::reconcile;

// Statement lines are built by formula, so each run times the same data. main attaches the proxy
// to an empty model, then sends a fixed series of steps through timed, all on that one model and
// proxy. The filter set by one step is the starting point of the next, so the order of the steps
// matters.
constexpr int LINES = 10000;

const QStringList NARRATIONS = {
    "NEFT-SBIN0001234-ACME TEXTILES PAYMENT FOR INVOICE %1", "UPI/4123%1/DR/RAMESH KUMAR/okaxis",
    "IMPS/P2A/4123%1/PRIYA SHARMA", "CHQ DEP %1 CLG SUNITA TRADERS", "ATM-CASH WDL MUMBAI %1",
    "SALARY JUNE 2024 EMP %1", "POS 4321XXXXXX%1 GANESH STORES", "ACH-D-HDFC LIFE INSURANCE %1",
};

std::shared_ptr<zel::pipeline::Session> big_session() {
  std::vector<zel::models::Match> rows;
  rows.reserve(LINES);
  zel::Decimal balance(50'000'000);
  for (int i = 0; i < LINES; ++i) {
    const bool deposit = i % 3 == 0;
    // For i = 1 this gives 100 + 37 + 0.25 = 137.25. The remainder first wraps at i = 6757, which
    // gives 109.25.
    const zel::Decimal amount = zel::Decimal(100 + (i * 37) % 250000) + dec("0.25");
    balance = deposit ? balance + amount : balance - amount;
    const QString narration = NARRATIONS[i % NARRATIONS.size()].arg(100000 + i);
    const QByteArray a = amount.to_string().toLatin1();
    const QByteArray b = balance.to_string().toLatin1();
    // Thirty lines share each date, so the last one (i = 9999) falls 333 days after the first.
    auto t = deposit ? line(i + 1, QDate(2024, 4, 1).addDays(i / 30), narration, "0", a.constData(), b.constData())
                     : line(i + 1, QDate(2024, 4, 1).addDays(i / 30), narration, a.constData(), "0", b.constData());
    // The last digit of i picks the outcome, and since 10 and 3 share no factor, each outcome gets
    // both deposits and withdrawals.
    const int kind = i % 10;
    if (kind < 3)
      rows.push_back(row(t, rc::MATCHED, "", entry(t->date, "Receipt", QString::number(i), "Acme Textiles")));
    else if (kind < 6)
      rows.push_back(row(t, rc::NEW_VOUCHER, kind == 3 ? "Suspense A/c" : "Rent"));
    else if (kind == 6)
      rows.push_back(row(t, rc::REVIEW));
    else
      rows.push_back(row(t, rc::NEW_VOUCHER));
  }
  return session(std::move(rows));
}

template <typename F>
void timed(const char* what, F&& run) {
  // Whole milliseconds of a single run: a step that takes less than one prints 0.
  QElapsedTimer clock;
  clock.start();
  run();
  std::printf("%-44s %6lld ms\n", what, static_cast<long long>(clock.elapsed()));
}

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin while QApplication is constructed, so this must come first. A
  // value already set in the environment wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app::theme::use("light");
  const auto s = big_session();
  Rows model;
  Filter proxy;
  proxy.setSourceModel(&model);
  for (int i = 0; i < 3000; ++i) model.posted_keys.insert(QStringLiteral("K%1").arg(i), "01-06-2024 10:30");
  model.deleted = {5, 50, 500};

  timed("load 10,000 lines (filter: all)", [&] {
    model.load(s);
    // Asking for the count inside the timed step charges it with any filtering put off until rows
    // are requested.
    proxy.rowCount();
  });
  timed("chip: needs ledger", [&] { proxy.set({.status = "needs"}); });
  timed("chip group: to post, withdrawals", [&] { proxy.set({.status = "topost", .dir = "out"}); });
  timed("advanced: amount and date range", [&] {
    proxy.set({.status = "all", .dir = "all", .amin = dec("1000"), .amax = dec("50000"), .dfrom = QDate(2024, 5, 1)});
  });
  // The NO_ values end the amount and date range of the step before, leaving the word as the
  // filter.
  timed("search one word", [&] { proxy.set({.text = "sharma", .amin = NO_AMOUNT, .amax = NO_AMOUNT, .dfrom = NO_DATE}); });
  timed("search two words", [&] { proxy.set({.text = "neft 1500"}); });
  timed("search an amount as shown", [&] { proxy.set({.text = "1,23,456.25"}); });
  // The amount search from the previous step is still set here.
  timed("chip counts with a search", [&] { proxy.visible_counts(); });
  timed("model counts and progress counts", [&] {
    line_counts(model);
    model.progress_counts();
  });
  timed("sort by date, descending", [&] {
    // Clearing the search first makes both sorts work on the unsearched list; its cost is part of
    // this figure.
    proxy.set({.text = ""});
    proxy.sort(C_DATE, Qt::DescendingOrder);
  });
  timed("sort by narration", [&] { proxy.sort(C_NARR); });
  std::printf("lines shown: %d of %d\n", proxy.rowCount(), model.rowCount());
  return 0;
}
