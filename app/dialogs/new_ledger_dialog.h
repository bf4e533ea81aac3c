#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <utility>

namespace app::dialogs {

// Asks for the name and the Tally parent group of a ledger Tally does not
// have yet; the ledger is created with the post. Neither button is the
// default, so Return presses neither.
class NewLedgerDialog : public QDialog {
 public:
  NewLedgerDialog(const QString& name, const QString& group, const QStringList& groups, QWidget* parent = nullptr);

  // Accepts only with a name and a group (blanks alone count as empty).
  void _ok();
  // (name, group), each stripped of surrounding blanks.
  std::pair<QString, QString> values() const;

  QLineEdit* name = nullptr;
  QComboBox* group = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* create = nullptr;
};

}  // namespace app::dialogs
