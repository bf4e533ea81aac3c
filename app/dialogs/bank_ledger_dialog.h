#pragma once
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QStringList>

namespace app::dialogs {

// Asks which bank ledger a statement belongs to, when nothing printed on it
// tells or what it prints contradicts the ledger in use: the company's bank
// ledgers, none of them chosen beforehand, so that the answer is the user's.
class BankLedgerDialog : public QDialog {
 public:
  // `question` says why Korvane asks, as plain text.
  BankLedgerDialog(const QString& question, const QStringList& ledgers, QWidget* parent = nullptr);

  QString chosen() const { return ledger->currentIndex() < 0 ? QString() : ledger->currentText(); }

  QComboBox* ledger;
  QPushButton* use;
};

}  // namespace app::dialogs
