#include "app/dialogs/bank_ledger_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/buttons.h"

namespace app::dialogs {

BankLedgerDialog::BankLedgerDialog(const QString& file_name, const QStringList& ledgers, const QString& current,
                                   QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Which bank ledger?"));
  setMinimumWidth(460);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 16, 20, 16);

  auto* text = new QLabel(QStringLiteral("Korvane cannot tell which bank ledger %1 belongs to: its heading names no "
                                         "account number or bank that only one of this company's bank ledgers "
                                         "carries. Choose the bank ledger for this statement.")
                              .arg(file_name),
                          this);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  v->addWidget(text);

  ledger = new QComboBox(this);
  ledger->addItems(ledgers);
  if (const int at = ledger->findText(current); at >= 0) ledger->setCurrentIndex(at);
  v->addWidget(ledger);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  auto* use = widgets::button(QStringLiteral("Use this ledger"), {.primary = true}, this);
  cancel->setAutoDefault(false);
  use->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(use, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(cancel);
  row->addWidget(use);
  v->addLayout(row);
  ledger->setFocus();
}

}  // namespace app::dialogs
