/*
 * Shows a question above a list of ledgers and lets the user confirm one or cancel. The confirm
 * button follows the list's selection, so it cannot be pressed until a ledger is chosen.
 */
#include "app/dialogs/bank_ledger_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/buttons.h"

namespace app::dialogs {

BankLedgerDialog::BankLedgerDialog(const QString& question, const QStringList& ledgers, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Which bank ledger?"));
  setMinimumWidth(460);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 16, 20, 16);

  auto* text = new QLabel(question, this);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  v->addWidget(text);

  // The ledger of the statement before says nothing about this one: the box
  // starts empty and the answer waits for a choice.
  ledger = new QComboBox(this);
  ledger->addItems(ledgers);
  ledger->setPlaceholderText(QStringLiteral("Choose the bank ledger"));
  // addItems on an empty combo box selects the first ledger, so the reset has to come after it.
  ledger->setCurrentIndex(-1);
  v->addWidget(ledger);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  use = widgets::button(QStringLiteral("Use this ledger"), {.primary = true}, this);
  cancel->setAutoDefault(false);
  use->setDefault(true);
  // Set by hand because the index became -1 before the connection below existed.
  use->setEnabled(false);
  connect(ledger, &QComboBox::currentIndexChanged, use, [this](int at) { use->setEnabled(at >= 0); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(use, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(cancel);
  row->addWidget(use);
  v->addLayout(row);
  ledger->setFocus();
}

}  // namespace app::dialogs
