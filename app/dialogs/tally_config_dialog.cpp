/*
 * Builds the Tally settings form: a two-column grid with company, bank ledger and connection state
 * on the left and one box per voucher kind on the right, then a status label and the buttons in
 * the footer. Nothing is applied here. Apply merely accepts the dialog, and the choices are then
 * read from the public boxes. set_connected writes to `conn`, so the constructor calls it only
 * after that label has been made.
 */
#include "app/dialogs/tally_config_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>

#include "app/dialogs/shell.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

namespace app::dialogs {

namespace {

// Lower-cases the whole key, then raises each letter that starts the text or follows a character
// that is neither letter nor digit. "credit_note" becomes "Credit_Note": the underscore stays.
// Only the label is changed this way; `vt` keeps the key as given.
QString title_case(const QString& key) {
  QString out = key.toLower();
  bool start = true;
  for (QChar& c : out) {
    if (start && c.isLetter()) c = c.toUpper();
    start = !c.isLetterOrNumber();
  }
  return out;
}

QFormLayout* form() {
  auto* f = new QFormLayout;
  f->setHorizontalSpacing(14);
  f->setVerticalSpacing(8);
  return f;
}

}  // namespace

TallyConfigDialog::TallyConfigDialog(const QStringList& companies, const QString& company_,
                                     const QStringList& bank_ledgers, const QString& bank_ledger,
                                     const std::vector<VoucherTypes>& vtypes, bool connected,
                                     std::function<void()> reconnect, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tally configuration"));
  setMinimumWidth(640);
  const auto [body, foot] = _modal_shell(this, QStringLiteral("Tally configuration"),
                                         QStringLiteral("Applies to the current client (if one is selected)."));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  grid->setVerticalSpacing(6);
  grid->addWidget(_section(QStringLiteral("Connection")), 0, 0);
  grid->addWidget(_section(QStringLiteral("Voucher types")), 0, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  QFormLayout* left = form();
  company = new QComboBox(this);
  company->addItems(companies);
  // This box is not editable, so the call can only select a name already in the list; with any
  // other name the selection stays as it was.
  company->setCurrentText(company_);
  left->addRow(QStringLiteral("Company"), company);
  bank = new QComboBox(this);
  bank->setEditable(true);
  widgets::show_start(bank);
  bank->addItems(bank_ledgers);
  // Set after the items, because filling an empty box makes its first item current and would
  // replace the text. A ledger that is not in the list can be shown here.
  bank->setEditText(bank_ledger);
  left->addRow(QStringLiteral("Bank ledger"), bank);
  auto* status_row = new QHBoxLayout;
  conn = new QLabel(this);
  status_row->addWidget(conn, 1);
  reconnect_btn = widgets::button(QStringLiteral("Reconnect"), {.link = true}, this);
  status_row->addWidget(reconnect_btn);
  left->addRow(QStringLiteral("Status"), status_row);
  grid->addLayout(left, 1, 0);

  QFormLayout* right = form();
  for (const VoucherTypes& kind : vtypes) {
    auto* box = new QComboBox(this);
    box->addItems(kind.names);
    box->setCurrentText(kind.current);
    right->addRow(title_case(kind.key), box);
    // The boxes belong to the dialog as their parent; `vt` only points at them.
    vt.emplace_back(kind.key, box);
  }
  grid->addLayout(right, 1, 1);
  body->addLayout(grid);

  set_connected(connected);

  foot_status = new QLabel(this);
  foot->addWidget(foot_status, 1);
  auto* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  apply = widgets::button(QStringLiteral("Apply settings"), {.primary = true}, this);
  // A focused auto-default button takes Return in place of the default one. Cancel and Reconnect
  // give that up, so Return goes to Apply.
  no_auto_default({cancel, reconnect_btn});
  apply->setDefault(true);
  foot->addWidget(cancel);
  foot->addWidget(apply);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply, &QPushButton::clicked, this, &QDialog::accept);
  connect(reconnect_btn, &QPushButton::clicked, this, [this, reconnect = std::move(reconnect)] {
    // An empty std::function would throw when called, so without a callback only the text changes.
    if (reconnect) reconnect();
    conn->setText(QStringLiteral("Reconnecting…"));
  });
}

// Text and colour change together here, which also replaces the "Reconnecting…" text once the
// outcome is known.
void TallyConfigDialog::set_connected(bool on) {
  conn->setText(on ? QStringLiteral("● Connected to TallyPrime") : QStringLiteral("● Not connected"));
  conn->setStyleSheet(QStringLiteral("color:") + (on ? theme::CREDIT : theme::DEBIT) + QStringLiteral(";"));
}

}  // namespace app::dialogs
