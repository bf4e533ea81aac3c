/*
 * Builds a small form with a name entry and a group box, and hands back what was typed through
 * values(). The opener's proposals are filled in first, so they can be taken as they stand. Create
 * runs _ok(), which accepts only on complete input, while Cancel rejects at once. Nothing is
 * created here: the opener reads values() after the dialog is accepted.
 */
#include "app/dialogs/new_ledger_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/shell.h"
#include "app/widgets/buttons.h"

namespace app::dialogs {

NewLedgerDialog::NewLedgerDialog(const QString& name_, const QString& group_, const QStringList& groups,
                                 QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("New ledger"));
  setMinimumWidth(420);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 20);

  auto* head = new QLabel(QStringLiteral("Create a new ledger"), this);
  head->setObjectName(QStringLiteral("H2"));
  v->addWidget(head);
  auto* note = new QLabel(QStringLiteral("It is created in Tally when you post."), this);
  note->setObjectName(QStringLiteral("Muted"));
  v->addWidget(note);
  v->addSpacing(8);

  auto* form = new QFormLayout;
  form->setSpacing(10);
  name = new QLineEdit(name_, this);
  name->setPlaceholderText(QStringLiteral("e.g. Blackbuck FASTag"));
  form->addRow(QStringLiteral("Ledger name"), name);
  group = group_combo(groups, group_);
  // group_combo() is given no parent, so the box is handed to the dialog here, which then owns and
  // deletes it.
  group->setParent(this);
  form->addRow(QStringLiteral("Under group"), group);
  v->addLayout(form);
  v->addSpacing(12);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  create = widgets::button(QStringLiteral("Create"), {.primary = true}, this);
  no_auto_default({cancel, create});
  row->addWidget(cancel);
  row->addWidget(create);
  v->addLayout(row);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(create, &QPushButton::clicked, this, &NewLedgerDialog::_ok);
  name->setFocus();
}

void NewLedgerDialog::_ok() {
  // Checks the same trimmed values the opener will read, so a name of "  " counts as empty. On
  // incomplete input the dialog stays open with its entries untouched.
  const auto [n, g] = values();
  if (!n.isEmpty() && !g.isEmpty()) accept();
}

std::pair<QString, QString> NewLedgerDialog::values() const {
  return {name->text().trimmed(), group->currentText().trimmed()};
}

}  // namespace app::dialogs
