#pragma once
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

// The inline editor of the register's "Tally ledger" and "Voucher" cells.
namespace app::widgets {

// In the ledger column it offers the shared ledger box; the new-ledger entry,
// or a typed name that is not a known ledger, is not written to the cell but
// asked for through `newLedgerWanted`. In the voucher column it offers a plain
// list of voucher types. The lists are asked for afresh at every edit and
// every commit, so ledgers created meanwhile count at once.
class LedgerDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using Names = std::function<QStringList()>;

  // Without `vtypes_fn` the voucher box offers VTYPES.
  explicit LedgerDelegate(Names ledgers_fn, QObject* parent = nullptr, Names vtypes_fn = {});

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 signals:
  // `source_row` is the line's row in the register model behind any sorting or
  // filtering proxy; `name` is what was typed, "" for the new-ledger entry.
  void newLedgerWanted(int source_row, const QString& name) const;

 private:
  Names ledgers_fn;
  Names vtypes_fn;
};

}  // namespace app::widgets
