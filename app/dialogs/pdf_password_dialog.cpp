/*
 * Takes a typed password, runs the check on it as a background job and accepts the dialog only
 * when the check passes. try_unlock() starts the job, and its done or failed handler ends the try.
 * The shared flag trying_ serves two purposes: it is non-null while a try runs, which blocks a
 * second one, and setting it to true asks the running check to stop.
 */
#include "app/dialogs/pdf_password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/services/job_runner.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

namespace app::dialogs {

PdfPasswordDialog::PdfPasswordDialog(const QString& filename, Check check_fn, QWidget* parent)
    : QDialog(parent), check(std::move(check_fn)) {
  // The runner's overlay here is only set_trying(): entry and button are disabled during a try and
  // enabled again after it. Cancel is left enabled so that a long try can be ended.
  jobs_ = new services::JobRunner(
      this, services::Overlay{[this](const QString&, const services::Steps&, int) { set_trying(true); }, {},
                              [this] { set_trying(false); }},
      [this](const QString& failure) { _err(failure); });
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
  unlock = widgets::button(QStringLiteral("Unlock && Process"), {.primary = true}, this);
  unlock->setDefault(true);
  connect(unlock, &QPushButton::clicked, this, &PdfPasswordDialog::try_unlock);
  row->addWidget(unlock);
  v->addLayout(row);
  edit->setFocus();
}

PdfPasswordDialog::~PdfPasswordDialog() {
  // The flag must be set before the wait, or closing the dialog would last as long as the check
  // does.
  if (trying_) *trying_ = true;
  jobs_->wait_for_own();
}

void PdfPasswordDialog::try_unlock() {
  if (trying_) return;
  const QString pw = edit->text();
  if (pw.isEmpty()) {
    _err(QStringLiteral("Enter the password."));
    return;
  }
  trying_ = std::make_shared<std::atomic<bool>>(false);
  services::Job job;
  job.busy = QStringLiteral("Trying the password");
  // The job captures copies and no `this`, so it touches no widget from its thread. Its share of
  // the flag keeps the pointer given to check valid after trying_ is reset.
  job.fn = [check = check, pw, stop = trying_](const services::Progress&) -> std::any { return check(pw, stop.get()); };
  job.done = [this, pw, stop = trying_](const std::any& result) {
    // Reset first, so that a new try can start whatever the result. The captured `stop` still
    // tells whether this try was cancelled, and then even a correct password is dropped.
    trying_.reset();
    if (*stop) return;
    const auto& [ok, message] = std::any_cast<const std::pair<bool, QString>&>(result);
    if (ok) {
      password = pw;
      accept();
      return;
    }
    // A refused password is cleared, while after a failed job the text stays and _err() selects
    // it, ready to be retried or overtyped.
    edit->clear();
    _err(message);
  };
  job.failed = [this](const QString& failure) {
    trying_.reset();
    _err(failure);
  };
  jobs_->run(std::move(job));
}

void PdfPasswordDialog::reject() {
  if (trying_) *trying_ = true;
  QDialog::reject();
}

void PdfPasswordDialog::set_trying(bool on) {
  edit->setEnabled(!on);
  unlock->setEnabled(!on);
}

void PdfPasswordDialog::_err(const QString& text) {
  msg->setText(text);
  msg->show();
  // The password is typed again where it was typed, whatever was pressed.
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}

}  // namespace app::dialogs
