/*
 * Runs the sign-in window and a separate chain of change-password prompts, both on a Users store.
 * The window is in one of three states, held in `resetting` and `changing`: signing in, resetting,
 * or choosing a new password. show_reset(), show_sign_in() and ask_new() switch the state together
 * with the visible rows, and submit() reads it to pick the job. Slow store work goes through
 * store_job(), which turns a StoreWriteError into a value, and the job's done step reports it or
 * passes the result on. ask_login() answers true only when the window was accepted.
 */
#include "app/login/sign_in_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QVBoxLayout>
#include <optional>

#include "app/installation/deployment.h"
#include "app/installation/paths.h"
#include "app/services/clock.h"
#include "app/services/prompts.h"
#include "app/services/screen_room.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/screen_fit.h"

namespace app::login {

namespace {

const QString NEW_PASSWORD_RULE = QStringLiteral("(at least 8 characters, letters and numbers)");

QLineEdit* password_box(QWidget* parent, const QString& placeholder) {
  auto* box = new QLineEdit(parent);
  box->setEchoMode(QLineEdit::Password);
  box->setPlaceholderText(placeholder);
  return box;
}

// Fixed to plain text because a QLabel otherwise guesses from the content whether to render it as
// rich text.
QLabel* plain_label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QString call_support() {
  const QString contact = deployment::support_contact();
  return contact.isEmpty() ? QStringLiteral("Call or WhatsApp support.")
                           : QStringLiteral("Call or WhatsApp support: %1.").arg(contact);
}

QString support_with_code() {
  const QString contact = deployment::support_contact();
  return contact.isEmpty() ? QStringLiteral("No access to that email? Call or WhatsApp support with this request code:")
                           : QStringLiteral("No access to that email? Call or WhatsApp support (%1) with this request code:")
                                 .arg(contact);
}

// Where the emailed code goes: the address support keeps for this
// installation (the user was never asked for one here), named when known.
QString reset_mail_words(const QString& hint) {
  return hint.isEmpty()
             ? QStringLiteral("We email a 6-digit code to the address Korvane's support keeps for this installation.")
             : QStringLiteral("We email a 6-digit code to %1, the address Korvane's support keeps for this "
                              "installation.")
                   .arg(hint);
}

QString store_failure(const QString& why) {
  return QStringLiteral("Korvane could not save its sign-in file. %1").arg(why);
}

// What a job on the store hands back: the result, or the store's write failure.
template <class R>
struct StoreOutcome {
  // Holds a real result only while store_error is empty; after a write failure it is just a
  // default R, so readers check the error first.
  R result{};
  std::optional<QString> store_error;
};

template <class R>
app::services::JobFn store_job(std::function<R()> work) {
  // The outcome travels in a std::any, so the done step must cast to StoreOutcome with the same R
  // or the cast throws. Only StoreWriteError becomes a value here; other exceptions leave the job
  // function.
  return [work = std::move(work)](const app::services::Progress&) -> std::any {
    try {
      return StoreOutcome<R>{work(), std::nullopt};
    } catch (const StoreWriteError& e) {
      return StoreOutcome<R>{R{}, e.message()};
    }
  };
}

}  // namespace

SignInDialog::SignInDialog(Users& users, QWidget* parent) : QDialog(parent), users_(users) {
  // The window serves as its own busy overlay: the first hook disables the boxes and shows the
  // job's title, the last one undoes that. A failure's text goes into the message line.
  jobs_ = new app::services::JobRunner(
      this,
      app::services::Overlay{[this](const QString& title, const app::services::Steps&, int) { set_busy(true, title); }, {},
                         [this] { set_busy(false); }},
      [this](const QString& failure) {
        set_msg_colour(theme::DEBIT);
        msg->setText(failure);
      });
  setWindowTitle(QStringLiteral("Korvane - sign in"));
  setMinimumWidth(420);
  // On a small screen the reset's texts scroll; the buttons stay in reach.
  const auto [outer, body, v] = widgets::scrolling_frame(this, QMargins(26, 18, 26, 6));
  v->setSpacing(7);

  title = plain_label(QStringLiteral("Sign in to Korvane"), this);
  title->setObjectName(QStringLiteral("H2"));
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  const QImage icon(app::paths::resource({QStringLiteral("app"), QStringLiteral("assets"), QStringLiteral("icon.png")}));
  if (!icon.isNull()) {
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(icon.scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    header->addWidget(picture);
  }
  header->addWidget(title, 1);
  v->addLayout(header);

  u = new QLineEdit(DEFAULT_USER, this);
  p = password_box(this, QStringLiteral("Password"));
  n1 = password_box(this, QStringLiteral("New password"));
  n2 = password_box(this, QStringLiteral("New password again"));
  lu = plain_label(QStringLiteral("User name"), this);
  lp = plain_label(QStringLiteral("Password"), this);
  ln1 = plain_label(QStringLiteral("New password"), this);
  ln2 = plain_label(QStringLiteral("New password again"), this);
  // These four belong to the new-password state and stay hidden until ask_new() shows them.
  for (QWidget* w : std::initializer_list<QWidget*>{n1, n2, ln1, ln2}) w->hide();
  req_info = plain_label(QString(), this);
  req_info->setWordWrap(true);
  req_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
  req = new QLineEdit(this);
  req->setReadOnly(true);
  req->setObjectName(QStringLiteral("Mono"));
  copy = widgets::button(QStringLiteral("Copy request code"), {}, this);
  connect(copy, &QPushButton::clicked, this, [this] { copy_request(); });
  QString mail_text = QStringLiteral("Email me a reset code");
  if (!users_.email_hint().isEmpty()) mail_text += QStringLiteral(" (%1)").arg(users_.email_hint());
  mail = widgets::button(mail_text, {.primary = true}, this);
  connect(mail, &QPushButton::clicked, this, [this] { send_mail(); });
  or_lab = plain_label(QStringLiteral("or call / WhatsApp support with this request code:"), this);
  or_lab->setObjectName(QStringLiteral("Muted"));
  or_lab->setWordWrap(true);
  code = new QLineEdit(this);
  code->setPlaceholderText(QStringLiteral("Code from the email, or reset code from support"));
  // The rows that come and go with the reset state. req_info is not among them, so each switch of
  // state has to show or hide it separately.
  reset_box = {mail, or_lab, req, copy, code};
  req_info->hide();
  for (QWidget* w : reset_box) w->hide();
  // The support server's texts land here: never read as markup.
  msg = plain_label(QString(), this);
  msg->setWordWrap(true);
  set_msg_colour(theme::DEBIT);

  // The request code and its Copy button share a row.
  auto* request = new QHBoxLayout;
  request->setSpacing(8);
  request->addWidget(req, 1);
  request->addWidget(copy);
  for (QWidget* w : std::initializer_list<QWidget*>{lu, u, lp, p, ln1, n1, ln2, n2, req_info, mail, or_lab}) v->addWidget(w);
  v->addLayout(request);
  v->addWidget(code);
  // What the dialog says stays in sight above its buttons, however the body scrolls.
  msg->setContentsMargins(26, 4, 26, 0);
  outer->addWidget(msg);

  forgot = new QPushButton(QStringLiteral("Forgot password?"), this);
  forgot->setFlat(true);
  forgot->setCursor(Qt::PointingHandCursor);
  forgot->setStyleSheet(QStringLiteral("color:%1;text-decoration:underline;border:none;padding:0;background:transparent;")
                            .arg(theme::LEDGER));
  // One link serves both ways: its text is changed by show_reset() and show_sign_in(), and
  // `resetting` decides which way a click goes.
  connect(forgot, &QPushButton::clicked, this, [this] { resetting ? show_sign_in() : show_reset(false); });
  go = widgets::button(QStringLiteral("Sign in"), {.primary = true}, this);
  // As the default button it also answers Enter in the boxes, so submit() can be reached without a
  // click.
  go->setDefault(true);
  connect(go, &QPushButton::clicked, this, [this] { submit(); });
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(26, 8, 26, 18);
  bottom->addWidget(forgot);
  bottom->addStretch(1);
  bottom->addWidget(go);
  outer->addLayout(bottom);

  // A locked store comes first: it opens straight in the reset without a way back, and the first
  // password is offered only when it is not locked. Both calls run before the window is visible,
  // so grow() does nothing in them.
  if (users_.locked())
    show_reset(true);
  else if (users_.chooses_first_password())
    ask_new(QStringLiteral("Welcome to Korvane. Choose the password for this computer %1.").arg(NEW_PASSWORD_RULE));
}

// For store calls made directly from the window rather than in a job. On false the failure is
// already on show and the caller must stop before changing any state.
template <class Fn>
bool SignInDialog::guarded(Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const StoreWriteError& e) {
    set_msg_colour(theme::DEBIT);
    msg->setText(store_failure(e.message()));
    return false;
  }
}

// Runs `work` as a job and hands its result to `then`, which is skipped when the store could not
// be written. `work` runs beside the dialog, so callers copy the texts of the boxes into it
// beforehand instead of reading widgets there.
template <class R>
void SignInDialog::in_background(const QString& busy, std::function<R()> work, std::function<void(const R&)> then) {
  app::services::Job job;
  job.busy = busy;
  job.fn = store_job(std::move(work));
  job.done = [this, then = std::move(then)](const std::any& result) {
    // The type must match what store_job() packed for the same R.
    const auto& outcome = std::any_cast<const StoreOutcome<R>&>(result);
    if (outcome.store_error) {
      set_msg_colour(theme::DEBIT);
      msg->setText(store_failure(*outcome.store_error));
      return;
    }
    then(outcome.result);
  };
  jobs_->run(std::move(job));
}

// Jobs hold `this` and use users_ through it, so the dialog must not go away while one of its own
// is still running.
SignInDialog::~SignInDialog() { jobs_->wait_for_own(); }

void SignInDialog::set_busy(bool on, const QString& text) {
  busy_ = on;
  // The request code's box is left out, so its text can still be selected during a job.
  for (QWidget* w : std::initializer_list<QWidget*>{u, p, n1, n2, code, mail, copy, forgot, go}) w->setEnabled(!on);
  if (on) {
    set_msg_colour(theme::TEXT_2);
    msg->setText(text + QStringLiteral("\u2026"));
  } else {
    // Ending the busy state wipes the message line; anything written there before this call is
    // lost, so results have to be shown after it.
    msg->clear();
    // A name changed only by the new-password state stays fixed there.
    u->setEnabled(!changing);
  }
}

void SignInDialog::reject() {
  // Closing the window also arrives here through QDialog, so neither way out works while a job
  // runs.
  if (!busy_) QDialog::reject();
}

void SignInDialog::set_msg_colour(const QString& colour) { msg->setStyleSheet(QStringLiteral("color:%1;").arg(colour)); }

void SignInDialog::keyPressEvent(QKeyEvent* e) {
  // Plain Escape is kept from QDialog, which would close the window. It leads back from a reset
  // the user may leave, and does nothing while signing in, choosing a password, locked or busy.
  if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier) return QDialog::keyPressEvent(e);
  e->accept();
  if (resetting && !users_.locked() && !busy_) show_sign_in();
}

void SignInDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The name is already filled in, so typing should start at the password. The zero delay lets the
  // show event finish before the focus moves.
  if (!resetting && !changing && !u->text().trimmed().isEmpty())
    app::services::app_clock().single_shot(0, this, [this] { p->setFocus(); });
}

bool SignInDialog::event(QEvent* e) {
  const bool handled = QDialog::event(e);
  // A message that wraps onto more lines raises this event, and the window grows for it. Passing
  // true would call updateGeometry() from here, which can itself ask for another layout.
  if (e->type() == QEvent::LayoutRequest) grow(false);
  return handled;
}

void SignInDialog::grow(bool rows_changed) {
  // Before the first show there is nothing to correct, as Qt then sizes the window from its hint.
  if (!isWindow() || !isVisible()) return;
  // The body's wish follows rows shown or hidden in it only once it is asked again.
  if (rows_changed) layout()->itemAt(0)->widget()->updateGeometry();
  layout()->activate();
  // Grows but never shrinks, and stops at the room on the screen: at height 300 with a wish of 520
  // and room for 480 it becomes 480, and a later wish of 400 leaves it there.
  const int wanted = std::min(sizeHint().height(), app::services::room_on_screen(this).height());
  if (wanted > height()) resize(width(), wanted);
}

void SignInDialog::show_reset(bool locked) {
  // Without a machine text no request code can be formed, so the window stays in its state and
  // only points to support.
  if (users_.machine().isEmpty()) {
    msg->setText(call_support());
    return;
  }
  QString request;
  // request_code() may have to save a new nonce. It comes before any change of state, so after a
  // failed write the sign-in is still complete.
  if (!guarded([&] { request = users_.request_code(); })) return;
  resetting = true;
  title->setText(QStringLiteral("Reset your password"));
  lp->hide();
  p->hide();
  // A reset the user asked for can be left again; a locked store has no other way in.
  forgot->setText(QStringLiteral("Back to sign in"));
  forgot->setVisible(!locked);
  for (QWidget* w : reset_box) w->show();
  req->setText(request);
  req_info->setText((locked ? QStringLiteral("Sign-in on this computer needs a reset: a password was chosen in this "
                                             "data folder before, and its sign-in file is missing or damaged. ")
                            : QString()) +
                    reset_mail_words(users_.email_hint()));
  req_info->show();
  or_lab->setText(support_with_code());
  msg->clear();
  go->setText(QStringLiteral("Reset password"));
  code->setFocus();
  grow(true);
}

// The only switch that makes the window smaller; grow() would leave it at the height of the reset.
void SignInDialog::show_sign_in() {
  resetting = false;
  title->setText(QStringLiteral("Sign in to Korvane"));
  for (QWidget* w : reset_box) w->hide();
  req_info->hide();
  lp->show();
  p->show();
  forgot->setText(QStringLiteral("Forgot password?"));
  forgot->show();
  msg->clear();
  go->setText(QStringLiteral("Sign in"));
  p->setFocus();
  // The reset's rows are gone: the box is as tall as the sign-in again.
  layout()->itemAt(0)->widget()->updateGeometry();
  layout()->activate();
  resize(width(), sizeHint().height());
}

void SignInDialog::copy_request() {
  QGuiApplication::clipboard()->setText(req->text());
  copy->setText(QStringLiteral("Copied"));
}

void SignInDialog::send_mail() {
  // Sending again reuses the stored nonce, so the request code on show still belongs to the newest
  // mail.
  in_background<EmailResult>(
      QStringLiteral("Asking support to email the code"), [this] { return users_.send_email_code(); },
      [this](const EmailResult& r) {
        set_msg_colour(r.ok ? theme::CREDIT : theme::DEBIT);
        msg->setText(r.message);
        if (r.ok) {
          mail->setText(QStringLiteral("Send the code again"));
          code->setFocus();
        }
      });
}

// The last state of the window: no method here clears `changing`, and the link back is hidden, so
// it ends by saving a password or closing. The name is locked because set_password() is called
// with what the box shows.
void SignInDialog::ask_new(const QString& text) {
  changing = true;
  resetting = false;
  u->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(lp), static_cast<QWidget*>(p), static_cast<QWidget*>(forgot),
                     static_cast<QWidget*>(req_info)})
    w->hide();
  for (QWidget* w : reset_box) w->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{ln1, n1, ln2, n2}) w->show();
  title->setText(QStringLiteral("Choose your password"));
  set_msg_colour(theme::TEXT_2);
  msg->setText(text);
  go->setText(QStringLiteral("Save password"));
  n1->setFocus();
  grow(true);
}

void SignInDialog::submit() {
  // The Enter key could otherwise start a second job on the same store.
  if (busy_) return;
  // Passwords are hashed slowly on purpose: each check runs beside the dialog.
  if (resetting) {
    // The name is taken once, so the reset and the follow-up use the same one even if the box
    // changes; an empty box means the default user.
    const QString name = u->text().isEmpty() ? DEFAULT_USER : u->text();
    in_background<Result>(
        QStringLiteral("Checking the reset code"), [this, typed = code->text(), name] { return users_.apply_reset(typed, name); },
        [this, name](const Result& r) {
          if (!r.ok) {
            set_msg_colour(theme::DEBIT);
            msg->setText(r.message);
            return;
          }
          // set_password() later reads the name from this box, so it is put into plain form now: "
          // Admin " becomes "admin".
          u->setText(name.trimmed().toLower());
          ask_new(QStringLiteral("Reset code accepted. Choose your new password %1.").arg(NEW_PASSWORD_RULE));
        });
  } else if (changing) {
    if (n1->text() != n2->text()) {
      set_msg_colour(theme::DEBIT);
      msg->setText(QStringLiteral("The two new passwords are different."));
      n2->setFocus(Qt::OtherFocusReason);
      n2->selectAll();
      return;
    }
    // Only the equality of the two texts was checked above; other reasons to refuse the password
    // come back as r.message.
    in_background<Result>(
        QStringLiteral("Saving the new password"),
        [this, user = u->text(), chosen = n1->text()] { return users_.set_password(user, chosen); },
        [this](const Result& r) {
          if (!r.ok) {
            set_msg_colour(theme::DEBIT);
            msg->setText(r.message);
            // The boxes were off while the password was saved: the keys go
            // back to the first, so a better password typed lands there.
            n1->setFocus(Qt::OtherFocusReason);
            n1->selectAll();
            return;
          }
          n1->clear();
          n2->clear();
          p->clear();
          accept();
        });
  } else {
    const QString user = u->text();
    const QString typed = p->text();
    // The text was copied for the job first. Clearing now means a refused password has to be typed
    // afresh.
    p->clear();
    in_background<Result>(
        QStringLiteral("Checking the password"), [this, user, typed] { return users_.login(user, typed); },
        [this, user](const Result& r) {
          if (!r.ok) {
            set_msg_colour(theme::DEBIT);
            msg->setText(r.message);
            // The box was off while the password was checked: the keys go
            // back to it, so the password typed again lands there.
            p->setFocus(Qt::OtherFocusReason);
            p->selectAll();
            return;
          }
          // A correct temporary password does not accept the dialog yet: ask_login() stays open
          // until a password of the user's own is saved.
          if (users_.must_change(user))
            ask_new(QStringLiteral("First sign-in: choose your own password %1. The temporary password stops working.")
                        .arg(NEW_PASSWORD_RULE));
          else
            accept();
        });
  }
}

bool ask_login(Users& users, QWidget* parent) {
  // Lives on the stack for the length of exec(); its destructor waits for a job still running, so
  // `users` is no longer in use by it afterwards.
  SignInDialog dialog(users, parent);
  return app::services::prompts().exec(&dialog) == QDialog::Accepted;
}

namespace {

const QString CHANGE_TITLE = QStringLiteral("Change password");

// One change of the first account's password, handed from step to step.
struct PasswordChange {
  // Null until the first job has opened the store; later steps run only after that job's result
  // and may rely on it.
  std::shared_ptr<Users> users;
  app::services::JobRunner* jobs;
  QWidget* parent;
};

// None means the user cancelled, which ends the whole change without a message.
std::optional<QString> ask_password(const PasswordChange& change, const QString& label) {
  return app::services::prompts().text(change.parent, {.title = CHANGE_TITLE, .label = label, .echo = QLineEdit::Password});
}

// Runs `work` on the store as a job under the window's busy overlay; `then`
// gets its result, unless the store could not be written, which is said.
template <class R>
void change_job(const std::shared_ptr<PasswordChange>& change, const QString& busy, std::function<R()> work,
                std::function<void(const R&)> then) {
  app::services::Job job;
  job.busy = busy;
  job.fn = store_job(std::move(work));
  // Each step's closures hold `change`, which keeps the store alive until the last of them is
  // gone, although the function that began the change has long returned.
  job.done = [change, then = std::move(then)](const std::any& result) {
    const auto& outcome = std::any_cast<const StoreOutcome<R>&>(result);
    if (outcome.store_error)
      return app::services::prompts().warning(change->parent, CHANGE_TITLE, store_failure(*outcome.store_error));
    then(outcome.result);
  };
  change->jobs->run(std::move(job));
}

// Last step: the outcome is told in a prompt either way, and a refusal does not lead back to the
// password questions.
void save_new_password(const std::shared_ptr<PasswordChange>& change, const QString& chosen) {
  change_job<Result>(
      change, QStringLiteral("Saving the new password"),
      [change, chosen] { return change->users->set_password(DEFAULT_USER, chosen); },
      [change](const Result& changed) {
        auto& ask = app::services::prompts();
        if (changed.ok)
          ask.info(change->parent, CHANGE_TITLE, changed.message);
        else
          ask.warning(change->parent, CHANGE_TITLE, changed.message);
      });
}

// A new password that cannot be taken is said at once, and asked for again.
void choose_new_password(const std::shared_ptr<PasswordChange>& change) {
  // Text put before the next question, empty the first time, so the reason and the repeated
  // question appear in one prompt.
  QString why;
  while (true) {
    const auto first =
        ask_password(*change, why + QStringLiteral("New password ") + NEW_PASSWORD_RULE + QStringLiteral(":"));
    if (!first) return;
    // Checked before the repeat is asked for, so nobody types an unacceptable password twice.
    if (const auto problem = change->users->password_problem(*first)) {
      why = *problem + QStringLiteral("\n\n");
      continue;
    }
    const auto again = ask_password(*change, QStringLiteral("Type the new password again:"));
    if (!again) return;
    if (*first == *again) return save_new_password(change, *first);
    // A mismatch starts again at the first question, since it is unknown which of the two was
    // mistyped.
    why = QStringLiteral("The two new passwords are different. Type them again.\n\n");
  }
}

}  // namespace

// Asks for the current password, checks it in a job, then asks for the new one and saves it in a
// second job. It returns while the first job may still run, so `jobs` and `parent`, kept as bare
// pointers, must outlive the chain.
void ask_change_password(std::function<std::shared_ptr<Users>()> open_store, app::services::JobRunner& jobs,
                         QWidget* parent) {
  const auto change = std::make_shared<PasswordChange>(PasswordChange{nullptr, &jobs, parent});
  const auto old = ask_password(*change, QStringLiteral("Current password:"));
  if (!old) return;
  // Opening the store can hash too (a lost one is written anew): it is the job's.
  struct Checked {
    Result signed_in;
    bool waiting = false;  // only the password was asked for here; a wait is said as it is
  };
  change_job<Checked>(
      change, QStringLiteral("Checking the password"),
      [change, open_store = std::move(open_store), typed = *old] {
        change->users = open_store();
        // Read before login(), because a wrong password may itself start a wait. With no wait
        // beforehand a failure is told as a wrong password; with 30 seconds left, login()'s own
        // message is shown.
        const bool waiting = change->users->wait_seconds() > 0;
        return Checked{change->users->login(DEFAULT_USER, typed), waiting};
      },
      [change](const Checked& checked) {
        if (!checked.signed_in.ok)
          return app::services::prompts().warning(
              change->parent, CHANGE_TITLE,
              checked.waiting ? checked.signed_in.message : QStringLiteral("The current password is not correct."));
        choose_new_password(change);
      });
}

}  // namespace app::login
