// What the ticks make of the receipt: the spreading, the summary under the
// table, and the two ways the dialog ends accepted.
#include <QHash>

#include "app/bills_ui/bill_dialog.h"
#include "app/rows/money.h"
#include "app/theme/theme.h"

namespace app::bills_ui {

using zel::bills::Allocation;
using zel::bills::Bill;

namespace {

// These repeat the column numbers in bill_dialog.cpp, where the rows are built; the two sets must
// change together.
constexpr int C_TICK = 0;
constexpr int C_RECEIPT = 6;
constexpr int NOTHING_NAMES_SHOWN = 2;

// An empty text from rows::money() would leave a bare rupee sign in the summary.
QString money_or_zero(const zel::Decimal& v) {
  const QString text = rows::money(v);
  return text.isEmpty() ? QStringLiteral("0.00") : text;
}

}  // namespace

// The copies come out in row order, which is the order of bills, and fill() receives them that
// way. Both bounds are tested so that a row without a bill is not looked up.
std::vector<Bill> BillDialog::_picked() const {
  std::vector<Bill> picked;
  for (int r = 0; r < table->rowCount() && r < static_cast<int>(bills.size()); ++r) {
    const QTableWidgetItem* tick = table->item(r, C_TICK);
    if (tick && tick->checkState() == Qt::Checked) picked.push_back(bills[static_cast<size_t>(r)]);
  }
  return picked;
}

// Uses loaded_for rather than the party box, which the user may have edited since the bills were
// read.
std::optional<Allocation> BillDialog::allocation() const {
  if (loaded_for.isEmpty()) return std::nullopt;
  Allocation alloc{loaded_for, zel::bills::fill(amount, _picked())};
  if (alloc.items.empty()) return std::nullopt;
  return alloc;
}

// Works everything out afresh from the ticks and keeps no running totals, so it may follow any
// change once the widgets exist.
void BillDialog::_summary() {
  const std::optional<Allocation> alloc = allocation();
  QHash<QString, zel::Decimal> share;
  if (alloc)
    for (const auto& item : alloc->items) share.insert(item.name, item.amount);

  {
    // _ticked() ignores this column anyway; blocking spares a signal for each cell written.
    const QSignalBlocker quiet(table);
    for (size_t r = 0; r < bills.size(); ++r) {
      QTableWidgetItem* cell = table->item(static_cast<int>(r), C_RECEIPT);
      if (!cell) continue;
      const Bill& b = bills[r];
      const auto it = share.constFind(b.name);
      const bool has = it != share.cend();
      // A share of 4,000 on a bill with 7,000 pending is a part payment: the cell turns amber and
      // the tooltip says 3,000 stays pending.
      const bool part_paid = has && *it < b.pending;
      cell->setText(has && !it->is_zero() ? rows::money(*it) : QString());
      cell->setForeground(QColor(part_paid ? theme::AMBER : theme::GREEN));
      cell->setToolTip(part_paid ? QStringLiteral("Part payment - ₹") + rows::money(b.pending - *it) +
                                       QStringLiteral(" stays pending")
                                 : QString());
    }
  }

  const zel::Decimal total = alloc ? alloc->total() : zel::Decimal{};
  const zel::Decimal left = amount - total;
  // Collects ticked bills that have no entry among the shares; a single one is enough to keep
  // Confirm disabled below.
  QStringList nothing;
  for (const Bill& b : _picked())
    if (!share.contains(b.name)) nothing.append(b.name);

  s_alloc->setText(QStringLiteral("Allocated <b>₹") + money_or_zero(total) + QStringLiteral("</b>"));
  s_left->setText(QStringLiteral("Not allocated <b>₹") + money_or_zero(left) + QStringLiteral("</b>"));

  QString text;
  QString colour;
  QString background;
  if (!total.is_zero() && left.is_zero()) {
    text = QStringLiteral("✓ Fully allocated");
    colour = theme::GREEN;
  } else if (!total.is_zero()) {
    text = QStringLiteral("Partly allocated - tick more bills");
    colour = theme::AMBER_TEXT;
    background = theme::AMBER_SOFT;
  } else {
    text = QStringLiteral("No bill ticked");
    colour = theme::MUTED;
  }
  if (!nothing.isEmpty())
    text += QStringLiteral(" · ") + nothing.mid(0, NOTHING_NAMES_SHOWN).join(QStringLiteral(", ")) +
            QStringLiteral(" gets nothing (receipt used up)");
  // A bill raised after the money came in is seldom the one it pays.
  QStringList later;
  // The test is strict: a bill dated on the receipt's own day is not listed, one from the next day
  // is.
  for (const Bill& b : _picked())
    if (b.bill_date && m.txn && b.bill_date->isValid() && *b.bill_date > m.txn->date)
      later.append(b.name + QStringLiteral(" (") + b.bill_date->toString(QStringLiteral("dd-MM-yyyy")) +
                   QStringLiteral(")"));
  if (!later.isEmpty()) {
    text += QStringLiteral(" · dated after this receipt of ") + m.txn->date.toString(QStringLiteral("dd-MM-yyyy")) +
            QStringLiteral(": ") + later.mid(0, NOTHING_NAMES_SHOWN).join(QStringLiteral(", ")) +
            QStringLiteral(" - check it is the right bill");
    // An empty background means the amber of a partial allocation is not set yet. The warning
    // recolours even a full allocation but does not disable Confirm.
    if (background.isEmpty()) {
      colour = theme::AMBER_TEXT;
      background = theme::AMBER_SOFT;
    }
  }
  QString style = QStringLiteral("color:") + colour + QStringLiteral(";font-weight:600;padding:3px 10px;border-radius:9px;");
  if (!background.isEmpty()) style += QStringLiteral("background:") + background + QStringLiteral(";");
  s_state->setText(text);
  s_state->setStyleSheet(style);
  // With 10,000 received and 9,500 allocated, left is 500 and the button stays off.
  ok->setEnabled(!reading() && !total.is_zero() && left.is_zero() && nothing.isEmpty());
}

// Return in the table calls this directly, whatever the button's state, so the read, the total and
// the party are tested here. A party edited without a new read keeps the dialog open.
void BillDialog::_confirm() {
  if (reading()) return;
  const std::optional<Allocation> alloc = allocation();
  if (alloc && alloc->total() == amount && alloc->party == party->currentText().trimmed()) {
    result_alloc = alloc;
    accept();
    return;
  }
  if (alloc && alloc->party != party->currentText().trimmed())
    info->setText(QStringLiteral("The party was changed - press Show bills to load its bills first."));
}

// Ends accepted like a confirmation, but with result_alloc empty; removed is what marks this
// ending.
void BillDialog::_remove() {
  removed = true;
  result_alloc.reset();
  accept();
}

}  // namespace app::bills_ui
