#pragma once
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "zel/statement/models.h"

namespace app::dialogs {

// "Map Ledger & Type" for the ticked lines. It only collects the choice; the
// window's bulk assignment does the work afterwards.
class MapLedgerDialog : public QDialog {
 public:
  struct Kind {
    QString key;
    QString label;  // "&" marks the mnemonic
    QString tooltip;
  };
  static const std::vector<Kind> KINDS;

  struct Values {
    QString kind;
    QString ledger;
    bool remember = false;
    QString keyword;
  };

  using LedgersFor = std::function<QStringList(const QString& kind)>;

  MapLedgerDialog(const std::vector<const zel::models::Match*>& lines, LedgersFor ledgers_for,
                  const QString& kind = QStringLiteral("regular"), const QString& ledger = QString(),
                  const QString& keyword = QString(), const std::map<QString, QString>& groups = {},
                  bool connected = true, QWidget* parent = nullptr);

  // The window's ledger reload: `on` shows the loading notice; off ends it
  // with `added` ledgers new since the last list and refills the box.
  void loading(bool on, int added = 0);
  QString kind() const;
  Values values() const;

  void _count();
  void _load(const QString& keep = QString());
  void _under(const QString& name);
  void _accept();

  LedgersFor ledgers_for;
  std::map<QString, QString> groups;  // ledger -> parent group; the window may replace it
  QButtonGroup* kinds = nullptr;
  QComboBox* ledger = nullptr;
  QLabel* under = nullptr;
  QCheckBox* remember = nullptr;
  QLineEdit* keyword = nullptr;
  QLabel* msg = nullptr;
  QLabel* status = nullptr;
  QPushButton* ok = nullptr;
  bool connected = true;
  int _n_new = 0;
};

}  // namespace app::dialogs
