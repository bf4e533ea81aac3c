#pragma once
#include <QComboBox>
#include <QDialog>
#include <QStringList>

namespace app::dialogs {

// Asks which bank ledger a statement belongs to, when nothing printed on it
// tells: the company's bank ledgers, the one in use offered first.
class BankLedgerDialog : public QDialog {
 public:
  BankLedgerDialog(const QString& file_name, const QStringList& ledgers, const QString& current,
                   QWidget* parent = nullptr);

  QString chosen() const { return ledger->currentText(); }

  QComboBox* ledger;
};

}  // namespace app::dialogs
