/*
 * Edits register cells with combo boxes. The column picks the box when editing starts, the cell's
 * text is loaded into it, and on commit the text is either written to the model or, for a ledger
 * not in the list, sent out through the signal with the cell left as it was.
 */
#include "app/widgets/ledger_delegate.h"

#include <QAbstractProxyModel>
#include <QComboBox>

#include "app/rows/columns.h"
#include "app/widgets/buttons.h"
#include "app/widgets/vocabulary.h"

namespace app::widgets {

using app::rows::C_LEDGER;
using app::rows::C_VTYPE;

LedgerDelegate::LedgerDelegate(Names ledgers, QObject* parent, Names vtypes)
    : QStyledItemDelegate(parent),
      ledgers_fn(std::move(ledgers)),
      vtypes_fn(vtypes ? std::move(vtypes) : Names([] { return VTYPES; })) {}

QWidget* LedgerDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
  if (index.column() == C_VTYPE) {
    auto* box = new QComboBox(parent);
    box->addItems(vtypes_fn());
    return box;
  }
  return ledger_combo(parent, ledgers_fn());
}

void LedgerDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString value = index.data(Qt::EditRole).toString();
  auto* box = qobject_cast<QComboBox*>(editor);
  if (!box) return;
  // An editable box can show a value missing from its list; a fixed one falls back to its first
  // entry.
  if (box->isEditable()) {
    box->setEditText(value);
    return;
  }
  const int at = box->findText(value);
  box->setCurrentIndex(at >= 0 ? at : 0);
}

void LedgerDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* box = qobject_cast<QComboBox*>(editor);
  if (!box) return;
  const QString v = box->currentText().trimmed();
  if (index.column() == C_LEDGER && (v == NEW_LEDGER || (!v.isEmpty() && !ledgers_fn().contains(v)))) {
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
    // A sorted or filtered view numbers its rows differently: its row 0 may be row 7 of the
    // register.
    const int source_row = proxy ? proxy->mapToSource(index).row() : index.row();
    emit newLedgerWanted(source_row, v == NEW_LEDGER ? QString() : v);
    return;
  }
  // An emptied box leaves the cell's old value in place.
  if (!v.isEmpty()) model->setData(index, v, Qt::EditRole);
}

QSize LedgerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize hint = QStyledItemDelegate::sizeHint(option, index);
  hint.setHeight(38);
  return hint;
}

}  // namespace app::widgets
