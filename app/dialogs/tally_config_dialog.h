#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace app::dialogs {

// Company, bank ledger and voucher types in one place, with the connection
// state. Reads nothing from Tally and stores nothing: after acceptance the
// caller reads the boxes.
class TallyConfigDialog : public QDialog {
 public:
  // One voucher-type kind: its key ("payment"...), the names offered, the current name.
  struct VoucherTypes {
    QString key;
    QStringList names;
    QString current;
  };

  TallyConfigDialog(const QStringList& companies, const QString& company, const QStringList& bank_ledgers,
                    const QString& bank_ledger, const std::vector<VoucherTypes>& vtypes, bool connected,
                    std::function<void()> reconnect, QWidget* parent = nullptr);

  void set_connected(bool on);

  QComboBox* company = nullptr;
  QComboBox* bank = nullptr;
  QLabel* conn = nullptr;
  std::vector<std::pair<QString, QComboBox*>> vt;  // in the order given
  QLabel* foot_status = nullptr;
  QPushButton* reconnect_btn = nullptr;
  QPushButton* apply = nullptr;
};

}  // namespace app::dialogs
