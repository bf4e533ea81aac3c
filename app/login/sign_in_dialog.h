#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>
#include <vector>

#include "app/login/users.h"
#include "app/services/job_runner.h"

// The sign-in before the main window: signing in, the forced choice of an own
// password, and the whole password reset. Every decision is the store's; the
// dialog shows its answers. Window thread only.
namespace app::login {

class SignInDialog : public QDialog {
 public:
  explicit SignInDialog(Users& users, QWidget* parent = nullptr);
  // Waits for a password check still running: it works on `users`.
  ~SignInDialog() override;

  // Enters the reset state (unless this installation has no identifier).
  void show_reset(bool locked = false);
  // Leaves a reset asked for by "Forgot password?" for the sign-in again.
  void show_sign_in();
  void send_mail();
  // Enters the new-password state with `text` as the instruction.
  void ask_new(const QString& text);
  // The main button's action in the current state.
  void submit();
  void copy_request();

  QLabel* title;
  QLabel* lu;
  QLineEdit* u;
  QLabel* lp;
  QLineEdit* p;
  QLineEdit* n1;
  QLineEdit* n2;
  QLabel* ln1;
  QLabel* ln2;
  QLabel* req_info;
  QPushButton* mail;
  QLabel* or_lab;
  QLineEdit* req;
  QPushButton* copy;
  QLineEdit* code;
  QLabel* msg;
  QPushButton* forgot;
  QPushButton* go;
  std::vector<QWidget*> reset_box;
  bool resetting = false;
  bool changing = false;

  // Not while a password is checked or a code sent: the job uses the store.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  // A message or a row that appears makes the window taller, as far as its screen allows.
  bool event(QEvent* e) override;
  // Escape never quits the program from here: it leaves a reset the user
  // asked for, and does nothing elsewhere (closing the window still quits).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void set_msg_colour(const QString& colour);
  // Makes a shown window as tall as its words ask, as far as its screen
  // allows; `rows_changed`: rows of the body were shown or hidden.
  void grow(bool rows_changed);
  // Runs a store operation; a store that cannot be written becomes a message
  // in the dialog, which keeps its state. False when that happened.
  template <class Fn>
  bool guarded(Fn&& fn);
  // Runs a slow store operation (a password hashed, the support server asked)
  // as a job while the dialog waits with its fields off and `busy` shown,
  // then hands its result to `then`; a store that cannot be written becomes
  // the message, as with `guarded`.
  template <class R>
  void in_background(const QString& busy, std::function<R()> work, std::function<void(const R&)> then);
  void set_busy(bool on, const QString& text = {});

  Users& users_;
  app::services::JobRunner* jobs_;
  bool busy_ = false;
};

// Shows the sign-in dialog; true when the user may go on into the program.
bool ask_login(Users& users, QWidget* parent = nullptr);

// Changes the first account's password through the prompts. The store is
// opened (`open_store`) and the current password checked, and the new one
// saved, by jobs of `jobs` under its busy overlay: nothing is hashed on the
// window thread, and the prompts that follow come once each job has ended.
void ask_change_password(std::function<std::shared_ptr<Users>()> open_store, app::services::JobRunner& jobs,
                         QWidget* parent = nullptr);

}  // namespace app::login
