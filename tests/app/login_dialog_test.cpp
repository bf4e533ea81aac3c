// The sign-in dialog and the change-password prompts over a real store, with
// the reset routes against a fake support server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "app/login/sign_in_dialog.h"
#include "app/installation/deployment.h"
#include "app/services/screen_room.h"
#include "app/theme/theme.h"
#include "tests/support/fake_support.h"
#include "tests/support/qt_print.h"
#include "tests/support/reset_signer.h"
#include "tests/support/scripted_prompts.h"
#include "zel/pycompat/pyjson.h"

namespace app::login {
namespace {

using json = nlohmann::ordered_json;
using test_support::FakeSupport;

// Exercises signing in, choosing a first password, resetting a forgotten one and changing it, with
// real dialogs that read and write users.json in a temporary folder. The SignIn fixture writes
// that file and runs jobs synchronously, so the outcome of submit() is in the dialog when the call
// returns; tests about waiting switch to Manual or Threads afterwards. Where the code under test
// opens its own dialogs, ScriptedPrompts must hold the answers before the call. ChangePassword
// adds a window and a job runner whose overlay calls are recorded. Results are often checked
// through a second Users on the same folder, which shows that they reached the disk.
const QString MACHINE = "KV-7Q2M-4411";

// Gives each test its own folder, signing key and temporary password. A test that wants an
// existing account calls store() before it builds a Users; without that call the folder has no
// users.json and the Users sees a first start.
class SignIn : public ::testing::Test {
 protected:
  // The mirror directory lies beside the data folder, not in it, so break_folder() leaves it
  // alone. The variable is set before a test can build a Users.
  void SetUp() override {
    qputenv("KORVANE_MIRROR_DIR", (dir.path() + "/mirror").toUtf8());
    folder = dir.path() + "/data";
    QDir().mkpath(folder);
    // The dialog's slow checks run as jobs: here at once, in order.
    app::services::set_job_mode(app::services::JobMode::Synchronous);
  }
  // The job mode and the environment belong to the whole process, so both are put back here; a
  // test that ends in Manual mode would otherwise leave the next suite's jobs queued.
  void TearDown() override {
    app::services::set_job_mode(app::services::JobMode::Threads);
    qunsetenv("KORVANE_MIRROR_DIR");
  }

  // "admin" with the password "right pw 1" (a fast record), optionally still to change.
  void store(bool must_change = false, json extra = json::object()) {
    // These must be the bytes of the hex text written as the salt. The store hashes a typed
    // password with the salt and iter from the file, so another salt or a count other than 1000
    // here would make the right password fail.
    const QByteArray salt = QByteArray::fromHex("a1b2");
    json s{{"users", {{"admin", {{"salt", "a1b2"}, {"hash", hash("right pw 1", salt, 1000).toStdString()},
                                 {"iter", 1000}, {"must_change", must_change}}}}},
           {"fails", 0}, {"locked_until", 0}};
    // Replaces whole top-level keys and merges nothing: an empty users object in extra drops the
    // admin account written above, which is how the locked stores in these tests come to have no
    // accounts.
    for (auto& [k, v] : extra.items()) s[k] = v;
    QFile f(folder + "/users.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(zel::pyjson::dumps(s)));
  }
  // The store's folder made unwritable: its name now belongs to a file.
  void break_folder() {
    // The folder is removed first because a file cannot take the name of an existing directory.
    // Opening for writing creates an empty file, and from then on no path below folder can be
    // opened or created.
    QDir(folder).removeRecursively();
    QFile(folder).open(QIODevice::WriteOnly);
  }
  // Asks for the hidden flag and not for visibility: the children of a dialog that has not been
  // shown are not visible, whatever their state. This lets tests check a page without calling
  // show().
  static bool shows(QWidget* w) { return !w->isHidden(); }
  // The message colour is set through the style sheet, so tests tell refusals (DEBIT), success
  // (CREDIT) and plain instructions (TEXT_2) apart by comparing its text.
  static QString colour(QLabel* l) { return l->styleSheet(); }

  QTemporaryDir dir;
  QString folder;
  test_support::ResetSigner signer;
  // Two fresh nonces joined by a hyphen, made anew for each test and passed to Users as the
  // first-start password.
  const QString temp = nonce() + "-" + nonce();
};

TEST_F(SignIn, FirstSignInWithTheFirstStartPasswordForcesAnOwnPassword) {
  // No store() call came before, so this is a first start, with temp as the password that admin
  // signs in with.
  Users users(folder, {}, {}, {}, {}, temp);
  ScriptedPrompts prompts;
  // Runs inside ask_login() once its dialog is open. The value returned stands for the way the
  // dialog ended, and ask_login() reports true for an accepted one.
  prompts.then([&](QDialog* d) {
    auto* dlg = static_cast<SignInDialog*>(d);
    EXPECT_EQ(dlg->windowTitle(), "Korvane - sign in");
    EXPECT_EQ(dlg->u->text(), "admin");
    EXPECT_TRUE(shows(dlg->p));
    EXPECT_FALSE(shows(dlg->n1));
    EXPECT_EQ(dlg->go->text(), "Sign in");
    dlg->p->setText(temp);
    // The right temporary password does not end the dialog. The same dialog turns into the page
    // for choosing a password, with the name fixed.
    dlg->submit();
    EXPECT_TRUE(dlg->changing);
    EXPECT_FALSE(dlg->u->isEnabled());
    EXPECT_TRUE(shows(dlg->n1) && shows(dlg->n2));
    EXPECT_FALSE(shows(dlg->p) || shows(dlg->forgot));
    EXPECT_EQ(dlg->go->text(), "Save password");
    EXPECT_EQ(colour(dlg->msg), "color:" + theme::TEXT_2 + ";");
    EXPECT_EQ(dlg->msg->text(), "First sign-in: choose your own password (at least 8 characters, letters and "
                                "numbers). The temporary password stops working.");
    dlg->n1->setText("chosen pw 1");
    // The second box is still empty, so the two differ.
    dlg->submit();
    EXPECT_EQ(dlg->msg->text(), "The two new passwords are different.");
    // Both boxes now agree, so the refusal can only come from the comparison with the temporary
    // password.
    dlg->n1->setText(temp);
    dlg->n2->setText(temp);
    dlg->submit();
    EXPECT_EQ(dlg->msg->text(), "Choose a password different from the temporary one.");
    EXPECT_EQ(colour(dlg->msg), "color:" + theme::DEBIT + ";");
    EXPECT_EQ(dlg->n1->text(), temp) << "a refused password stays in the boxes";
    dlg->n1->setText("chosen pw 1");
    dlg->n2->setText("chosen pw 1");
    dlg->submit();
    EXPECT_TRUE(dlg->n1->text().isEmpty());
    return dlg->result();
  });
  EXPECT_TRUE(ask_login(users));
  EXPECT_FALSE(users.must_change("admin"));
  // A new Users reads the folder again, so the chosen password must have been saved and not merely
  // kept in memory.
  EXPECT_TRUE(Users(folder).login("admin", "chosen pw 1").ok);
}

TEST_F(SignIn, WithoutAFirstStartPasswordTheFirstStartGoesStraightToChoosingOne) {
  // With a null first-start password there is nothing to type as the current one, so the dialog
  // begins on the page that the test above reaches after its first submit().
  Users users(folder, {}, {}, {}, {}, QString());
  SignInDialog dlg(users);
  EXPECT_TRUE(dlg.changing);
  EXPECT_FALSE(shows(dlg.p));
  EXPECT_TRUE(shows(dlg.n1));
  EXPECT_FALSE(dlg.u->isEnabled());
  // Eight letters meet the length but contain no digit; abcdefg8 below changes just the last
  // character and is taken.
  dlg.n1->setText("abcdefgh");
  dlg.n2->setText("abcdefgh");
  dlg.submit();
  EXPECT_EQ(dlg.msg->text(), "Use at least 8 characters with letters and numbers.");
  dlg.n1->setText("abcdefg8");
  dlg.n2->setText("abcdefg8");
  dlg.submit();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(SignInDialog(users).changing == false) << "once chosen, the next start signs in";
}

// A new password refused at the first start leaves the keys in the box to
// type the next one into, its text selected.
TEST_F(SignIn, ARefusedFirstPasswordKeepsTheKeysInThePasswordBoxes) {
  struct Case {
    const char* what;
    const char* first;
    const char* again;
    QString said;
    bool in_first;  // else in the box that repeats it
  };
  const Case cases[] = {
      {"letters only", "abcdefgh", "abcdefgh", "Use at least 8 characters with letters and numbers.", true},
      {"too short", "abc1", "abc1", "Use at least 8 characters with letters and numbers.", true},
      {"different", "abcdefg8", "abcdefg9", "The two new passwords are different.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each round makes every one a first start, independent of what an earlier
    // round left behind.
    QTemporaryDir fresh;
    Users users(fresh.path(), {}, {}, {}, {}, QString());
    SignInDialog dlg(users);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(dlg.changing);
    QTest::keyClicks(dlg.n1, c.first);
    QTest::keyClicks(dlg.n2, c.again);
    // Return is pressed in the second box. In the first two cases the focus therefore has to move
    // back to the first box, while in the third it stays where it is.
    QTest::keyClick(dlg.n2, Qt::Key_Return);
    EXPECT_EQ(dlg.msg->text(), c.said);
    QLineEdit* box = c.in_first ? dlg.n1 : dlg.n2;
    EXPECT_EQ(dlg.focusWidget(), box);
    EXPECT_EQ(box->selectedText(), box->text()) << "typing replaces what was refused";
    dlg.close();
  }
}

TEST_F(SignIn, RefusedSignInsShowTheStoresWordsAndEmptyThePassword) {
  store();
  Users users(folder);
  SignInDialog dlg(users);
  dlg.show();
  dlg.u->setText(" Admin ");
  dlg.p->setText("wrong");
  QTest::keyClick(dlg.u, Qt::Key_Return);  // Enter in the name box presses the main button
  EXPECT_EQ(dlg.msg->text(), "User name or password is not correct.");
  EXPECT_TRUE(dlg.p->text().isEmpty());
  EXPECT_EQ(dlg.focusWidget(), dlg.p) << "the password is typed again where it goes";
  EXPECT_EQ(dlg.u->text(), " Admin ");
  // With the Return above this makes six attempts, yet fails ends at 5: the fifth starts the wait,
  // and the sixth is refused without being counted. The button stays enabled during the wait.
  for (int i = 0; i < 5; ++i) dlg.submit();
  EXPECT_TRUE(dlg.msg->text().startsWith("Too many wrong attempts. Try again in 3"));
  EXPECT_TRUE(dlg.go->isEnabled());
  EXPECT_EQ(users.data()["fails"], 5);
  dlg.close();
}

TEST_F(SignIn, ARightPasswordWithoutChangeEndsTheDialog) {
  store();
  Users users(folder);
  ScriptedPrompts prompts;
  prompts.then([](QDialog* d) {
    auto* dlg = static_cast<SignInDialog*>(d);
    dlg->p->setText("right pw 1");
    dlg->submit();
    return dlg->result();
  });
  EXPECT_TRUE(ask_login(users));
  // The call above used up the first script entry; this one ends the dialog without a sign-in.
  prompts.then([](QDialog*) { return int(QDialog::Rejected); });
  EXPECT_FALSE(ask_login(users)) << "Esc or closing the window";
}

// The password's hash takes a noticeable time: it is checked by a job while
// the dialog waits with its fields off and says so; it cannot be closed
// meanwhile, and the answer arrives when the job ends.
TEST_F(SignIn, ThePasswordIsCheckedBesideTheDialog) {
  store();
  Users users(folder);
  SignInDialog dlg(users);
  dlg.show();
  // From here submit() queues its job and returns at once, so the dialog can be examined while it
  // waits. finish_manual_job() completes the job and delivers the answer.
  app::services::set_job_mode(app::services::JobMode::Manual);
  dlg.p->setText("right pw 1");
  dlg.submit();
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_FALSE(dlg.go->isEnabled());
  EXPECT_FALSE(dlg.p->isEnabled());
  EXPECT_EQ(dlg.msg->text(), QString::fromUtf8("Checking the password…"));
  dlg.reject();
  EXPECT_FALSE(dlg.isHidden()) << "Esc waits for the check";
  dlg.submit();  // a second press sends nothing more
  EXPECT_EQ(app::services::manual_jobs_waiting(), 1u);
  app::services::finish_manual_job();
  EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
  // The controls turned off for the check come back on when it ends, even though the dialog is
  // already accepted.
  EXPECT_TRUE(dlg.go->isEnabled());
}

// A dialog closed with its window while the check runs waits for it: the
// check works on the store, which may go right after the dialog.
TEST_F(SignIn, ADialogGoingAwayWaitsForItsPasswordCheck) {
  store();
  Users users(folder);
  app::services::set_job_mode(app::services::JobMode::Threads);
  {
    // The dialog is destroyed at the closing brace, perhaps with its check still running, while
    // users lives until the test ends. Its destruction has to wait for the job, which would
    // otherwise report to a dialog that no longer exists.
    SignInDialog dlg(users);
    dlg.p->setText("right pw 1");
    dlg.submit();
  }
  // A wait of 0 grants running jobs no extra time, so a result of 0 means none was left once the
  // dialog had gone.
  EXPECT_EQ(app::services::JobRunner::wait_for_running(0), 0);
}

TEST_F(SignIn, ALockedStoreOpensInTheResetStateAndAcceptsALongCode) {
  store(false, {{"users", json::object()}, {"locked", true}});
  // A reset needs the machine identifier and the public key. With both present and the store
  // locked, the dialog opens on the reset page without a click.
  Users users(folder, MACHINE, signer.public_hex());
  ScriptedPrompts prompts;
  prompts.then([&](QDialog* d) {
    auto* dlg = static_cast<SignInDialog*>(d);
    EXPECT_TRUE(dlg->resetting);
    EXPECT_EQ(dlg->title->text(), "Reset your password");
    EXPECT_FALSE(shows(dlg->p));
    for (QWidget* w : dlg->reset_box) EXPECT_TRUE(shows(w));
    EXPECT_TRUE(dlg->req_info->text().startsWith(
        "Sign-in on this computer needs a reset: a password was chosen in this data folder before, and its sign-in "
        "file is missing or damaged. We email a 6-digit code"));
    EXPECT_EQ(dlg->req->text(), users.request_code());
    EXPECT_EQ(dlg->go->text(), "Reset password");

    dlg->copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dlg->req->text());
    EXPECT_EQ(dlg->copy->text(), "Copied");

    // Without a server a short code would get a message about not reaching it, so this answer
    // shows that PW-AAA is read as a long code cut off too early.
    dlg->code->setText("PW-AAA");
    dlg->submit();
    EXPECT_EQ(dlg->msg->text(), "That reset code is not complete - copy the whole code from the message.");
    // The machine identifier contains hyphens itself, so the nonce is taken as the last section,
    // counted from the end.
    const QString nonce = dlg->req->text().section('-', -1);
    dlg->u->setText("  RAVI ");
    // The code is signed for this machine and this nonce, then typed in small letters. The name is
    // trimmed and lowered as well, so ravi gets the new password although the store had no such
    // account.
    dlg->code->setText(signer.long_code(MACHINE, nonce).toLower());
    dlg->submit();
    EXPECT_TRUE(dlg->changing);
    EXPECT_EQ(dlg->u->text(), "ravi");
    EXPECT_EQ(dlg->msg->text(), "Reset code accepted. Choose your new password (at least 8 characters, letters and numbers).");
    dlg->n1->setText("chosen pw 1");
    dlg->n2->setText("chosen pw 1");
    dlg->submit();
    return dlg->result();
  });
  EXPECT_TRUE(ask_login(users));
  // The lock goes when the new password is saved; an accepted code alone leaves it in place.
  EXPECT_FALSE(users.locked());
  EXPECT_TRUE(Users(folder).login("ravi", "chosen pw 1").ok);
}

// The reset page with its longest words and a message on a 1366×768 laptop:
// at 100, 125 and 150 % the dialog stays on the screen with its message and
// its button in sight, the body scrolling where the words need more room.
TEST_F(SignIn, TheResetPageStaysOnALaptopScreen) {
  store(false, {{"users", json::object()}, {"locked", true}});
  Users users(folder, MACHINE, signer.public_hex());
  for (const double factor : {1.0, 1.25, 1.5}) {
    SCOPED_TRACE(factor);
    SignInDialog dlg(users);
    // Puts a message in the dialog before the size is fitted, so that its height is part of what
    // must find room.
    dlg.code->setText("PW-AAA");
    dlg.submit();
    ASSERT_FALSE(dlg.msg->text().isEmpty());
    // The first 40 is taken off before scaling, the 16 and the second 40 after it. At 1.5 this
    // gives 910 by 485 and then 894 by 445; at 1.0 it gives 1350 by 688.
    const QSize room = QSize(static_cast<int>(1366 / factor), static_cast<int>((768 - 40) / factor)) - QSize(16, 40);
    app::services::fit_into(&dlg, room);
    dlg.show();
    // Handling one round of events can post further layout and resize events, so several rounds
    // run before anything is measured.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_LE(dlg.height(), room.height());
    // Both are cast to QWidget* because the elements of the braced list must share one type.
    for (QWidget* kept : {static_cast<QWidget*>(dlg.go), static_cast<QWidget*>(dlg.msg)}) {
      // The rectangle is moved into the dialog's coordinates, since the widget may sit in nested
      // containers; contains() then demands that it lies wholly inside.
      const QRect at(kept->mapTo(&dlg, QPoint(0, 0)), kept->size());
      EXPECT_TRUE(dlg.rect().contains(at)) << at.y() << "+" << at.height() << " in " << dlg.height();
    }
  }
}

// Choosing a password names each box: the placeholder goes once typing starts.
TEST_F(SignIn, TheNewPasswordBoxesHaveTheirNames) {
  Users users(folder, {}, {}, {}, {}, QString());
  SignInDialog dlg(users);
  ASSERT_TRUE(dlg.changing);
  EXPECT_EQ(dlg.title->text(), "Choose your password");
  EXPECT_TRUE(shows(dlg.ln1) && shows(dlg.ln2));
  EXPECT_EQ(dlg.ln1->text(), "New password");
  EXPECT_EQ(dlg.ln2->text(), "New password again");
}

TEST_F(SignIn, WithoutAnInstallationIdentifierTheDialogSendsTheUserToSupport) {
  store(false, {{"users", json::object()}, {"locked", true}});
  // The store is locked, but without a machine identifier no request code can be made. The dialog
  // therefore neither starts on the reset page nor enters it through the link.
  Users locked(folder);
  SignInDialog dlg(locked);
  EXPECT_FALSE(dlg.resetting);
  EXPECT_TRUE(dlg.msg->text().startsWith("Call or WhatsApp support"));
  dlg.forgot->click();
  EXPECT_FALSE(dlg.resetting);
  EXPECT_TRUE(shows(dlg.forgot));
}

TEST_F(SignIn, ResetStandInMachineIdFromThePlatformGivesACodeToQuote) {
  namespace deployment = app::deployment;
  const QByteArray id = "0123456789abcdef0123456789abcdef";
  // The added newline must not change the result: the comparison below gets the same value from
  // the bare id. White space alone counts as no id and gives an empty string.
  const QString stand_in = deployment::machine_stand_in(id + "\n");
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{16}$").match(stand_in).hasMatch()) << stand_in.toStdString();
  EXPECT_EQ(stand_in, deployment::machine_stand_in(id));
  EXPECT_NE(stand_in, deployment::machine_stand_in("fedcba9876543210fedcba9876543210"));
  // The result is in capitals and the id in small letters, so a search that heeded case could miss
  // a copied part.
  EXPECT_FALSE(QString::fromLatin1(id).contains(stand_in, Qt::CaseInsensitive)) << "the platform's id is never shown";
  EXPECT_TRUE(deployment::machine_stand_in(" \n").isEmpty());

  const QByteArray platform = QSysInfo::machineUniqueId();  // /etc/machine-id here
  // Skips just the rest of the test; the checks above use fixed ids and hold on every computer.
  if (platform.isEmpty()) GTEST_SKIP() << "this computer has no machine id";
  // An installation identifier takes precedence. The value derived from the platform's id is used
  // when there is none.
  EXPECT_EQ(deployment::machine_id(), deployment::installation_id().isEmpty() ? deployment::machine_stand_in(platform)
                                                                             : deployment::installation_id());
  store(false, {{"users", json::object()}, {"locked", true}});
  Users locked(folder, deployment::machine_id(), signer.public_hex());
  SignInDialog dlg(locked);
  EXPECT_TRUE(dlg.resetting);
  EXPECT_TRUE(dlg.req->text().startsWith(deployment::machine_id() + "-")) << dlg.req->text().toStdString();
  EXPECT_TRUE(dlg.or_lab->text().endsWith("with this request code:"));
  EXPECT_TRUE(dlg.or_lab->text().contains(deployment::support_contact()));
}

TEST_F(SignIn, TheEmailedShortCodeRoute) {
  store();
  FakeSupport server;
  // The last two arguments are the server and the masked address, which the dialog quotes on its
  // button and in its explanation.
  Users users(folder, MACHINE, signer.public_hex(), server.base_url(), "a***@example.in");
  SignInDialog dlg(users);
  EXPECT_EQ(dlg.mail->text(), "Email me a reset code (a***@example.in)");
  dlg.forgot->click();
  ASSERT_TRUE(dlg.resetting);
  EXPECT_EQ(dlg.req_info->text(),
            "We email a 6-digit code to a***@example.in, the address Korvane's support keeps for this installation.");
  // Read after the reset page has opened, when the request code is there. The signed reply below
  // must carry this same nonce to be accepted.
  const QString nonce = dlg.req->text().section('-', -1);

  // Each set_pwreset() call replaces the answer given to the requests that follow.
  server.set_pwreset([](const FakeSupport::Request&) {
    return FakeSupport::Answer{429, R"({"error": "<b>Slow down</b>, try in a minute."})"};
  });
  dlg.mail->click();
  EXPECT_EQ(dlg.msg->text(), "<b>Slow down</b>, try in a minute.");
  EXPECT_EQ(dlg.msg->textFormat(), Qt::PlainText) << "the server's words are never markup";
  // Nothing was sent, so the button keeps its first wording; it changes once the request below
  // succeeds.
  EXPECT_EQ(dlg.mail->text(), "Email me a reset code (a***@example.in)");
  EXPECT_EQ(colour(dlg.msg), "color:" + theme::DEBIT + ";");

  // One handler serves both routes: the e-mail path is picked out first, then the code 481516 gets
  // a signed reply and other codes get a 403.
  server.set_pwreset([&](const FakeSupport::Request& r) {
    if (r.path == "/api/v1/pwreset/email") return FakeSupport::Answer{200, R"({"email": "a***@example.in"})"};
    if (r.body.value("code", "") == "481516") return FakeSupport::Answer{200, signer.reply(MACHINE, nonce)};
    return FakeSupport::Answer{403, R"({"error": "Wrong code."})"};
  });
  dlg.mail->click();
  EXPECT_EQ(dlg.msg->text(), "Code sent to a***@example.in. It is valid for 15 minutes.");
  EXPECT_EQ(colour(dlg.msg), "color:" + theme::CREDIT + ";");
  EXPECT_EQ(dlg.mail->text(), "Send the code again");

  dlg.code->setText("000000");
  dlg.submit();
  EXPECT_EQ(dlg.msg->text(), "Wrong code.");
  EXPECT_EQ(colour(dlg.msg), "color:" + theme::DEBIT + ";");
  dlg.u->clear();
  // The spaces are removed before sending. The handler compares with 481516 and would otherwise
  // answer 403.
  dlg.code->setText(" 481 516 ");
  dlg.submit();
  EXPECT_TRUE(dlg.changing);
  EXPECT_EQ(dlg.u->text(), "admin") << "an empty name resets the first account";
}

TEST_F(SignIn, AResetAskedForIsLeftByEscapeOrTheLinkWhileALockedStoreKeepsItsResetAndNothingQuits) {
  store();
  Users users(folder, MACHINE, signer.public_hex());
  SignInDialog dlg(users);
  bool quit = false;
  // The rejected signal tells a dialog that has ended from one that has merely left its reset
  // page.
  QObject::connect(&dlg, &QDialog::rejected, [&quit] { quit = true; });
  const auto escape = [&dlg] {
    // The event goes straight to the dialog, whichever child has the focus, and is handled before
    // the call returns.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &key);
  };
  // Escape on the sign-in page does not end the dialog either.
  escape();
  EXPECT_FALSE(quit);
  dlg.show();
  // Applies pending layout changes now, so that height() can be read without running the event
  // loop. This height is the one the dialog has to return to after the reset page.
  dlg.layout()->activate();
  const int signing_in_height = dlg.height();
  dlg.forgot->click();
  ASSERT_TRUE(dlg.resetting);
  EXPECT_EQ(dlg.forgot->text(), "Back to sign in");
  dlg.layout()->activate();
  EXPECT_GT(dlg.height(), signing_in_height);
  EXPECT_NE(dlg.req_info->text().indexOf("the address Korvane's support keeps for this installation"), -1);
  escape();
  EXPECT_FALSE(dlg.resetting);
  EXPECT_TRUE(shows(dlg.p) && !shows(dlg.code) && !shows(dlg.req_info));
  EXPECT_EQ(dlg.height(), signing_in_height) << "the box keeps no room of the reset's";
  EXPECT_EQ(dlg.title->text(), "Sign in to Korvane");
  EXPECT_EQ(dlg.go->text(), "Sign in");
  dlg.forgot->click();
  dlg.forgot->click();
  EXPECT_FALSE(dlg.resetting) << "the link leads back too";
  EXPECT_FALSE(quit);

  // Overwrites the file while the first Users stays open; the locked state is seen through the
  // second Users, which loads the file anew.
  store(false, {{"users", json::object()}, {"locked", true}});
  Users locked(folder, MACHINE, signer.public_hex());
  SignInDialog reset(locked);
  ASSERT_TRUE(reset.resetting);
  EXPECT_FALSE(shows(reset.forgot)) << "a locked store has no sign-in to go back to";
  EXPECT_TRUE(reset.req_info->text().contains("a password was chosen in this data folder before"));
  // The helper above is bound to dlg, so the key for this second dialog is built separately.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&reset, &key);
  EXPECT_TRUE(reset.resetting);
  EXPECT_FALSE(reset.req->text().isEmpty()) << "the request code for support stays offered";
}

TEST_F(SignIn, AStoreThatCannotBeWrittenIsAMessageAndTheDialogKeepsItsState) {
  store();
  Users users(folder, MACHINE, signer.public_hex());
  SignInDialog dlg(users);
  // The store was loaded while the folder was still whole, so the trouble appears at the first
  // save and not at opening.
  break_folder();
  dlg.p->setText("right pw 1");
  // The password is right, but a sign-in that cannot be recorded is not accepted.
  dlg.submit();
  EXPECT_TRUE(dlg.msg->text().startsWith("Korvane could not save its sign-in file."));
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  // The nonce of a request code has to be saved before the reset page opens, and that fails here
  // as well.
  dlg.forgot->click();
  EXPECT_FALSE(dlg.resetting) << "no request code could be kept";
  EXPECT_TRUE(dlg.msg->text().startsWith("Korvane could not save its sign-in file."));
  EXPECT_TRUE(shows(dlg.p));
}

// The window's job runner, as the settings page hands it over: the busy
// overlay's titles are kept, in order, and stops are counted.
class ChangePassword : public SignIn {
 protected:
  // The base SetUp() makes the folder and selects synchronous jobs, which most of these tests rely
  // on to have the whole flow finished when ask() returns.
  void SetUp() override {
    SignIn::SetUp();
    // The first overlay function notes the title, the last counts the stops, and the one between
    // them is left empty. A failure reported by the runner becomes a test failure, so it cannot
    // pass unnoticed.
    jobs = new app::services::JobRunner(
        &window,
        app::services::Overlay{[this](const QString& title, const app::services::Steps&, int) { overlay.push_back(title); }, {},
                           [this] { ++overlay_stops; }},
        [this](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
  }
  // The flow takes a function that yields the store, because the store is opened inside the job.
  // Here the function hands back one that is already open.
  void ask(const std::shared_ptr<Users>& users) {
    ask_change_password([users] { return users; }, *jobs, &window);
  }

  QWidget window;
  app::services::JobRunner* jobs = nullptr;
  QStringList overlay;
  int overlay_stops = 0;
};

// The blocks share one Users, so their order matters: the wrong attempt counted in one is cleared
// in the next, and the password really changes only after the refusals have been tried.
TEST_F(ChangePassword, EveryWayThroughThePrompts) {
  store();
  // The store already has an account, yet temp is passed as well, so that one of the cases below
  // can have it refused as a new password.
  const auto users = std::make_shared<Users>(folder, QString(), QString(), QString(), QString(), temp);
  const QString title = "Change password";
  const auto last = [](const ScriptedPrompts& p) { return p.seen().back(); };
  {
    ScriptedPrompts p;
    p.then(ScriptedPrompts::Cancel{});
    ask(users);
    EXPECT_EQ(p.seen().size(), 1u);
    EXPECT_EQ(p.seen()[0].title, title);
    EXPECT_EQ(p.seen()[0].text, "Current password:");
  }
  {
    ScriptedPrompts p;
    // An empty entry is an answer, unlike Cancel: it is checked, refused and counted as a wrong
    // attempt.
    p.then(QString()).then(QMessageBox::Ok);
    ask(users);
    EXPECT_EQ(last(p).icon, QMessageBox::Warning);
    EXPECT_EQ(last(p).text, "The current password is not correct.");
    EXPECT_EQ(users->data()["fails"], 1);
  }
  {
    ScriptedPrompts p;
    // The right current password sets the count from the block above back to 0, even though the
    // change is then cancelled.
    p.then(QString("right pw 1")).then(QString("chosen pw 1")).then(ScriptedPrompts::Cancel{});
    ask(users);
    EXPECT_EQ(p.seen()[2].text, "Type the new password again:");
    EXPECT_EQ(users->data()["fails"], 0);
  }
  // A password that cannot be taken is said at once and asked for again; so
  // is a second typing that differs. Cancel then ends with nothing changed.
  const std::vector<std::tuple<QStringList, QString>> refused = {
      {{"abcdefgh"}, "Use at least 8 characters with letters and numbers."},
      {{temp}, "Choose a password different from the temporary one."},
      {{"chosen pw 1", "chosen pw 2"}, "The two new passwords are different. Type them again."},
  };
  for (const auto& [typed, why] : refused) {
    ScriptedPrompts p;
    p.then(QString("right pw 1"));
    for (const QString& t : typed) p.then(t);
    p.then(ScriptedPrompts::Cancel{});
    ask(users);
    // One prompt asks for the current password, one takes each typed entry, and one asks anew. The
    // pair that differs therefore gives 4 prompts, the other two cases 3.
    ASSERT_EQ(p.seen().size(), typed.size() + 2) << why.toStdString();
    // The reason stands above the usual question in the same prompt, with no message box between
    // them.
    EXPECT_EQ(last(p).text, why + "\n\nNew password (at least 8 characters, letters and numbers):");
  }
  {
    ScriptedPrompts p;
    // After the refused abc the flow returns to the new password alone; the current one is not
    // asked for again.
    p.then(QString("right pw 1")).then(QString("abc")).then(QString("chosen pw 1")).then(QString("chosen pw 1"));
    p.then(QMessageBox::Ok);
    ask(users);
    EXPECT_EQ(last(p).icon, QMessageBox::Information);
    EXPECT_EQ(last(p).text, "Password changed.");
  }
  EXPECT_TRUE(users->login("admin", "chosen pw 1").ok);

  // This comes last because the folder is unusable afterwards. The current password typed below is
  // right, so the warning is about saving and not about a mismatch.
  break_folder();
  ScriptedPrompts p;
  p.then(QString("chosen pw 1")).then(QMessageBox::Ok);
  ask(users);
  EXPECT_TRUE(last(p).text.startsWith("Korvane could not save its sign-in file."));
  EXPECT_EQ(last(p).icon, QMessageBox::Warning);
}

// Only the password is asked for, so the wait after many wrong attempts is
// said as the store says it, not as a wrong password.
TEST_F(ChangePassword, AWaitAfterManyAttemptsIsSaidAsItIs) {
  store();
  const auto users = std::make_shared<Users>(folder);
  // Five wrong passwords start the wait. The right one is typed afterwards, so the text shown
  // cannot come from a mismatch.
  for (int i = 0; i < 5; ++i) users->login("admin", "wrong");
  ScriptedPrompts p;
  p.then(QString("right pw 1")).then(QMessageBox::Ok);
  ask(users);
  EXPECT_TRUE(p.seen().back().text.startsWith("Too many wrong attempts. Try again in")) << p.seen().back().text;
}

// The current password's check and the new one's hash take a noticeable
// time: each runs as a job under the window's busy overlay, and the flow goes
// on only when the job has ended.
TEST_F(ChangePassword, ThePasswordIsCheckedAndSavedBesideTheWindow) {
  store();
  const auto users = std::make_shared<Users>(folder);
  // Opens the store anew on each call, so it compares what is on disk and not what users holds in
  // memory.
  const auto saved_hash = [&] { return Users(folder).data()["users"]["admin"]["hash"]; };
  const auto before = saved_hash();
  app::services::set_job_mode(app::services::JobMode::Manual);

  ScriptedPrompts p;
  p.then(QString("wrong")).then(QMessageBox::Ok);
  int opened = 0;  // a lost store is written anew, and hashed, as it opens
  // The call returns as soon as the check is queued. Later prompts open from within
  // finish_manual_job(), so their answers must be in the script before that.
  ask_change_password([&] { ++opened; return users; }, *jobs, &window);
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_EQ(opened, 0) << "the store is opened by the job";
  EXPECT_EQ(p.seen().size(), 1u);
  EXPECT_EQ(users->data()["fails"], 0) << "nothing is checked before the job runs";
  EXPECT_EQ(overlay, QStringList{"Checking the password"});
  app::services::finish_manual_job();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(users->data()["fails"], 1);
  EXPECT_EQ(overlay_stops, 1);
  EXPECT_EQ(p.seen().back().text, "The current password is not correct.");

  p.then(QString("right pw 1")).then(QString("chosen pw 1")).then(QString("chosen pw 1")).then(QMessageBox::Ok);
  ask(users);
  // The count runs on from the first round: two prompts were seen then, and the third asks for the
  // current password.
  EXPECT_EQ(p.seen().size(), 3u) << "the new password is asked for once the check has ended";
  app::services::finish_manual_job();
  // The new password and its repetition raise the count from 3 to 5; the flow then stops again at
  // the job that saves.
  EXPECT_EQ(p.seen().size(), 5u);
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_EQ(overlay.back(), "Saving the new password");
  EXPECT_EQ(saved_hash(), before) << "nothing is saved before the job runs";
  app::services::finish_manual_job();
  EXPECT_NE(saved_hash(), before);
  // One stop for the check of the wrong password, one for the second check and one for the save.
  EXPECT_EQ(overlay_stops, 3);
  EXPECT_EQ(p.seen().back().text, "Password changed.");
  EXPECT_TRUE(Users(folder).login("admin", "chosen pw 1").ok);
}

}  // namespace
}  // namespace app::login
