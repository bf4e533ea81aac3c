// The first start on a computer: the program starts on a clean data folder,
// the user chooses a password, adds the client they work for, finds Tally
// connected and picks the company and its bank ledger; the next start
// signs in with that password and comes back to the same place.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>

#include "app/dialogs/tally_config_dialog.h"
#include "app/login/sign_in_dialog.h"
#include "app/login/users.h"
#include "app/main/startup.h"
#include "app/register_commands/register_commands.h"
#include "app/tally_session/tally_session.h"
#include "app/dialogs/clients_dialog.h"
#include "tests/app/journey_fixture.h"

using app::login::SignInDialog;

namespace {

const QString PASSWORD = QStringLiteral("Kaveri2024ledger");
const QString CLIENT = QStringLiteral("Sharma & Co");

// Matches the full caption, so rewording a button in a dialog breaks the lookup here; the failure
// names the caption that was sought.
QPushButton* button_named(QWidget* parent, const QString& text) {
  for (auto* b : parent->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

}  // namespace

// The two tests share this start and quit pair. An answer must be queued in `prompts` before the
// action that opens its dialog, because the dialog is worked while that action is still running.
class FirstStart : public JourneyTest {
 protected:
  // The program's start up to the shown window and its deferred start, with
  // the sign-in dialog worked by `sign_in`.
  void start(const std::function<void(SignInDialog&)>& sign_in) {
    // Queued before start_window(), which asks for the sign-in before it hands back a window.
    prompts.then([sign_in](QDialog* d) {
      auto* dlg = dynamic_cast<SignInDialog*>(d);
      EXPECT_NE(dlg, nullptr) << d->metaObject()->className();
      if (!dlg) return int(QDialog::Rejected);
      sign_in(*dlg);
      // Returns the dialog's own result instead of a fixed Accepted, so a password the dialog
      // refuses is not passed off as a sign-in.
      return dlg->result();
    });
    app::main::Started started = app::main::start_window();
    ASSERT_NE(started.window, nullptr);
    window = std::move(started.window);
    // The Tally connection and the company's lists come with the deferred start, which runs on the
    // test clock; without this step the checks after start() would see a window that has not
    // connected yet.
    clock.advance(50);
  }

  // Gives the window away, so references taken from it, such as `w` in the first test, must not be
  // used afterwards; the next start() fills `window` again.
  void quit() { EXPECT_EQ(app::main::finish_window(std::move(window), 0), 0); }

  // Reads the file afresh on each call, so the checks see what reached the disk and not what the
  // window holds in memory.
  Json saved_settings() const { return Json::parse(read_home(QStringLiteral("app_settings.json")).toStdString()); }
};

TEST_F(FirstStart, APasswordAClientTheCompanyAndItsBankLedgerAreChosenAndKeptForTheNextStart) {
  ASSERT_TRUE(QDir(home).isEmpty());

  // ---- sign-in: a clean folder asks for the password of this computer ----
  start([](SignInDialog& d) {
    // isHidden() reports the field's own state, whereas isVisible() would also be false whenever
    // the dialog itself is not on screen.
    EXPECT_FALSE(d.n1->isHidden());
    EXPECT_FALSE(d.n2->isHidden());
    EXPECT_TRUE(d.p->isHidden());
    EXPECT_EQ(d.go->text(), QStringLiteral("Save password"));
    d.n1->setText(PASSWORD);
    d.n2->setText(PASSWORD);
    d.go->click();
  });
  auto& w = *window;
  EXPECT_TRUE(w.isVisible());
  const QByteArray store = read_home(QStringLiteral("users.json"));
  // Guards the next check: an empty store contains no password either and would pass it for
  // nothing.
  EXPECT_FALSE(store.isEmpty());
  EXPECT_FALSE(store.contains(PASSWORD.toUtf8())) << "the password is kept as a hash only";

  // ---- Tally: connected at start, the company's lists loaded ----
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
  EXPECT_EQ(w.tally_session().company_box()->currentText(), journey::COMPANY);
  EXPECT_TRUE(w.tally_session().bank_ledgers().contains(journey::BANK));
  // journey::books() adds this ledger under Indirect Expenses, so finding it shows that the full
  // ledger list was loaded, not just the bank ledgers.
  EXPECT_TRUE(w.tally_session().tally_ledgers().contains(journey::INSURANCE));
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), QString()) << "several bank ledgers: the user chooses";

  // ---- a client, added through the client box ----
  const QString folder = tmp.filePath(QStringLiteral("Sharma statements"));
  QDir().mkpath(folder);
  prompts.then([folder](QDialog* d) {
    auto* dlg = dynamic_cast<app::dialogs::ClientsDialog*>(d);
    EXPECT_NE(dlg, nullptr) << d->metaObject()->className();
    if (!dlg) return int(QDialog::Rejected);
    button_named(dlg, QStringLiteral("Add"))->click();
    dlg->name->setText(CLIENT);
    dlg->company->setEditText(journey::COMPANY);
    dlg->folder->setText(folder);
    button_named(dlg, QStringLiteral("Work on this client"))->click();
    return dlg->result();
  });
  // The last entry of the box opens the clients dialog, whatever number of clients stands before
  // it.
  const int manage = w.tally_session().client_box()->count() - 1;
  w.tally_session().client_box()->setCurrentIndex(manage);
  // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user, so
  // the signal is sent by hand.
  emit w.tally_session().client_box()->activated(manage);
  EXPECT_EQ(w.tally_session().client_box()->currentText(), CLIENT);
  EXPECT_EQ(toast_text(), QStringLiteral("Working on Sharma & Co: its company, folder and rules."));

  // ---- company and bank ledger, chosen in the Tally configuration ----
  prompts.then([](QDialog* d) {
    auto* dlg = dynamic_cast<app::dialogs::TallyConfigDialog*>(d);
    EXPECT_NE(dlg, nullptr) << d->metaObject()->className();
    if (!dlg) return int(QDialog::Rejected);
    EXPECT_EQ(dlg->company->currentText(), journey::COMPANY);
    // findText() gives -1 for a missing entry, and setting index -1 on the next line would clear
    // the choice instead of picking the ledger.
    EXPECT_GE(dlg->bank->findText(journey::BANK), 0);
    dlg->bank->setCurrentIndex(dlg->bank->findText(journey::BANK));
    return int(QDialog::Accepted);
  });
  // The command's QAction is kept in a dynamic property of its widget; the cast yields null if it
  // is absent, hence the assertion before the trigger.
  auto* configure = qvariant_cast<QAction*>(w.register_commands().t_config()->property("action"));
  ASSERT_NE(configure, nullptr);
  configure->trigger();
  EXPECT_EQ(toast_text(), QStringLiteral("Tally configuration saved for Sharma & Co."));
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), journey::BANK);
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));

  const Json saved = saved_settings();
  // "client" holds the id of the current client, which is also its key under "clients".
  const std::string id = saved["client"].get<std::string>();
  EXPECT_EQ(saved["clients"][id]["name"], CLIENT.toStdString());
  EXPECT_EQ(saved["clients"][id]["company"], journey::COMPANY.toStdString());
  EXPECT_EQ(saved["clients"][id]["bank_ledger"], journey::BANK.toStdString());
  EXPECT_EQ(saved["clients"][id]["folder"], folder.toStdString());
  // The bank ledger is stored twice: with the client, and by company name.
  EXPECT_EQ(saved["ledger_by_company"][journey::COMPANY.toStdString()], journey::BANK.toStdString());
  // Zero answers left proves that the queued dialogs really opened; otherwise the expectations
  // inside their handlers would never have run.
  EXPECT_EQ(prompts.left(), 0u);
  quit();

  // ---- the next start: the chosen password signs in, the place is kept ----
  start([](SignInDialog& d) {
    EXPECT_TRUE(d.n1->isHidden());
    EXPECT_FALSE(d.p->isHidden());
    d.p->setText(PASSWORD);
    d.go->click();
  });
  auto& next = *window;
  // Nothing was chosen in this second run apart from the password, so these values can come only
  // from what the first run saved.
  EXPECT_EQ(next.tally_session().client_box()->currentText(), CLIENT);
  EXPECT_EQ(next.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
  EXPECT_EQ(next.tally_session().company_box()->currentText(), journey::COMPANY);
  EXPECT_EQ(next.tally_session().ledger_box()->currentText(), journey::BANK);
  EXPECT_EQ(prompts.left(), 0u);
  quit();
}

// Both folders live under the same KORVANE_MIRROR_DIR, set by the fixture, so this checks that a
// password chosen for one folder does not turn the other's first start into a reset.
TEST_F(FirstStart, ANewDataFolderStartsAsAFirstStartWhereAnotherFolderHadItsPasswordChosen) {
  const QString earlier = tmp.filePath(QStringLiteral("earlier data folder"));
  QDir().mkpath(earlier);
  ASSERT_TRUE(app::login::Users(earlier).set_password(app::login::DEFAULT_USER, QStringLiteral("Earlier2023pw")).ok);
  ASSERT_TRUE(QDir(home).isEmpty());

  start([](SignInDialog& d) {
    EXPECT_FALSE(d.resetting) << "no reset: nothing was ever chosen in this folder";
    EXPECT_FALSE(d.n1->isHidden());
    bool quit = false;
    // QDialog by default rejects on Escape, so this signal would reveal a dialog that gave way to
    // the key.
    QObject::connect(&d, &QDialog::rejected, [&quit] { quit = true; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so `quit` is already settled when the next
    // line reads it.
    QCoreApplication::sendEvent(&d, &escape);
    EXPECT_FALSE(quit) << "Escape does not end the program";
    EXPECT_TRUE(d.changing) << "Escape leaves the dialog as it was";
    // The same dialog must still accept a password after the Escape.
    d.n1->setText(PASSWORD);
    d.n2->setText(PASSWORD);
    d.go->click();
  });
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(prompts.left(), 0u);
  quit();
}
