/*
 * Builds the allocation window, fetches a party's open bills and turns clicks and keys into ticks.
 * load() empties the table and hands the fetch to a pool thread; the future watcher brings the
 * result back to _loaded(), which fills the rows. A changed tick ends in _summary(), which works
 * out the shares again from the table and decides whether Confirm is enabled. Row r of the table
 * stands for bills[r] throughout, so the two must be filled and emptied together and the table
 * must not be sorted.
 */
#include "app/bills_ui/bill_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

#include "app/dialogs/shell.h"
#include "app/rows/counted.h"
#include "app/rows/money.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "zel/errors.h"

namespace app::bills_ui {

using zel::bills::Bill;

// The order is tied to the C_ constants below and to the bare indexes 1, 2, 3 and 5 used when the
// rows are filled; the length also sets the table's column count.
const QStringList COLS = {QString(),
                          QStringLiteral("Bill no."),
                          QStringLiteral("Bill date"),
                          QStringLiteral("Bill amount"),
                          QStringLiteral("Pending"),
                          QStringLiteral("Overdue"),
                          QStringLiteral("This receipt")};

namespace {

constexpr int C_TICK = 0;
constexpr int C_PENDING = 4;
constexpr int C_RECEIPT = 6;
constexpr int NARRATION_SHOWN = 90;

// Display cells leave out the editable and checkable flags, so the user can select them but not
// change them.
QTableWidgetItem* cell(const QString& text, bool right) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QString colour_rule(const QString& colour) { return QStringLiteral("color:") + colour + QStringLiteral(";"); }

}  // namespace

// Keeps a reference to the match, which must outlive the dialog, and reads m_.txn without a test,
// so it must be set. The match is const here: the outcome is left in result_alloc or removed.
BillDialog::BillDialog(const zel::models::Match& m_, const QStringList& parties, Fetch fetch_, QWidget* parent)
    : QDialog(parent), m(m_), fetch(std::move(fetch_)), amount(m_.txn->amount()) {
  setWindowTitle(QStringLiteral("Receipt bill allocation"));
  setMinimumSize(760, 520);
  const QString sub = m.txn->date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" · ") +
                      m.txn->narration.left(NARRATION_SHOWN);
  const auto [body, foot] = dialogs::_modal_shell(this, QStringLiteral("Receipt bill allocation"), sub);

  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(dialogs::_section(QStringLiteral("Party (Tally ledger)")));
  auto* party_row = new QHBoxLayout;
  party = widgets::ledger_combo(this, parties);
  party->lineEdit()->setPlaceholderText(QStringLiteral("Type to search the Tally ledgers…"));
  party->setEditText(m.ledger);
  party->setMinimumWidth(340);
  party_row->addWidget(party, 1);
  load_btn = widgets::button(QStringLiteral("Show bills"), {}, this);
  connect(load_btn, &QPushButton::clicked, this, &BillDialog::load);
  party_row->addWidget(load_btn);
  left->addLayout(party_row);
  top->addLayout(left, 1);

  auto* amount_col = new QVBoxLayout;
  amount_col->setSpacing(0);
  auto* amount_cap = new QLabel(QStringLiteral("RECEIPT AMOUNT"), this);
  amount_cap->setObjectName(QStringLiteral("DlgSection"));
  amount_col->addWidget(amount_cap, 0, Qt::AlignRight);
  auto* amount_text = new QLabel(QStringLiteral("₹") + rows::money(amount), this);
  amount_text->setStyleSheet(QStringLiteral("font-size:24px;font-weight:700;color:") + theme::GREEN +
                             QStringLiteral(";"));
  amount_col->addWidget(amount_text, 0, Qt::AlignRight);
  top->addLayout(amount_col);
  body->addLayout(top);

  search = new QLineEdit(this);
  search->setPlaceholderText(QStringLiteral("Search bill number…"));
  connect(search, &QLineEdit::textChanged, this, &BillDialog::_filter);
  body->addWidget(search);

  table = new QTableWidget(0, static_cast<int>(COLS.size()), this);
  table->setHorizontalHeaderLabels(COLS);
  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Has to follow the call for the whole header, which would otherwise put this column back to
  // ResizeToContents.
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  connect(table, &QTableWidget::itemChanged, this, &BillDialog::_ticked);
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { _toggle(row); });
  // Space and Return mean "tick" and "confirm" in the table; the view would
  // otherwise take them for its own selection handling.
  table->installEventFilter(this);
  body->addWidget(table, 1);

  info = new QLabel(this);
  info->setObjectName(QStringLiteral("Muted"));
  info->setWordWrap(true);
  // Party names and error texts land in this label, so a character such as an angle bracket must
  // show as it is rather than start markup.
  info->setTextFormat(Qt::PlainText);
  body->addWidget(info);

  auto* summary = new QHBoxLayout;
  summary->setSpacing(18);
  s_alloc = new QLabel(this);
  s_left = new QLabel(this);
  s_state = new QLabel(this);
  // Rich text is for the bold tags that _summary() writes. These two labels hold only amounts,
  // while s_state carries bill names and is therefore plain.
  s_alloc->setTextFormat(Qt::RichText);
  s_left->setTextFormat(Qt::RichText);
  s_state->setTextFormat(Qt::PlainText);
  // The state names bills left without a share: it wraps rather than being cut.
  s_state->setWordWrap(true);
  s_state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  summary->addWidget(s_alloc);
  summary->addWidget(s_left);
  summary->addWidget(s_state, 1);
  body->addLayout(summary);

  // Without a saved choice remove_btn stays null, which is why set_reading() tests it before use.
  if (m.alloc && !m.alloc->items.empty()) {
    remove_btn = widgets::button(QStringLiteral("Remove bill choice"), {.link = true}, this);
    connect(remove_btn, &QPushButton::clicked, this, &BillDialog::_remove);
    foot->addWidget(remove_btn);
  }
  foot->addStretch(1);
  clear_btn = widgets::button(QStringLiteral("Clear selection"), {}, this);
  cancel_btn = widgets::button(QStringLiteral("Cancel"), {}, this);
  ok = widgets::button(QStringLiteral("Confirm allocation"), {.primary = true}, this);
  connect(clear_btn, &QPushButton::clicked, this, &BillDialog::clear);
  connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &BillDialog::_confirm);
  foot->addWidget(clear_btn);
  foot->addWidget(cancel_btn);
  foot->addWidget(ok);
  // Return belongs to the party box (read the bills) and the table (confirm);
  // no button may take it on its own.
  for (QPushButton* b : findChildren<QPushButton*>()) dialogs::no_auto_default({b});

  connect(party->lineEdit(), &QLineEdit::returnPressed, this, &BillDialog::load);

  // The watcher lives in the window thread, so _loaded() runs there and may touch widgets. It must
  // exist and be connected before the load() call further down.
  watcher_ = new QFutureWatcher<Read>(this);
  connect(watcher_, &QFutureWatcher<Read>::finished, this, [this] { _loaded(watcher_->result()); });

  // Gives the summary labels their first text and disables Confirm, as nothing is allocated yet.
  _summary();
  if (!m.ledger.trimmed().isEmpty()) {
    load();
  } else {
    info->setText(QStringLiteral("Choose the party this money came from, then Show bills."));
    party->setFocus();
  }
}

void BillDialog::load() {
  // Return in the party box still arrives here while Show bills is disabled, so the button's state
  // alone would not stop a second read.
  if (reading_) return;
  const QString name = party->currentText().trimmed();
  // The old rows go before the new read starts, so none of their ticks can be confirmed during the
  // read or after it fails.
  bills.clear();
  table->setRowCount(0);
  if (name.isEmpty()) {
    info->setText(QStringLiteral("Choose the party first."));
    _summary();
    return;
  }
  info->setText(QStringLiteral("Reading the bills of ") + name + QStringLiteral(" from Tally…"));
  info->setStyleSheet(colour_rule(theme::AMBER));
  _summary();
  set_reading(true);

  // The shared pointer makes the lambda below copyable, which a QPromise held directly would not,
  // being move-only.
  auto promise = std::make_shared<QPromise<Read>>();
  watcher_->setFuture(promise->future());
  promise->start();
  // The job captures copies and not the dialog, so it does not depend on the window still being
  // there when the fetch ends.
  QThreadPool::globalInstance()->start([promise, fetch = fetch, name] {
    Read read{name, {}, std::nullopt};
    // An exception becomes text in read.error: it must not escape the pool thread, and _loaded()
    // needs a result to end the reading state and tell the user.
    try {
      read.bills = fetch(name);
    } catch (const zel::Error& e) {
      read.error = e.message();
    } catch (const std::exception& e) {
      read.error = QString::fromUtf8(e.what());
    } catch (...) {
      read.error = QStringLiteral("unknown error");
    }
    promise->addResult(std::move(read));
    promise->finish();
  });
}

// Switching off leaves Confirm disabled on purpose, because only _summary() knows whether the
// ticks use up the receipt.
void BillDialog::set_reading(bool on) {
  reading_ = on;
  load_btn->setEnabled(!on);
  clear_btn->setEnabled(!on);
  if (remove_btn) remove_btn->setEnabled(!on);
  if (on) {
    ok->setEnabled(false);
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void BillDialog::_loaded(const Read& read) {
  // Must come before the _summary() calls below, which keep Confirm disabled for as long as
  // reading() is true.
  set_reading(false);
  // load() has already emptied bills and the table, so after a failure _summary() finds no ticks
  // and Confirm stays disabled.
  if (read.error) {
    info->setStyleSheet(colour_rule(theme::RED));
    info->setText(QStringLiteral("Could not read the bills from Tally: ") + *read.error +
                  QStringLiteral(". Check that Tally is open with this company, then press Show bills again. "
                                 "The statement line is not changed."));
    _summary();
    return;
  }
  // The party box stays editable during the read, so the name is taken from the read and not from
  // the box. loaded_for then records whose bills the rows are, and _confirm() compares it with the
  // box.
  const QString& name = read.party;
  bills = read.bills;
  info->setStyleSheet(QString());
  loaded_for = name;

  // Ticks from a saved allocation come back only when the same party is read. A saved bill that is
  // no longer among the bills read gets no row and so drops out.
  QSet<QString> restore;
  if (m.alloc && m.alloc->party == name)
    for (const auto& item : m.alloc->items) restore.insert(item.name);

  int same = 0;
  {
    // Setting items emits itemChanged, and each tick cell would run _summary() on a half-filled
    // table. The one call after the loop takes the place of them all.
    const QSignalBlocker quiet(table);
    for (const Bill& b : bills) {
      const int r = table->rowCount();
      table->insertRow(r);
      auto* tick = new QTableWidgetItem;
      tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      tick->setCheckState(restore.contains(b.name) ? Qt::Checked : Qt::Unchecked);
      table->setItem(r, C_TICK, tick);
      table->setItem(r, 1, cell(b.name, false));
      table->setItem(r, 2, cell(b.bill_date ? b.bill_date->toString(QStringLiteral("dd-MM-yyyy")) : QString(), false));
      table->setItem(r, 3, cell(b.original && !b.original->is_zero() ? rows::money(*b.original) : QString(), true));
      auto* pending = cell(rows::money(b.pending), true);
      // Equal amounts are marked and counted, not ticked. For a receipt of 5,000 and pending
      // amounts of 5,000, 1,200 and 5,000, same ends at 2 and the message asks the user to choose.
      if (b.pending == amount) {
        ++same;
        pending->setToolTip(QStringLiteral("Same amount as this receipt - still please confirm it is the right bill"));
        pending->setForeground(QColor(theme::GREEN));
        QFont bold = pending->font();
        bold.setBold(true);
        pending->setFont(bold);
      }
      table->setItem(r, C_PENDING, pending);
      table->setItem(r, 5, cell(b.overdue_days != 0 ? rows::counted(b.overdue_days, u"day")
                                                      : QString(),
                                true));
      // The cell has to exist even though it is blank: _summary() writes a share only where it
      // finds an item.
      table->setItem(r, C_RECEIPT, cell(QString(), true));
    }
  }

  if (bills.empty())
    info->setText(name + QStringLiteral(" has no pending bills in Tally. Post the receipt without a bill, or check "
                                        "the party (and that 'Maintain balances bill-by-bill' is on for it in Tally)."));
  else if (same > 1)
    info->setText(QString::number(same) + QStringLiteral(" bills have the same amount as this receipt (shown in "
                                                         "bold). Korvane does not choose between them - tick the "
                                                         "right one."));
  else if (same == 1)
    info->setText(QStringLiteral("One bill has the same amount (shown in bold). Tick it if it is the bill this receipt pays."));
  else
    info->setText(QString::number(bills.size()) + QStringLiteral(" pending bill(s). Tick the bill(s) this receipt "
                                                                 "pays - the amount is spread oldest first."));
  // New rows start visible, so text still standing in the search box has to be applied again.
  _filter(search->text());
  _summary();
  // With the focus and a current row in place, Space and Return work in the table without a click
  // first.
  if (table->rowCount() > 0) {
    table->setCurrentCell(0, 0);
    table->setFocus();
  }
}

// Setting the check state emits itemChanged, which leads through _ticked() to _summary(), so no
// direct call is needed here.
void BillDialog::_toggle(int row) {
  QTableWidgetItem* tick = table->item(row, C_TICK);
  if (!tick) return;
  tick->setCheckState(tick->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void BillDialog::_ticked(QTableWidgetItem* item) {
  if (item->column() == C_TICK) _summary();
}

void BillDialog::keyPressEvent(QKeyEvent* event) {
  // Focus decides the meaning of the keys: outside the table both go on to QDialog, as does Space
  // when no row is current.
  const bool in_table = table->hasFocus();
  if (event->key() == Qt::Key_Space && in_table && table->currentRow() >= 0) {
    _toggle(table->currentRow());
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && in_table) {
    _confirm();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Passes the three keys straight to the dialog's own handler and reports them as consumed, so the
// table view does not act on them too.
bool BillDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      keyPressEvent(key);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Matches any part of the bill number, ignoring case and outer spaces: "b/12" finds "AB/123".
// Blank text shows every row. Hiding a row does not untick it, and _picked() still counts it.
void BillDialog::_filter(const QString& text) {
  const QString key = text.trimmed().toLower();
  for (size_t r = 0; r < bills.size(); ++r)
    table->setRowHidden(static_cast<int>(r), !key.isEmpty() && !bills[r].name.toLower().contains(key));
}

void BillDialog::clear() {
  {
    // Blocked so that _summary() runs once after the loop instead of once for each row that loses
    // its tick. Rows hidden by the search are unticked as well.
    const QSignalBlocker quiet(table);
    for (int r = 0; r < table->rowCount(); ++r)
      if (QTableWidgetItem* tick = table->item(r, C_TICK)) tick->setCheckState(Qt::Unchecked);
  }
  _summary();
}

}  // namespace app::bills_ui
