#pragma once
// The statement view's widgets and a real-shaped session for its tests and
// the gallery: the counts, lines and drafts are driven directly.
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/main/main_window.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/steps_bar.h"
#include "tests/app/rows_fixtures.h"
#include "zel/reconcile.h"

namespace view_fixture {

using rows_fixtures::dec;
namespace rc = zel::reconcile;

// Gives the window the widgets this area writes, where the statement page has
// not made them, inside one panel that can be grabbed.
inline QWidget* build_view(app::main::MainWindow& w) {
  using namespace app;
  if (!w.model) w.model = new rows::Rows(&w);
  if (!w.proxy) {
    w.proxy = new rows::Filter(&w);
    w.proxy->setSourceModel(w.model);
  }
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("Page"));
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(24, 18, 24, 18);
  v->setSpacing(8);
  const auto label = [&](QLabel*& slot, const char* name) {
    if (!slot) {
      slot = new QLabel;
      slot->setObjectName(QString::fromLatin1(name));
      slot->setTextFormat(Qt::RichText);
    }
    v->addWidget(slot);
  };
  label(w.h1, "H1");
  w.h1->setTextFormat(Qt::PlainText);
  label(w.meta, "Meta");
  label(w.qline, "Meta");
  label(w.bline, "Meta");
  if (!w.steps) w.steps = new widgets::StepBar;
  if (!w.status_pill) {
    w.status_pill = new QPushButton;
    w.status_pill->setObjectName(QStringLiteral("StatusPill"));
  }
  auto* steps_row = new QHBoxLayout;
  steps_row->addWidget(w.steps);
  steps_row->addStretch(1);
  steps_row->addWidget(w.status_pill);
  v->addLayout(steps_row);
  if (!w.banner) {
    w.banner = new QFrame;
    auto* h = new QHBoxLayout(w.banner);
    h->setContentsMargins(16, 10, 12, 10);
    w.banner_text = new QLabel;
    w.banner_text->setWordWrap(true);
    w.banner_btn = new QPushButton;
    h->addWidget(w.banner_text, 1);
    h->addWidget(w.banner_btn);
    w.banner->hide();
  }
  v->addWidget(w.banner);
  if (!w.b_notes) w.b_notes = new QPushButton(QStringLiteral("Notes"));
  if (!w.b_post) w.b_post = new QPushButton(QStringLiteral("Post to Tally"));
  auto* head = new QHBoxLayout;
  head->addStretch(1);
  head->addWidget(w.b_notes);
  head->addWidget(w.b_post);
  v->addLayout(head);
  auto* figs = new QHBoxLayout;
  const auto fig = [&](QWidget*& slot, const char* caption) {
    if (!slot) slot = new widgets::Fig(QString::fromUtf8(caption));
    figs->addWidget(slot);
  };
  fig(w.c_total, "Lines read");
  fig(w.c_matched, "Found in Tally");
  fig(w.c_ready, "Ready to post");
  fig(w.c_needs, "Need your attention");
  if (!w.c_kvs) w.c_kvs = new widgets::ReconBlock;
  figs->addWidget(w.c_kvs);
  if (!w.c_diff) w.c_diff = new widgets::Fig(QStringLiteral("Difference"));
  w.c_diff->hide();
  v->addLayout(figs);
  if (w.chips.empty()) {
    auto* chip_row = new QHBoxLayout;
    for (const auto& [key, base] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("all"), QStringLiteral("All")},
             {QStringLiteral("topost"), QStringLiteral("To post in Tally")},
             {QStringLiteral("intally"), QStringLiteral("In Tally")},
             {QStringLiteral("attention"), QStringLiteral("Needs attention")},
             {QStringLiteral("needs"), QStringLiteral("Needs ledger")},
             {QStringLiteral("skipped"), QStringLiteral("Skipped")}}) {
      auto* b = new QPushButton(base);
      b->setCheckable(true);
      b->setProperty("key", key);
      b->setProperty("base", base);
      w.chips[key] = b;
      chip_row->addWidget(b);
    }
    chip_row->addStretch(1);
    v->addLayout(chip_row);
  }
  if (!w.table) {
    w.table = new widgets::Grid;
    w.table->setModel(w.proxy);
  }
  v->addWidget(w.table, 1);
  if (!w.no_rows) {
    w.no_rows = new QFrame(w.table->viewport());
    auto* l = new QVBoxLayout(w.no_rows);
    w.no_rows_text = new QLabel;
    l->addWidget(w.no_rows_text);
    w.no_rows->hide();
  }
  label(w.foot, "Muted");
  return panel;
}

// A session whose bank ledger is `bank_ledger` (empty: none) over `rows`.
inline std::shared_ptr<zel::pipeline::Session> session(std::vector<zel::models::Match> rows,
                                                        const QString& bank_ledger = QStringLiteral("HDFC Bank")) {
  auto cfg = zel::config::DEFAULTS;
  if (!bank_ledger.isEmpty()) cfg["tally"]["bank_ledger"] = bank_ledger.toStdString();
  auto s = rows_fixtures::session(std::move(rows), cfg);
  s->statement.bank = QStringLiteral("HDFC BANK");
  s->statement.account_no = QStringLiteral("5010-0023-4567");
  return s;
}

// Six lines of one month, balances chained from an opening of 10,000.00.
inline std::vector<zel::models::Match> month_rows() {
  using rows_fixtures::line;
  using rows_fixtures::row;
  auto e = rows_fixtures::entry(QDate(2024, 4, 2), QStringLiteral("Receipt"), QStringLiteral("12"),
                                QStringLiteral("Sharma Traders"));
  return {
      row(line(1, QDate(2024, 4, 2), QStringLiteral("NEFT SHARMA TRADERS"), "0", "25000.00", "35000.00"), rc::MATCHED,
          QStringLiteral("Sharma Traders"), e),
      row(line(2, QDate(2024, 4, 5), QStringLiteral("ATM WDL MG ROAD"), "5000.00", "0", "30000.00"), rc::NEW_VOUCHER,
          QStringLiteral("Cash")),
      row(line(3, QDate(2024, 4, 9), QStringLiteral("UPI/Swiggy/food"), "850.00", "0", "29150.00"), rc::NEW_VOUCHER),
      row(line(4, QDate(2024, 4, 12), QStringLiteral("RENT APRIL"), "18000.00", "0", "11150.00"), rc::NEW_VOUCHER,
          QStringLiteral("Rent")),
      row(line(5, QDate(2024, 4, 20), QStringLiteral("INTEREST CREDIT"), "0", "150.00", "11300.00"), rc::REVIEW),
      row(line(6, QDate(2024, 4, 28), QStringLiteral("CHQ 000123 PATEL"), "1300.00", "0", "10000.00"), rc::PROBABLE,
          QStringLiteral("Patel & Co")),
  };
}

// Shows `s` the way the window does, without the opening flow: the draft and
// the register laid over its rows, the model loaded, every line refreshed.
inline void show(app::main::MainWindow& w, const std::shared_ptr<zel::pipeline::Session>& s) {
  w.session = s;
  w.statement = std::make_shared<zel::models::Statement>(s->statement);
  w._draft_paused = false;
  w._apply_draft(*s);
  w._from_register = w._apply_register(*s);
  w.model->load(s);
  w.h1->setText(QFileInfo(s->pdf).fileName());
  w._header_meta(*s);
  w._quality_line(s->statement);
  w.update_banner();
  w.update_counts();
}

}  // namespace view_fixture
