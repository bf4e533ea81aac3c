/*
 * Opens the main window on a prepared app_settings.json and drives its settings page: widgets are
 * set, the page's own methods are called, and the stored file, the live settings and the labels
 * are compared. Theme, density and start view are stored as soon as they change, while fields such
 * as the day limits, the report folder and the voucher types wait for save() and go back to the
 * stored values with _reload(). Voucher types also depend on the Tally session's lists and on the
 * company those lists belong to.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/document/document.h"
#include "app/pages/settings_page.h"
#include "app/pages/settings_page_values.h"
#include "app/pages/vtypes.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/overlay.h"
#include "app/widgets/toast.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/window_fixture.h"

using app::main::MainWindow;
using app::pages::SettingsPage;
using Json = nlohmann::ordered_json;

namespace {

class SettingsPageTest : public WindowTest {
 protected:
  // The file has to be written before the window opens. A test that calls this again drops the old
  // window first, which leaves its earlier page reference dangling.
  SettingsPage& open_with(const QByteArray& settings_json) {
    write_home("app_settings.json", settings_json);
    open_window();
    return page();
  }
  SettingsPage& page() { return *qobject_cast<SettingsPage*>(window->frame().page_settings); }
  Json on_disk() const { return Json::parse(read_home("app_settings.json").toStdString()); }
  // An unknown key gives null, and the tests use the result unchecked.
  QComboBox* vt(const char* key) {
    for (const auto& [k, box] : page().vt)
      if (k == key) return box;
    return nullptr;
  }
  static QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }
  // Acts as an answer from Tally: the voucher types are replaced as a whole, the other lists stay,
  // and the result is marked with the company from the settings, without which the page would
  // offer the base types alone.
  void tally_reports(std::initializer_list<std::pair<const char*, const char*>> types) {
    app::tally_session::TallySession::Lists lists = window->tally_session().lists();
    lists.vtypes = {};
    for (const auto& [name, base] : types) lists.vtypes.set(name, base);
    window->tally_session().set_lists(lists, app::pages::stored_text(window->preferences().settings, "company", {}));
  }
};

}  // namespace

// A settings file the program did not write itself must never keep the
// window from opening: unreadable numbers count as missing.
TEST_F(SettingsPageTest, StoredValuesOpenWhateverTheyHold) {
  struct Case {
    const char* settings;
    int before, after, dpi;
    QString ocr, density, start_view;
  };
  // Out-of-range numbers go to the nearest limit: 200 days before becomes 120, 90 after becomes
  // 60, -4 becomes 0, and a number too large for an int still ends at 120. Text holding a whole
  // number counts, but 2.5, null and lists give the default. A resolution must be one the box
  // offers, so 250 gives 300.
  const Case cases[] = {
      {R"({})", 15, 5, 300, "auto", "comfortable", "todo"},
      {R"({"days_before": "many", "days_after": 2.5, "dpi": "high", "tally_port": "nine"})", 15, 5, 300, "auto",
       "comfortable", "todo"},
      {R"({"days_before": null, "days_after": [], "dpi": {}, "tally_port": true})", 15, 5, 300, "auto",
       "comfortable", "todo"},
      {R"({"days_before": 200, "days_after": 90, "dpi": 250})", 120, 60, 300, "auto", "comfortable", "todo"},
      {R"({"days_before": -4, "days_after": "7", "dpi": "400"})", 0, 7, 400, "auto", "comfortable", "todo"},
      {R"({"days_before": 99999999999999, "dpi": 200.0, "ocr": "always", "density": "compact", "start_view": "all"})",
       120, 5, 200, "always", "compact", "all"},
      {R"({"ocr": "sometimes", "density": "huge", "start_view": "later"})", 15, 5, 300, "auto", "comfortable",
       "todo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    window.reset();
    SettingsPage& p = open_with(c.settings);
    EXPECT_EQ(p.before->value(), c.before);
    EXPECT_EQ(p.after->value(), c.after);
    EXPECT_EQ(p.dpi->currentData().toInt(), c.dpi);
    EXPECT_EQ(p.ocr->currentData().toString(), c.ocr);
    EXPECT_EQ(p.density->currentData().toString(), c.density);
    EXPECT_EQ(p.start_view->currentData().toString(), c.start_view);
    // "Undo changes" reads them the same way.
    p.before->setValue(33);
    // 33 is no case's expected value and the resolution chosen here differs from the case's, so
    // the reload has something to put back.
    p.dpi->setCurrentIndex(p.dpi->findData(c.dpi == 200 ? 400 : 200));
    p._reload();
    EXPECT_EQ(p.before->value(), c.before);
    EXPECT_EQ(p.dpi->currentData().toInt(), c.dpi);
  }
}

TEST_F(SettingsPageTest, TheTestingAddressCardReadsHostAndPort) {
  struct Case {
    const char* settings;
    const char* host;
    int port;
  };
  // A port of 0 or an empty text counts as missing and gives 9000, while 70000 is cut to 65535,
  // the highest port there is. An empty host gives localhost.
  const Case cases[] = {{R"({})", "localhost", 9000},
                        {R"({"tally_host": "", "tally_port": 0})", "localhost", 9000},
                        {R"({"tally_host": "accounts-pc", "tally_port": 70000})", "accounts-pc", 65535},
                        {R"({"tally_port": ""})", "localhost", 9000},
                        {R"({"tally_port": "9001"})", "localhost", 9001}};
  // The fixture's port comes back however the test ends.
  struct PortBack {
    // Read when the object is made, so the object has to exist before the variable is unset below.
    // The destructor runs on a skip or an early return as well.
    QByteArray port = qgetenv("KORVANE_TALLY_PORT");
    ~PortBack() { qputenv("KORVANE_TALLY_PORT", port); }
  } port_back;
  qunsetenv("KORVANE_TALLY_PORT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    window.reset();
    SettingsPage& p = open_with(c.settings);
    if (!p.thost) GTEST_SKIP() << "this build has no testing address";
    EXPECT_EQ(p.thost->text(), c.host);
    EXPECT_EQ(p.tport->value(), c.port);
    EXPECT_TRUE(p.tport->isEnabled());
  }

  // The port KORVANE_TALLY_PORT chose is the one shown, over any stored address.
  qputenv("KORVANE_TALLY_PORT", "9123");
  // The variable outranks the stored host as well as the port: accounts-pc is not shown, and the
  // port box is locked.
  window.reset();
  SettingsPage& p = open_with(R"({"tally_host": "accounts-pc", "tally_port": 9001})");
  EXPECT_EQ(p.thost->text(), "localhost");
  EXPECT_EQ(p.tport->value(), 9123);
  EXPECT_FALSE(p.tport->isEnabled());
}

TEST_F(SettingsPageTest, SavingTheTestingAddress) {
  struct Case {
    const char* typed;
    int port;
    std::optional<const char*> host;  // none: both keys removed
    const char* shown;
  };
  // Loopback names only: each save reconnects, and a test reaches no other
  // computer.
  const Case cases[] = {{"HTTP://127.0.0.1:8000/tally", 9000, "127.0.0.1", "127.0.0.1"},
                        {"  LocalHost ", 9001, "localhost", "localhost"},
                        {"", 9000, std::nullopt, "localhost"}};
  SettingsPage& p = open_with(R"({"tally_host": "old", "tally_port": 1234})");
  if (!p.thost) GTEST_SKIP() << "this build has no testing address";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    p.thost->setText(c.typed);
    p.tport->setValue(c.port);
    // Saving asks for Tally: a failed reconnection would be told in a box (the
    // window's test TallyPrime answers, so none fails here and none is due).
    p._save_address();
    EXPECT_EQ(p.thost->text(), c.shown);
    EXPECT_FALSE(window->tally_session().tally_message_due());
    const Json stored = on_disk();
    if (c.host) {
      EXPECT_EQ(stored["tally_host"], *c.host);
      EXPECT_EQ(stored["tally_port"], c.port);
    } else {
      // An emptied host box removes the port key too, so the stored pair goes as a whole.
      EXPECT_FALSE(stored.contains("tally_host"));
      EXPECT_FALSE(stored.contains("tally_port"));
    }
  }
  // The first has a scheme and no host, the second an underscore, and the third is 254 characters
  // long, one more than a DNS name may have.
  for (const QString& bad : {QStringLiteral("http://"), QStringLiteral("my_pc"), QString(254, u'a')}) {
    SCOPED_TRACE(bad.left(20).toStdString());
    const QByteArray before = read_home("app_settings.json");
    p.thost->setText(bad);
    prompts.then(QMessageBox::Ok);
    p._save_address();
    EXPECT_EQ(prompts.seen().back().text, "Enter an IP address (e.g. 192.168.1.5) or a computer name.");
    // The refused text stays in the box for correction, and the file stays as it was to the byte.
    EXPECT_EQ(p.thost->text(), bad);
    EXPECT_EQ(read_home("app_settings.json"), before);
  }
}

TEST_F(SettingsPageTest, BuildingThePageStoresNothing) {
  SettingsPage& p = open_with(R"({"theme": "light", "density": "compact"})");
  const Json stored = on_disk();
  // Filling the widgets with default values must not look like a user's choice. A stored default
  // would stay fixed even if the program's default changed later.
  for (const char* key : {"days_before", "dpi", "ocr", "start_view", "output_dir", "bills_on"})
    EXPECT_FALSE(stored.contains(key)) << key;
  EXPECT_EQ(p.out->text(), window->preferences().default_output());
  EXPECT_TRUE(p.vt_company->text().startsWith("Connect to Tally"));
}

TEST_F(SettingsPageTest, SaveStoresTheSevenValuesAndConfirms) {
  SettingsPage& p = open_with(R"({"theme": "light"})");
  p.before->setValue(20);
  p.after->setValue(3);
  p.ocr->setCurrentIndex(1);
  p.dpi->setCurrentIndex(2);
  p.tess->setText(QStringLiteral("  C:/ocr/tesseract.exe "));
  p.out->setText(QStringLiteral("  "));
  p.bills_on->setChecked(true);
  p.save();
  const Json stored = on_disk();
  EXPECT_EQ(stored["days_before"], 20);
  EXPECT_EQ(stored["days_after"], 3);
  EXPECT_EQ(stored["ocr"], "always");
  EXPECT_EQ(stored["dpi"], 400);
  EXPECT_EQ(stored["tesseract_cmd"], "C:/ocr/tesseract.exe");
  EXPECT_EQ(stored["output_dir"], "");
  EXPECT_EQ(stored["bills_on"], true);
  EXPECT_FALSE(stored.contains("vtypes_by_company"));
  // An empty report folder means the default folder, never the working one.
  EXPECT_EQ(QString::fromStdString(window->preferences().cfg["output_dir"].get<std::string>()), window->preferences().default_output());
  EXPECT_EQ(p.saved->text(), QStringLiteral("\u2713 Settings saved"));
  EXPECT_EQ(window->frame().toast->msg->text(), QStringLiteral("\u2713  Settings saved"));

  clock.advance(2000);
  p.save();
  // This is 3000 ms after the first save and just 1000 after the second, so the second message is
  // cleared along with the first.
  clock.advance(1000);  // the first save's timer clears the label
  EXPECT_TRUE(p.saved->text().isEmpty());
  p.save();
  p._reload();
  EXPECT_TRUE(p.saved->text().isEmpty());
  // The stored empty text is shown as it is; the default folder appears in the box when the key is
  // missing.
  EXPECT_EQ(p.out->text(), "");
}

TEST_F(SettingsPageTest, BillWiseReceiptsReachTheOpenStatement) {
  SettingsPage& p = open_with(R"({})");
  window->document().set_session(rows_fixtures::session({}));
  // With the section gone from the statement's own settings, the save has to create bills before
  // it can set enabled.
  window->document().session()->cfg.erase("bills");
  window->line_table().use_parts({.model = new app::rows::Rows(window.get())});
  p.bills_on->setChecked(true);
  p.save();
  // The row model and the statement's settings each hold the choice, and both have to follow
  // without opening the statement again.
  EXPECT_TRUE(window->line_table().model()->bills_on);
  EXPECT_EQ(window->document().session()->cfg["bills"]["enabled"], true);
  p.bills_on->setChecked(false);
  p.save();
  EXPECT_FALSE(window->line_table().model()->bills_on);
  EXPECT_EQ(window->document().session()->cfg["bills"]["enabled"], false);
}

TEST_F(SettingsPageTest, ReportFolderOfAnEmptyBox) {
  EXPECT_EQ(app::pages::output_folder(QStringLiteral("   "), QStringLiteral("/home/u/Korvane")), "/home/u/Korvane");
  EXPECT_EQ(app::pages::output_folder(QStringLiteral(" D:/Reports "), QStringLiteral("/home/u/Korvane")),
            "D:/Reports");
}

TEST_F(SettingsPageTest, BrowseFillsTheBoxOnlyWhenSomethingIsChosen) {
  SettingsPage& p = open_with(R"({"output_dir": "D:/Reports"})");
  // The answers are used up in this order by the four calls below: the folder picker gets a single
  // text, the file picker a list.
  prompts.then(ScriptedPrompts::Cancel{}).then(QString("E:/New")).then(ScriptedPrompts::Cancel{}).then(
      QStringList{"C:/ocr/tesseract.exe"});
  p._pick_dir(p.out);
  EXPECT_EQ(p.out->text(), "D:/Reports");
  p._pick_dir(p.out);
  EXPECT_EQ(p.out->text(), "E:/New");
  p._pick_file(p.tess);
  EXPECT_EQ(p.tess->text(), "");
  p._pick_file(p.tess);
  EXPECT_EQ(p.tess->text(), "C:/ocr/tesseract.exe");
  // Choosing a folder fills the box and no more; the stored folder changes with save().
  EXPECT_EQ(on_disk().value("output_dir", ""), "D:/Reports");
}

// The password is checked by a job of the window's under its busy overlay;
// the answer comes once the job has ended.
TEST_F(SettingsPageTest, ChangePasswordChecksUnderTheWindowsBusyOverlay) {
  qputenv("KORVANE_MIRROR_DIR", in_home("mirror").toUtf8());
  SettingsPage& p = open_with("{}");
  // In this mode a job waits until it is told to finish, so the overlay can be looked at while the
  // check is pending. The second answer is not used until the job has ended.
  app::services::set_job_mode(app::services::JobMode::Manual);
  prompts.then(QString("not the password")).then(QMessageBox::Ok);
  p._change_pw();
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_EQ(window->busy()->title->text(), "Checking the password");
  EXPECT_EQ(prompts.seen().size(), 1u);
  app::services::finish_manual_job();
  EXPECT_EQ(prompts.seen().back().text, "The current password is not correct.");
  EXPECT_EQ(prompts.seen().back().parent, &p);
  qunsetenv("KORVANE_MIRROR_DIR");
}

TEST_F(SettingsPageTest, InstantChoicesStoreAtOnceAndUndoLeavesThem) {
  SettingsPage& p = open_with(R"({"theme": "light"})");
  p.start_view->setCurrentIndex(p.start_view->findData("all"));
  EXPECT_EQ(on_disk()["start_view"], "all");
  p.theme_cb->setCurrentIndex(p.theme_cb->findData("dark"));
  EXPECT_EQ(app::theme::MODE, "dark");
  EXPECT_EQ(on_disk()["theme"], "dark");
  p._reload();
  // The theme was stored when it changed, so the reload finds dark in the settings and has nothing
  // to undo.
  EXPECT_EQ(app::theme::MODE, "dark");
  EXPECT_EQ(p.start_view->currentData().toString(), "all");
  // A switch from elsewhere shows in the box without switching twice.
  window->set_theme(QStringLiteral("light"));
  EXPECT_EQ(p.theme_cb->currentData().toString(), "light");
  p.density->setCurrentIndex(p.density->findData("compact"));
  EXPECT_EQ(on_disk()["density"], "compact");
}

TEST_F(SettingsPageTest, ResetReadingCacheCountsTheSavedPages) {
  SettingsPage& p = open_with(R"({})");
  // A missing cache folder counts as zero pages and is no error.
  p._reset_cache();
  EXPECT_EQ(p.cache_msg->text(), "Cleared 0 saved page reading(s). Open the statement again to read it fresh.");
  QDir(home).mkpath("ocr_cache");
  write_home("ocr_cache/a.json", "{}");
  write_home("ocr_cache/b.json", "{}");
  write_home("ocr_cache/notes.txt", "x");
  // Two of the three files are page readings; notes.txt is not counted but goes with the folder.
  p._reset_cache();
  EXPECT_EQ(p.cache_msg->text(), "Cleared 2 saved page reading(s). Open the statement again to read it fresh.");
  EXPECT_FALSE(QDir(in_home("ocr_cache")).exists());
}

TEST(VtypeNames, TheCompanysTypesOfEachBase) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> tally;
    const char* base;
    QStringList names;
  };
  // The names of the wanted base are sorted with capitals before small letters, which puts bank
  // charges last. If Tally reports the base name itself, it keeps its sorted place; otherwise it
  // is added in front. Tally's base is compared without regard to case, so PAYMENT counts, but a
  // type named payment does not replace Payment.
  const Case cases[] = {
      {{}, "Payment", {"Payment"}},
      {{{"Payment", "Payment"}, {"Cash Payment", "Payment"}, {"Bank Payment", "Payment"}},
       "Payment",
       {"Bank Payment", "Cash Payment", "Payment"}},
      {{{"Bank Payment", "Payment"}}, "Payment", {"Payment", "Bank Payment"}},
      {{{"bank charges", "Payment"}, {"Salary Payment", "Payment"}, {"Bank payment", "Payment"},
        {"Payment", "Payment"}},
       "Payment",
       {"Bank payment", "Payment", "Salary Payment", "bank charges"}},
      {{{"Card Payment", "PAYMENT"}, {"payment", "Payment"}}, "Payment", {"Payment", "Card Payment", "payment"}},
      {{{"Sales", "Sales"}, {"Bank Contra", "Contra"}}, "Payment", {"Payment"}},
  };
  for (const Case& c : cases) {
    zel::tally::NameMap map;
    for (const auto& [name, base] : c.tally) map.set(name, base);
    EXPECT_EQ(app::pages::vtype_names(map, c.base), c.names);
  }
}

TEST_F(SettingsPageTest, VoucherTypesFollowTheCompany) {
  // The markup in the company's name shows whether the label escapes it, while the file must keep
  // the name unescaped as its key.
  SettingsPage& p = open_with(
      R"({"company": "Acme <b>Ltd</b>", "vtypes_by_company": {"Acme <b>Ltd</b>": {"payment": "Old Payment",)"
      R"( "receipt": "Bank Receipt", "contra": "Contra", "journal": "Journal"}}})");
  // Before Tally answers: only the base types, the company named (escaped).
  EXPECT_EQ(items(vt("payment")), QStringList{"Payment"});
  EXPECT_EQ(items(vt("receipt")), QStringList{"Receipt"});
  EXPECT_EQ(p.vt_company->text(), QStringLiteral("For company: <b>Acme &lt;b&gt;Ltd&lt;/b&gt;</b>"));

  // Saving now keeps the company's own choices.
  p.save();
  // The boxes hold just the base types at this point, so storing what they show would lose both
  // names.
  EXPECT_EQ(on_disk()["vtypes_by_company"]["Acme <b>Ltd</b>"]["receipt"], "Bank Receipt");
  EXPECT_EQ(on_disk()["vtypes_by_company"]["Acme <b>Ltd</b>"]["payment"], "Old Payment");

  // Tally's lists: a saved name it still reports is chosen; one it no longer
  // reports gives way to the configured name, then the base type.
  tally_reports({{"Bank Payment", "Payment"}, {"Cash Payment", "Payment"}, {"Payment", "Payment"},
                 {"Bank Receipt", "Receipt"}, {"Receipt", "Receipt"}, {"Contra", "Contra"}});
  window->preferences().cfg["voucher_types"]["payment"] = "Cash Payment";
  p.load_vtypes();
  // Old Payment is not in Tally's lists, so the configured Cash Payment is taken; Bank Receipt is
  // there and stays chosen.
  EXPECT_EQ(vt("payment")->currentText(), "Cash Payment");
  EXPECT_EQ(vt("receipt")->currentText(), "Bank Receipt");
  window->preferences().cfg["voucher_types"]["payment"] = "Gone Payment";
  p.load_vtypes();
  // Neither Old Payment nor Gone Payment is reported, which leaves the base type.
  EXPECT_EQ(vt("payment")->currentText(), "Payment");

  vt("payment")->setCurrentText(QStringLiteral("Bank Payment"));
  p.save();
  const Json entry = on_disk()["vtypes_by_company"]["Acme <b>Ltd</b>"];
  EXPECT_EQ(entry.dump(),
            R"({"payment":"Bank Payment","receipt":"Bank Receipt","contra":"Contra","journal":"Journal"})");
  // The saved choice reaches the live settings too, so it counts without a restart.
  EXPECT_EQ(window->preferences().cfg["voucher_types"]["payment"], "Bank Payment");

  // Lists that belong to another company (the new one's still on their
  // way) are neither offered nor stored for this one.
  window->tally_session().set_lists(window->tally_session().lists(), QStringLiteral("Other Co"));
  p.load_vtypes();
  EXPECT_EQ(items(vt("payment")), QStringList{"Payment"});
  p.save();
  // The box shows Payment here, but since the lists are another company's the save leaves Bank
  // Payment in place.
  EXPECT_EQ(on_disk()["vtypes_by_company"]["Acme <b>Ltd</b>"]["payment"], "Bank Payment");
  window->tally_session().set_lists(window->tally_session().lists(), QStringLiteral("Acme <b>Ltd</b>"));
  p.load_vtypes();

  // A selection not saved is replaced by a refill ("Undo changes").
  vt("receipt")->setCurrentText(QStringLiteral("Receipt"));
  p._reload();
  EXPECT_EQ(vt("receipt")->currentText(), "Bank Receipt");
}

TEST_F(SettingsPageTest, WithoutACompanyNoVoucherTypesAreStored) {
  SettingsPage& p = open_with(R"({})");
  tally_reports({{"Bank Payment", "Payment"}});
  window->preferences().cfg["voucher_types"]["payment"] = "Bank Payment";
  p.load_vtypes();
  // Without a stored company the lists are still offered, and the configured name can be chosen
  // from them.
  EXPECT_EQ(vt("payment")->currentText(), "Bank Payment");
  EXPECT_EQ(p.vt_company->text(), "Connect to Tally to load the company's voucher types.");
  p.save();
  // The choices are stored under the company's name, so without one there is no key to put them
  // under.
  EXPECT_FALSE(on_disk().contains("vtypes_by_company"));
}

// The diagnosis names each way of reading Tally in the user's words, says
// where Tally's replies were kept, and its whole text is copied at a press.
TEST_F(SettingsPageTest, TheDiagnosisSaysItsWaysInWordsAndIsCopied) {
  SettingsPage& p = open_with("{}");
  // There is nothing to copy before the first diagnosis.
  EXPECT_FALSE(p.diag_copy->isEnabled());
  window->diagnose();
  const QString told = p.diag_out->toPlainText();
  EXPECT_TRUE(told.contains(QStringLiteral("1. Day Book, as TallyPrime exports it: "))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("6. Voucher collection, dates written 2025-04-01: "))) << told.toStdString();
  // The check stops where the report tells the folder of the saved replies. The text before that
  // point is meant for the user and must be free of the internal names.
  for (const char* internal : {"daybook_prime", "daybook_legacy", "collection_fetch", "collection_native", "_isodate"})
    EXPECT_FALSE(told.section(QStringLiteral("Tally's replies are saved in"), 0, 0).contains(QLatin1String(internal)))
        << internal;
  ASSERT_TRUE(p.diag_copy->isEnabled());
  p.diag_copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), told);
  EXPECT_EQ(p.diag_copy->text(), QStringLiteral("Copied"));
}
