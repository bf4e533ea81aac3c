// The window's Tally session against the fake TallyPrime: connection,
// company and bank-ledger choice, the lists every chooser offers, the client
// box and the Tally configuration command.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/tally_config_dialog.h"
#include "app/document/document.h"
#include "app/register_commands/register_commands.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/buttons.h"
#include "app/widgets/toast.h"
#include "app/widgets/vocabulary.h"
#include "app/dialogs/clients_dialog.h"
#include "app/workspace/workspace.h"
#include "tests/support/fake_tally.h"
#include "tests/support/window_fixture.h"
#include "zel/pipeline/session.h"
#include "zel/tally/endpoint.h"

using app::services::JobMode;
using app::main::MainWindow;
using Json = nlohmann::ordered_json;

namespace {

QStringList items(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// Gives the names in the map's own order and leaves out the values, so comparing two results
// compares names and order only.
QStringList names(const zel::tally::NameMap& map) {
  QStringList out;
  for (const auto& [name, value] : map) out << name;
  return out;
}

const QString NOT_CONNECTED = QString::fromUtf8(zel::endpoint::NOT_CONNECTED);

// Points the window's Tally port at the fake one for the length of a test. `tally` is a member, so
// it already has its port when the constructor's body runs, and the variable is set before a test
// opens a window.
class ClientsWindow : public WindowTest {
 protected:
  ClientsWindow() {
    saved_port_ = qgetenv("KORVANE_TALLY_PORT");
    // An unset variable and an empty one both read as empty bytes; this flag lets the destructor
    // tell them apart and restore the right state.
    had_port_ = qEnvironmentVariableIsSet("KORVANE_TALLY_PORT");
    qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
  }
  ~ClientsWindow() override {
    if (had_port_) qputenv("KORVANE_TALLY_PORT", saved_port_);
    else qunsetenv("KORVANE_TALLY_PORT");
  }
  // The window with `settings` in its settings file.
  MainWindow& window_with(const Json& settings) {
    // The file has to be in place before the window opens and reads its settings. A second call in
    // a test starts over with a new file and window.
    write_home("app_settings.json", QByteArray::fromStdString(settings.dump()));
    return open_window();
  }
  // Reads the file, not the window's memory, so it shows what was really saved.
  Json saved_settings() const { return Json::parse(read_home("app_settings.json").toStdString()); }
  QString toast_text() const { return window->frame().toast->msg->text(); }
  // Puts companies into the company box as a connection would.
  void offer_companies(const QStringList& list) {
    // Filling the box would otherwise signal a change and could start a load. The blocker works
    // until the function ends. The first name added to the emptied box becomes the current
    // company.
    const QSignalBlocker quiet(window->tally_session().company_box());
    window->tally_session().company_box()->clear();
    window->tally_session().company_box()->addItems(list);
  }
  void choose_company(const QString& name) {
    window->tally_session().company_box()->setCurrentText(name);
    // Setting the text in code does not send `activated`, which Qt keeps for the user's own
    // choice, so the handler is called here.
    window->tally_session().on_company();
  }

  test_support::FakeTally tally;

 private:
  QByteArray saved_port_;
  bool had_port_ = false;
};

const QString ACME = QStringLiteral("Acme Traders");
const QString BETA = QStringLiteral("Beta & Sons");

}  // namespace

// ---- connection ----

TEST_F(ClientsWindow, ConnectingListsCompaniesAndLoadsTheChosenOne) {
  struct Case {
    Json saved;
    QString chosen;
  };
  // With no saved company the first one listed is taken. A name in other letter case ends as "Acme
  // Traders", in Tally's spelling, which is also what gets saved.
  for (const Case& c : {Case{Json(), ACME}, Case{BETA.toStdString(), BETA}, Case{"acme traders", ACME}}) {
    Json settings = Json::object();
    if (!c.saved.is_null()) settings["company"] = c.saved;
    MainWindow& w = window_with(settings);
    // Filling and selecting by the program must not look like a choice by the user.
    QSignalSpy activated(w.tally_session().company_box(), &QComboBox::activated);
    w.tally_session().connect_tally();
    EXPECT_EQ(w.tally_session().conn_pill()->text(), "Tally connected");
    EXPECT_EQ(w.tally_session().conn_pill()->toolTip(),
              "Connected to TallyPrime on this computer. Click to reconnect.");
    EXPECT_EQ(w.tally_session().tally_failed(), std::optional<bool>(false));
    EXPECT_EQ(items(w.tally_session().company_box()), QStringList({ACME, BETA}));
    EXPECT_EQ(w.tally_session().company_box()->currentText(), c.chosen);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(saved_settings()["company"], c.chosen.toStdString());
    // `lists_company` tells whose lists are loaded, which may differ from the company the box
    // shows while a load runs or after one has failed.
    EXPECT_EQ(w.tally_session().lists_company(), c.chosen);
  }
  // The last case loaded Acme Traders: every list is filled.
  MainWindow& w = *window;
  EXPECT_TRUE(w.tally_session().tally_ledgers().contains("Rent"));
  EXPECT_EQ(w.tally_session().tally_groups().value("Current Accounts"), "Bank Accounts");
  EXPECT_EQ(w.tally_session().bank_ledgers(), QStringList({"HDFC Bank", "ICICI Current", "SBI OD"}));
  EXPECT_EQ(w.tally_session().cash_ledgers(), QStringList({"Cash"}));
  EXPECT_EQ(w.tally_session().tally_vtypes().value("Bank Receipt"), "Receipt");
  EXPECT_EQ(items(w.tally_session().ledger_box()), w.tally_session().bank_ledgers());
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), "");  // several bank ledgers: the user chooses
}

TEST_F(ClientsWindow, OneBankLedgerIsShownAndASavedOneWins) {
  MainWindow& w = window_with({{"company", BETA.toStdString()}});
  w.tally_session().connect_tally();
  // This company has a single bank ledger, so there is nothing to choose and it is filled in.
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), "Axis Bank");

  w.preferences().settings["ledger_by_company"] = {{BETA.toStdString(), "Closed Bank A/c"}};
  choose_company(BETA);
  // The saved name wins even though Tally does not list it: it is shown as text and not added to
  // the offered entries, as the next line checks.
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), "Closed Bank A/c");
  EXPECT_EQ(items(w.tally_session().ledger_box()), QStringList({"Axis Bank"}));
}

// Tally stopped before the user asked for it (the first start, a company
// chosen): the pill says so and no box interrupts; a click on the pill asks
// for Tally, and its failure is then told.
TEST_F(ClientsWindow, TallyStoppedShowsInThePillAndInABoxOnlyWhenAskedFor) {
  MainWindow& w = window_with({{"company", ACME.toStdString()}});
  w.tally_session().connect_tally();
  // Taken while Tally still answers, to compare with after the failed attempt.
  const QStringList loaded = names(w.tally_session().tally_ledgers());
  tally.stop_listening();

  w.tally_session().connect_tally();
  EXPECT_EQ(w.tally_session().conn_pill()->text(), "Tally not connected - click to retry");
  EXPECT_EQ(w.tally_session().conn_pill()->toolTip(), NOT_CONNECTED);
  EXPECT_EQ(w.tally_session().tally_failed(), std::optional<bool>(true));
  EXPECT_TRUE(prompts.seen().empty());
  // Nothing the window held is cleared.
  EXPECT_EQ(items(w.tally_session().company_box()), QStringList({ACME, BETA}));
  EXPECT_EQ(names(w.tally_session().tally_ledgers()), loaded);

  // The answer is queued before the click, because the box opens and is answered inside it.
  prompts.then(QMessageBox::Ok);
  QTest::mouseClick(w.tally_session().conn_pill(), Qt::LeftButton);
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].title, "Korvane");
  EXPECT_EQ(prompts.seen()[0].text, NOT_CONNECTED);
  // Being asked for holds for one attempt only, so this failure stays in the pill.
  w.tally_session().connect_tally();  // a later automatic attempt: no second box
  EXPECT_EQ(prompts.seen().size(), 1u);
}

// The connection runs beside the window: the call returns at once and the
// window keeps handling events until the failure arrives.
TEST_F(ClientsWindow, TallyStoppedLeavesTheWindowResponsive) {
  tally.stop_listening();
  MainWindow& w = window_with(Json::object());
  // Switched after the window is open. From here the job runs in a thread and its result needs the
  // event loop, so the text right after the call is still the connecting one.
  app::services::set_job_mode(JobMode::Threads);
  w.tally_session().connect_tally();
  EXPECT_EQ(w.tally_session().conn_pill()->text(), "Connecting to Tally\u2026");
  // Handles events while it waits and ends as soon as the text changes; 30000 ms is the upper
  // limit.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return w.tally_session().conn_pill()->text() == "Tally not connected - click to retry"; }, 30000));
  // The mode is not part of the window, so it is put back for whatever runs next.
  app::services::set_job_mode(JobMode::Synchronous);
}

TEST_F(ClientsWindow, AnAddressOnceOnAnotherComputerAddsAParagraph) {
  tally.stop_listening();
  MainWindow& w = window_with(Json::object());
  w.preferences().legacy_remote = true;
  prompts.then(QMessageBox::Ok);
  // Counts as asked for, like a click on the pill, so the failure is told in a box as well as in
  // the tooltip.
  w.tally_session()._conn_clicked();
  const QString both = NOT_CONNECTED + "\n\n" + QString::fromUtf8(zel::endpoint::REMOTE_NOT_SUPPORTED);
  EXPECT_EQ(w.tally_session().conn_pill()->toolTip(), both);
  EXPECT_EQ(prompts.seen().back().text, both);
}

TEST_F(ClientsWindow, NoCompanyOpenIsNoFailure) {
  // The fake still answers but has no company open: the connection succeeds, the box stays empty
  // and no lists belong to any company.
  tally.set_scenario({});
  MainWindow& w = window_with(Json::object());
  w.tally_session().connect_tally();
  EXPECT_EQ(w.tally_session().conn_pill()->text(), "Tally connected");
  EXPECT_EQ(w.tally_session().company_box()->count(), 0);
  EXPECT_FALSE(w.tally_session().lists_company());
}

// ---- late results ----

TEST_F(ClientsWindow, ALoadThatEndsAfterTheUserMovedOnIsDropped) {
  struct Case {
    QString first, second;
    // The index counts the jobs still waiting. {0, 0} ends the older and then the newer; {1, 0}
    // ends the newer first, after which the older is at 0.
    std::vector<std::size_t> finish;  // job index to finish, in turn
  };
  const std::vector<Case> cases = {
      {ACME, BETA, {0, 0}},  // the older job ends first
      {ACME, BETA, {1, 0}},  // the newer job ends first
      {ACME, ACME, {0, 0}},  // the same company chosen twice
  };
  for (const Case& c : cases) {
    MainWindow& w = window_with(Json::object());
    // Stands in for a connection, so the two loads are the only jobs waiting.
    offer_companies({ACME, BETA});
    app::services::set_job_mode(JobMode::Manual);
    choose_company(c.first);
    choose_company(c.second);
    ASSERT_EQ(app::services::manual_jobs_waiting(), 2u);
    app::services::finish_manual_job(c.finish[0]);
    // The older load has ended and must leave no trace. In the third case both loads are for the
    // same company, so comparing company names would not be enough to tell that the first is out
    // of date.
    if (c.finish[0] == 0) {
      EXPECT_TRUE(w.tally_session().tally_ledgers().empty()) << "the older load landed";
      EXPECT_EQ(w.tally_session().ledger_box()->count(), 0);
    }
    app::services::finish_manual_job(c.finish[1]);
    // Whatever the order, the second choice is the one that stands at the end.
    EXPECT_EQ(w.tally_session().lists_company(), c.second);
    EXPECT_EQ(w.tally_session().bank_ledgers(), c.second == BETA ? QStringList({"Axis Bank"})
                                               : QStringList({"HDFC Bank", "ICICI Current", "SBI OD"}));
    EXPECT_EQ(w.tally_session().tally_ledgers().contains("Rent"), c.second == ACME);
    // Put back before the next round opens its window, so that nothing the window starts is left
    // waiting.
    app::services::set_job_mode(JobMode::Synchronous);
  }
}

TEST_F(ClientsWindow, AConnectionThatEndsAfterANewerOneIsDropped) {
  MainWindow& w = window_with(Json::object());
  app::services::set_job_mode(JobMode::Manual);
  w.tally_session().connect_tally();
  tally.stop_listening();
  w.tally_session()._conn_clicked();  // asked for: its failure is told
  // Queued here and not before the click: in manual mode the box appears when the job is finished,
  // not when the pill is clicked.
  prompts.then(QMessageBox::Ok);
  app::services::finish_manual_job(1);  // the newer attempt fails
  EXPECT_EQ(w.tally_session().conn_pill()->text(), "Tally not connected - click to retry");
  app::services::finish_manual_job(0);  // the older one (which would have failed too) changes nothing more
  EXPECT_EQ(w.tally_session().conn_pill()->text(), "Tally not connected - click to retry");
  // One box for two attempts: the older one's end is dropped without a word.
  EXPECT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(app::services::manual_jobs_waiting(), 0u);
}

TEST_F(ClientsWindow, AFailedLoadIsAToastAndKeepsTheLists) {
  MainWindow& w = window_with({{"company", ACME.toStdString()}});
  w.tally_session().connect_tally();
  // Only the request for groups fails, so Tally counts as connected while the load of a company
  // breaks off.
  tally.update_scenario([](test_support::FakeScenario& s) { s.failing_requests.insert("ZELGroups"); });
  choose_company(BETA);
  // Tally's own words, without the error's type name.
  EXPECT_TRUE(toast_text().startsWith("Could not read ledgers: ")) << toast_text().toStdString();
  EXPECT_FALSE(toast_text().contains("TallyError")) << toast_text().toStdString();
  EXPECT_TRUE(w.tally_session().tally_ledgers().contains("Rent"));
  // The box has moved to the other company, but the lists are still those of Acme Traders and have
  // to be named as such.
  EXPECT_EQ(w.tally_session().lists_company(), ACME);
  EXPECT_EQ(w.tally_session().conn_pill()->text(), "Tally connected");
  // The choice is saved when it is made and does not depend on the load that follows.
  EXPECT_EQ(w.preferences().settings["company"], BETA.toStdString());
}

TEST_F(ClientsWindow, VoucherTypesThatCannotBeReadLeaveAnEmptyMap) {
  // Unlike the groups above, voucher types are not essential: the ledgers still load, and the
  // choosers fall back to the four basic types.
  tally.update_scenario([](test_support::FakeScenario& s) { s.failing_requests.insert("ZELVchTypes"); });
  MainWindow& w = window_with(Json::object());
  w.tally_session().connect_tally();
  EXPECT_TRUE(w.tally_session().tally_ledgers().contains("Rent"));
  EXPECT_TRUE(w.tally_session().tally_vtypes().empty());
  EXPECT_EQ(w.tally_session().voucher_type_names(), QStringList({"Payment", "Receipt", "Contra", "Journal"}));
}

// ---- bank ledger ----

TEST_F(ClientsWindow, TheBankLedgerIsStoredPerCompanyTrimmed) {
  MainWindow& w = window_with(Json::object());
  // No connection is needed: the ledger is stored under whatever name the company box shows.
  offer_companies({ACME});
  w.tally_session().ledger_box()->setEditText("  HDFC Bank ");
  w.tally_session().on_ledger();
  EXPECT_EQ(saved_settings()["ledger_by_company"][ACME.toStdString()], "HDFC Bank");
  w.tally_session().ledger_box()->setEditText("");
  w.tally_session().on_ledger();
  // Clearing the box stores an empty text under the company and does not remove its entry.
  EXPECT_EQ(saved_settings()["ledger_by_company"][ACME.toStdString()], "");
  offer_companies({});
  w.tally_session().ledger_box()->setEditText("Axis");
  w.tally_session().on_ledger();
  // With no company in the box the key is the empty name.
  EXPECT_EQ(saved_settings()["ledger_by_company"][""], "Axis");
}

// ---- the choosers' lists ----

TEST_F(ClientsWindow, KnownLedgersAndVoucherTypes) {
  MainWindow& w = window_with({{"vtypes_by_company", {{ACME.toStdString(), {{"receipt", "Bank Receipt"}}}}},
                               {"company", ACME.toStdString()}});
  // The type saved for this company takes the place of "Receipt" among the four, which keep their
  // order, and this holds before any connection.
  EXPECT_EQ(w.tally_session().voucher_type_names(), QStringList({"Payment", "Bank Receipt", "Contra", "Journal"}));
  change_lists([](auto& l) {
    l.ledgers.set("Rent", "Indirect Expenses");
    l.ledgers.set("bank charges", "Indirect Expenses");
    l.ledgers.set("HDFC Bank", "Bank Accounts");
  });
  // The name differs from a listed one only in letter case, and both are kept as separate ledgers.
  w.tally_session().note_created("Bank Charges", "Indirect Expenses");
  // Rules add their ledgers too: "Rent" is already there and is not repeated, "Zeta Ltd" is added
  // although Tally's list lacks it, and the empty name is skipped.
  w.preferences().cfg["new_vouchers"]["rules"] = Json::array({{{"pattern", "RENT"}, {"ledger", "Rent"}},
                                                {{"pattern", "X"}, {"ledger", "Zeta Ltd"}},
                                                {{"pattern", "Y"}, {"ledger", ""}}});
  w.tally_session().ledger_box()->setEditText(" HDFC Bank ");
  // Sorted without regard to letter case. "HDFC Bank", which the ledger box holds with spaces
  // around it, is not offered against itself.
  EXPECT_EQ(w.tally_session().known_ledgers(), QStringList({"Bank Charges", "bank charges", "Rent", "Zeta Ltd"}));

  change_lists([](auto& l) {
    l.vtypes.set("Sales", "Sales");
    l.vtypes.set("Bank Receipt", "Receipt");
    l.vtypes.set("petty Payment", "Payment");
    l.vtypes.set("Cash Payment", "Payment");
  });
  // The four basic places come first, then further types of those kinds sorted without regard to
  // case. "Bank Receipt" is not repeated, and "Sales" is of another kind and left out.
  EXPECT_EQ(w.tally_session().voucher_type_names(),
            QStringList({"Payment", "Bank Receipt", "Contra", "Journal", "Cash Payment", "petty Payment"}));

  // While no cash ledger is known the list falls back to "Cash"; a known one replaces it.
  EXPECT_EQ(w.tally_session().kind_ledgers("cash"), QStringList({"Cash"}));
  change_lists([](auto& l) { l.cash = {"Petty Cash"}; });
  EXPECT_EQ(w.tally_session().kind_ledgers("cash"), QStringList({"Petty Cash"}));
  change_lists([](auto& l) { l.bank = {"HDFC Bank", "SBI"}; });
  // The account's own ledger is left out, as money cannot move from it to itself.
  EXPECT_EQ(w.tally_session().kind_ledgers("bank"), QStringList({"SBI"}));
  EXPECT_EQ(w.tally_session().kind_ledgers("journal"), w.tally_session().known_ledgers());
}

TEST_F(ClientsWindow, TheBulkLedgerBoxFollowsTheEntryKind) {
  MainWindow& w = window_with(Json::object());
  // Gives the bar an owner, so Qt deletes it together with the window.
  w.register_commands()._bulk_bar()->setParent(&w);
  change_lists([](auto& l) {
    l.ledgers.set("Rent", "Indirect Expenses");
    l.bank = {"HDFC Bank", "SBI", "Axis"};
  });
  w.tally_session().ledger_box()->setEditText("HDFC Bank");
  struct Case {
    int kind;
    QString typed;
    QString after;
    QStringList offered;
  };
  // Kind 0 accepts any name typed, listed or not. Kinds 1 and 2 drop a name that is not offered:
  // the only cash ledger then fills the box, while two bank ledgers leave it empty for the user to
  // choose.
  const std::vector<Case> cases = {
      {0, "Someone New", "Someone New", {"Rent"}},
      {1, "Rent", "Cash", {"Cash"}},
      {1, "Cash", "Cash", {"Cash"}},
      {2, "Rent", "", {"SBI", "Axis"}},
      {2, "SBI", "SBI", {"SBI", "Axis"}},
  };
  for (const Case& c : cases) {
    w.register_commands().bulk_vt()->setCurrentIndex(c.kind);
    // Typed after the kind is set, so the refresh below finds this text and not one that the
    // change of kind put there.
    w.register_commands().bulk_ledger()->setEditText(c.typed);
    w.register_commands().refresh_bulk_ledgers();
    EXPECT_EQ(w.register_commands().bulk_ledger()->currentText(), c.after) << c.typed.toStdString();
    // The entry for a new ledger stands last, after the ledgers of the kind.
    EXPECT_EQ(items(w.register_commands().bulk_ledger()), c.offered + QStringList{app::widgets::NEW_LEDGER});
  }
}

TEST_F(ClientsWindow, TheLedgerReloadLandsOnlyOnItsOwnCompany) {
  MainWindow& w = window_with({{"company", ACME.toStdString()}});
  w.tally_session().connect_tally();
  // Added after the connection, so the name can reach the window only through a reload.
  tally.update_scenario([](test_support::FakeScenario& s) {
    s.companies[0].ledgers.push_back({"Fresh Ledger", "Indirect Expenses", "", false});
  });
  w.document().set_session(
      std::make_shared<zel::pipeline::Session>(w.preferences().cfg, "s.pdf", zel::models::Statement{}, tmp.path()));
  // The open statement holds ledgers of its own, which a reload has to renew along with the
  // window's.
  w.document().session()->ledgers = w.tally_session().tally_ledgers();

  // Held by a pointer so the test can destroy the dialog while a job still waits.
  auto dialog = std::make_unique<app::dialogs::MapLedgerDialog>(
      std::vector<const zel::models::Match*>{},
      [&w](const QString& kind) { return w.tally_session().kind_ledgers(kind); });
  dialog->show();
  app::services::set_job_mode(JobMode::Manual);

  // The company changed meanwhile: nothing lands.
  w.tally_session()._reload_ledgers_into(dialog.get());
  // Changes the box without starting a load, so the reload is the only job waiting. When it ends
  // the box shows another company, and its result is dropped.
  offer_companies({BETA});
  app::services::finish_manual_job();
  EXPECT_FALSE(w.tally_session().tally_ledgers().contains("Fresh Ledger"));

  // The dialog closed meanwhile: the window's lists are still renewed.
  offer_companies({ACME, BETA});
  w.tally_session()._reload_ledgers_into(dialog.get());
  // The job was given a plain pointer to this dialog and ends after the dialog is gone, so the
  // window has to notice that before it touches the dialog.
  dialog.reset();
  app::services::finish_manual_job();
  EXPECT_TRUE(w.tally_session().tally_ledgers().contains("Fresh Ledger"));
  EXPECT_TRUE(w.document().session()->ledgers->contains("Fresh Ledger"));
}

// ---- client box ----

TEST_F(ClientsWindow, TheClientBoxListsClientsAndSelectsTheCurrentOne) {
  MainWindow& w = window_with(Json::object());
  QSignalSpy activated(w.tally_session().client_box(), &QComboBox::activated);
  w.tally_session()._fill_clients();
  EXPECT_EQ(items(w.tally_session().client_box()), QStringList({"No client", "Manage clients\u2026"}));
  EXPECT_EQ(w.tally_session().client_box()->currentIndex(), 0);

  // A client without a name is shown by its key; one whose name is empty is shown as an empty row.
  w.preferences().settings["clients"] = Json::parse(R"({"acme": {"name": "Acme", "company": "", "folder": "", "recent": []},
                                          "nameless": {"company": ""}, "blank": {"name": ""}})");
  // "blank" is a client and sits in row 3. The other two are no client's key, so the box shows "No
  // client", and "__manage__" must not select the managing row at the end.
  for (const char* client : {"blank", "ghost", "__manage__"}) {
    w.preferences().settings["client"] = client;
    w.tally_session()._fill_clients();
    EXPECT_EQ(items(w.tally_session().client_box()),
              QStringList({"No client", "Acme", "nameless", "", "Manage clients\u2026"}));
    EXPECT_EQ(w.tally_session().client_box()->currentIndex(), std::string(client) == "blank" ? 3 : 0) << client;
    // Showing "No client" for an unknown key does not change the setting itself.
    EXPECT_EQ(w.preferences().settings["client"], client);
  }
  EXPECT_EQ(activated.count(), 0);
}

TEST_F(ClientsWindow, SwitchingClientFollowsItsCompanyLedgerAndRules) {
  MainWindow& w = window_with(
      {{"company", ACME.toStdString()},
       {"clients",
        {{"beta", {{"name", "Beta"}, {"company", BETA.toStdString()}, {"folder", ""}, {"recent", Json::array()},
                   {"bank_ledger", "Axis Bank"}}},
         {"lower", {{"name", "Lower"}, {"company", "beta & sons"}, {"folder", ""}, {"recent", Json::array()}}}}}});
  w.tally_session().connect_tally();
  w.tally_session()._fill_clients();

  // Row 0 is "No client", so the clients start at 1. Setting the index in code does not send
  // `activated`, hence the direct call.
  w.tally_session().client_box()->setCurrentIndex(1);
  w.tally_session().on_client();
  EXPECT_EQ(saved_settings()["client"], "beta");
  EXPECT_EQ(w.tally_session().company_box()->currentText(), BETA);
  EXPECT_EQ(w.tally_session().lists_company(), BETA);
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), "Axis Bank");
  EXPECT_EQ(w.tally_session().client_box()->currentText(), "Beta");
  EXPECT_EQ(toast_text(), "Working on Beta: its company, folder and rules.");
  // Rules learned from now on belong to the client's own folder and no longer to the shared file.
  EXPECT_EQ(QString::fromStdString(w.preferences().cfg["_learned_path"].get<std::string>()),
            in_home("clients/beta/learned_rules.yaml"));

  // A company that differs only in letter case is not taken.
  w.tally_session().client_box()->setCurrentIndex(2);
  w.tally_session().on_client();
  EXPECT_EQ(w.tally_session().company_box()->currentText(), BETA);

  w.tally_session().client_box()->setCurrentIndex(0);
  w.tally_session().on_client();
  EXPECT_EQ(saved_settings()["client"], "");
  // Leaving a client returns to the shared rules but keeps the company that was last worked on.
  EXPECT_EQ(w.tally_session().company_box()->currentText(), BETA);
  EXPECT_EQ(toast_text(), "No client selected - shared rules and folders.");
  EXPECT_EQ(QString::fromStdString(w.preferences().cfg["_learned_path"].get<std::string>()), in_home("learned_rules.yaml"));
}

// A rules file that cannot be read applies no rule: the user hears of it when
// the client whose file it is is chosen, not when a statement misses its rules.
TEST_F(ClientsWindow, ARulesFileThatCannotBeReadIsToldWhenItsClientIsChosen) {
  MainWindow& w = window_with(
      {{"clients", {{"beta", {{"name", "Beta"}, {"company", ""}, {"folder", ""}, {"recent", Json::array()}}}}}});
  w.tally_session()._fill_clients();
  QDir().mkpath(in_home("clients/beta"));
  // The open bracket makes the YAML unreadable. The file is written after the boxes are filled, so
  // the choice of the client is what comes upon it.
  write_home("clients/beta/learned_rules.yaml", "rules:\n- {match: RENT, ledger: [Rent\n");
  prompts.then(QMessageBox::Ok);
  w.tally_session().client_box()->setCurrentIndex(1);
  w.tally_session().on_client();
  // Stops here when nothing was told, as `back()` needs at least one entry.
  ASSERT_FALSE(prompts.seen().empty());
  const QString told = prompts.seen().back().text;
  EXPECT_TRUE(told.startsWith(QStringLiteral("The saved rules file could not be read"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(in_home("clients/beta/learned_rules.yaml")))) << told.toStdString();
  // The file is left byte for byte, so its rules can still be repaired by hand.
  EXPECT_EQ(read_home("clients/beta/learned_rules.yaml"),
            QByteArray("rules:\n- {match: RENT, ledger: [Rent\n"));
}

TEST_F(ClientsWindow, ManagingClientsThroughTheBox) {
  MainWindow& w = window_with({{"client", "acme"},
                               {"clients", {{"acme", {{"name", "Acme"}, {"company", ""}, {"folder", ""},
                                                      {"recent", Json::array()}}}}}});
  w.tally_session()._fill_clients();
  // Cancelled: nothing changes and the box shows the current client again.
  prompts.then([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Clients");
    return int(QDialog::Rejected);
  });
  w.tally_session().client_box()->setCurrentIndex(w.tally_session().client_box()->count() - 1);
  // Sent by hand, so this goes through the box's own connection, as a user's choice would. The
  // dialog runs and is answered before the line returns.
  emit w.tally_session().client_box()->activated(w.tally_session().client_box()->count() - 1);
  EXPECT_EQ(w.tally_session().client_box()->currentText(), "Acme");
  EXPECT_EQ(saved_settings()["client"], "acme");

  // Accepted after adding a client: it is current, listed and applied; a
  // statement that is gone opens nothing.
  prompts.then([](QDialog* d) {
    // The cast is unchecked and holds because `manage_clients` opens this dialog; another one
    // queued at this place would break it.
    auto* dlg = static_cast<app::dialogs::ClientsDialog*>(d);
    dlg->_add();
    dlg->name->setText("Zen Traders");
    // The window has to find out for itself that this file does not exist.
    dlg->open_path = "/nowhere/gone.pdf";
    dlg->_use();
    // Returns the result that `_use` left in the dialog and not a fixed one, so a refusal there
    // would show in the checks below.
    return dlg->result();
  });
  w.tally_session().manage_clients();
  // The key is made when the client is added, before its name is typed, so it does not become one
  // of "Zen Traders".
  EXPECT_EQ(saved_settings()["client"], "new-client");
  EXPECT_EQ(w.tally_session().client_box()->currentText(), "Zen Traders");
  EXPECT_EQ(toast_text(), "Working on Zen Traders: its company, folder and rules.");
}

// ---- Tally configuration ----

TEST_F(ClientsWindow, ConfigurationIsAppliedAndRememberedForTheClient) {
  MainWindow& w = window_with({{"company", ACME.toStdString()},
                               {"client", "acme"},
                               {"clients", {{"acme", {{"name", "Acme"}, {"company", ""}, {"folder", ""},
                                                      {"recent", Json::array()}}}}}});
  w.tally_session().connect_tally();
  prompts.then([](QDialog* d) {
    auto* dlg = static_cast<app::dialogs::TallyConfigDialog*>(d);
    EXPECT_EQ(dlg->conn->text(), "\u25CF Connected to TallyPrime");
    // Makes sure that row 1 is the receipt type before its box is changed.
    EXPECT_EQ(dlg->vt[1].first, "receipt");
    dlg->vt[1].second->setCurrentText("Bank Receipt");
    // A name that Tally does not list; typed ledgers are accepted as they are.
    dlg->bank->setEditText("Typed Bank");
    return int(QDialog::Accepted);
  });
  w.tally_session().configure();
  const Json saved = saved_settings();
  EXPECT_EQ(saved["vtypes_by_company"][ACME.toStdString()]["receipt"], "Bank Receipt");
  EXPECT_EQ(saved["vtypes_by_company"].size(), 1u);
  // The current client had no company, and the configuration gives it the one in use.
  EXPECT_EQ(saved["clients"]["acme"]["company"], ACME.toStdString());
  EXPECT_EQ(saved["clients"]["acme"]["bank_ledger"], "Typed Bank");
  // The bank ledger is stored twice, for the client and for the company, so it is found again with
  // or without a client.
  EXPECT_EQ(saved["ledger_by_company"][ACME.toStdString()], "Typed Bank");
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), "Typed Bank");
  EXPECT_EQ(toast_text(), "Tally configuration saved for Acme.");
  // The running configuration takes the type at once, without a restart.
  EXPECT_EQ(QString::fromStdString(w.preferences().cfg["voucher_types"]["receipt"].get<std::string>()), "Bank Receipt");

  // Cancelled: nothing is written.
  const QByteArray before = read_home("app_settings.json");
  prompts.then([](QDialog*) { return int(QDialog::Rejected); });
  w.tally_session().configure();
  EXPECT_EQ(read_home("app_settings.json"), before);
}

// The voucher types shown belong to the company shown when the dialog
// opened: choosing another company stores none of them under it, and none
// are stored while the company's lists have not arrived.
TEST_F(ClientsWindow, ConfigurationNeverStoresVoucherTypesForAnotherCompany) {
  const Json stored = {{BETA.toStdString(), {{"payment", "Beta Payment"}}}};
  MainWindow& w = window_with({{"company", ACME.toStdString()}, {"vtypes_by_company", stored}});
  w.tally_session().connect_tally();
  prompts.then([](QDialog* d) {
    auto* dlg = static_cast<app::dialogs::TallyConfigDialog*>(d);
    // Changes the company while the voucher boxes still show the types of Acme Traders, the one
    // the dialog opened with.
    dlg->company->setCurrentText(BETA);
    return int(QDialog::Accepted);
  });
  w.tally_session().configure();
  EXPECT_EQ(w.tally_session().company_box()->currentText(), BETA);
  // Neither company's entry may change: Beta & Sons keeps its stored type and Acme Traders gets no
  // entry.
  EXPECT_EQ(saved_settings()["vtypes_by_company"], stored);
  EXPECT_EQ(toast_text(), "Tally configuration saved.");

  // Not connected yet: the lists never arrived, so nothing is stored.
  MainWindow& fresh = window_with({{"company", BETA.toStdString()}, {"vtypes_by_company", stored}});
  // Puts the company in the box without loading its lists, so the dialog opens as not connected
  // but still shows the type stored for it.
  offer_companies({BETA});
  prompts.then([](QDialog* d) {
    auto* dlg = static_cast<app::dialogs::TallyConfigDialog*>(d);
    EXPECT_EQ(dlg->conn->text(), "\u25CF Not connected");
    EXPECT_EQ(dlg->vt[0].second->currentText(), "Beta Payment");
    return int(QDialog::Accepted);
  });
  // Stopped before the dialog is accepted, because accepting tries to connect again. The answers
  // are used in the order queued: the dialog first, then the box about the failure.
  tally.stop_listening();
  prompts.then(QMessageBox::Ok);  // the reconnection fails
  fresh.tally_session().configure();
  EXPECT_EQ(saved_settings()["vtypes_by_company"], stored);
}
