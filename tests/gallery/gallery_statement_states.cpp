#include <QCursor>
#include <QPushButton>
#include <QStackedWidget>

#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/gallery/gallery.h"

// The statement page in the states that come after it opened, as a laptop at
// 100, 125 and 150 % shows them: a batch of files open, one line ticked (its
// source caption under the register), two lines ticked, and all of them at
// once with the filter panel and the banner of a statement from another bank;
// and a file opened alone beside a batch kept from before, whose button leads
// back to the batch.
namespace {

using app::main::MainWindow;
using namespace rows_fixtures;

struct State {
  // The batch button's words; none: no batch.
  const char* batch = nullptr;
  int ticked = 0;
  bool filters = false;
  bool other_bank = false;
};

std::vector<zel::models::Match> lines() {
  std::vector<zel::models::Match> many;
  for (int i = 1; i <= 40; ++i)
    many.push_back(row(line(i, statement_page_fixture::april(1 + i % 28),
                            QStringLiteral("UPI/DR/5142%1/SWIGGY LIMITED/YESB/swiggy@yesbank").arg(i), "349", "0",
                            "5865041.50"),
                       zel::reconcile::NEW_VOUCHER, i % 3 ? QStringLiteral("Staff Welfare") : QString()));
  auto& first = *many.front().txn;
  first.source = QStringLiteral("text");
  first.issues = {QStringLiteral("Balance does not follow from the line before"),
                  QStringLiteral("Amount taken from the change in balance")};
  return many;
}

std::unique_ptr<QWidget> page(const State& state) {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto w = std::make_unique<MainWindow>();
  w->resize(1360, 860);
  auto s = statement_page_fixture::load(*w, lines());
  s->cfg["tally"]["bank_ledger"] = "HDFC Bank A/c 50100012345678";
  s->statement.bank = state.other_bank ? QStringLiteral("Axis Bank") : QStringLiteral("HDFC Bank");
  s->statement.account_no = state.other_bank ? QStringLiteral("912010041231234") : QStringLiteral("50100012345678");
  s->statement.warnings = {QStringLiteral("Closing balance not in the file - check totals")};
  w->frame().st_stack->setCurrentIndex(1);
  w->statement_view().h1()->setText(QStringLiteral("HDFC_Bank_Statement_April_2026.pdf"));
  w->statement_view().update_banner();
  w->statement_view().update_counts();
  if (state.batch) {
    w->statement_view().b_batch()->setText(QString::fromUtf8(state.batch));
    w->statement_view().b_batch()->show();
  }
  if (state.ticked > 0) {
    w->line_table().sel_ids() = state.ticked == 1 ? std::set<int>{1} : std::set<int>{1, 2};
    w->line_actions()._selection_ui();
  }
  if (state.filters) w->line_table().fpanel()->show();
  return w;
}

gallery::Shot laptop_shot(const char* name, State state) {
  return {.name = QString::fromLatin1(name), .build = [state] { return page(state); }, .widths = {1366},
          .height = 688, .laptop = true};
}

constexpr const char* IN_BATCH = "Batch 1 of 2 \u00b7 0 done";
const gallery::Register batch(laptop_shot("statement-page-batch", {.batch = IN_BATCH}));
const gallery::Register beside_batch(
    laptop_shot("statement-page-beside-batch", {.batch = "Back to the batch \u00b7 1 of 3 done"}));
const gallery::Register one_ticked(laptop_shot("statement-page-one-line-ticked", {.ticked = 1}));
const gallery::Register two_ticked(laptop_shot("statement-page-lines-ticked", {.ticked = 2}));
const gallery::Register everything(
    laptop_shot("statement-page-every-state", {.batch = IN_BATCH, .ticked = 1, .filters = true, .other_bank = true}));

}  // namespace
