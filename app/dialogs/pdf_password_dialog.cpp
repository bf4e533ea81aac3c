#include "app/dialogs/pdf_password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

namespace app::dialogs {

PdfPasswordDialog::PdfPasswordDialog(const QString& filename, Check check_fn, QWidget* parent)
    : QDialog(parent), check(std::move(check_fn)) {
  setWindowTitle(QStringLiteral("Password-protected PDF"));
  setMinimumWidth(460);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(10);

  auto* text = new QLabel(
      QStringLiteral("This PDF is password-protected. Please enter the document password to continue."), this);
  text->setWordWrap(true);
  v->addWidget(text);

  auto* name = new QLabel(filename, this);
  name->setObjectName(QStringLiteral("Muted"));
  name->setTextFormat(Qt::PlainText);
  v->addWidget(name);

  edit = new QLineEdit(this);
  edit->setEchoMode(QLineEdit::Password);
  edit->setPlaceholderText(QStringLiteral("Document password (often customer ID or date of birth)"));
  v->addWidget(edit);

  msg = new QLabel(this);
  msg->setWordWrap(true);
  msg->setTextFormat(Qt::PlainText);
  msg->setStyleSheet(QStringLiteral("color:") + theme::DEBIT + QStringLiteral(";"));
  msg->hide();
  v->addWidget(msg);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(cancel);
  auto* unlock = widgets::button(QStringLiteral("Unlock && Process"), {.primary = true}, this);
  unlock->setDefault(true);
  connect(unlock, &QPushButton::clicked, this, &PdfPasswordDialog::try_unlock);
  row->addWidget(unlock);
  v->addLayout(row);
  edit->setFocus();
}

void PdfPasswordDialog::try_unlock() {
  const QString pw = edit->text();
  if (pw.isEmpty()) {
    _err(QStringLiteral("Enter the password."));
    return;
  }
  const auto [ok, message] = check(pw);
  if (ok) {
    password = pw;
    accept();
    return;
  }
  edit->clear();
  _err(message);
}

void PdfPasswordDialog::_err(const QString& text) {
  msg->setText(text);
  msg->show();
  // The password is typed again where it was typed, whatever was pressed.
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}

}  // namespace app::dialogs
