// Posting from the window against the fake TallyPrime: whatever Tally took is
// marked posted and recorded, and nothing is offered for posting twice.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include "app/dialogs/bank_ledger_dialog.h"
#include "app/dialogs/check_report_dialog.h"
#include "app/dialogs/post_dialog.h"
#include "app/dialogs/post_result_dialog.h"
#include "app/document/document.h"
#include "app/main/main_window.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/rows/rows.h"
#include "app/services/job_gate.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/toast.h"
#include "tests/support/fake_tally.h"
#include "tests/support/frozen_folder.h"
#include "tests/support/window_fixture.h"
#include "tests/zel/pipeline_fake_books.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "zel/pipeline/session.h"
#include "zel/tally/imports.h"

using app::services::JobMode;
using pipeline_fake_books::config_for;
using pipeline_fake_books::empty_books;
using pipeline_fake_books::june_line;
using test_support::FakeTally;
namespace rc = zel::reconcile;

namespace {

const QString COMPANY = QStringLiteral("Acme Traders");
const QString BANK = QStringLiteral("HDFC Bank");

int accept_post(QDialog* d) {
  static_cast<app::dialogs::PostDialog*>(d)->backup->setChecked(true);
  return QDialog::Accepted;
}

// The result's cards, caption → number.
std::map<QString, QString> result_cards(const app::dialogs::PostResultDialog& d) {
  std::map<QString, QString> out;
  for (const QFrame* card : d.findChildren<QFrame*>(QStringLiteral("Card"))) {
    const auto* value = card->findChild<QLabel*>(QStringLiteral("CardValue"));
    const auto* label = card->findChild<QLabel*>(QStringLiteral("CardLabel"));
    if (value && label) out[label->text()] = value->text();
  }
  return out;
}

}  // namespace

class PostingTest : public WindowTest {
 protected:
  PostingTest() { cfg["output_dir"] = out.path().toStdString(); }

  // A statement of `n` lines, matched with the fake Tally and shown.
  app::main::MainWindow& shown(int n) {
    auto& w = open_window();
    zel::models::Statement st;
    for (int i = 0; i < n; ++i)
      st.txns.push_back(june_line(i, (i % 2 ? 1 : -1) * (100000 + 100LL * i), QStringLiteral("NEFT PARTY %1").arg(i)));
    w.document().set_statement(std::make_shared<zel::models::Statement>(st));
    show(w, analysed(st));
    QSignalBlocker company_quiet(w.tally_session().company_box()), ledger_quiet(w.tally_session().ledger_box());
    w.tally_session().company_box()->addItem(COMPANY);
    w.tally_session().ledger_box()->addItem(BANK);
    w.tally_session().ledger_box()->setCurrentText(BANK);
    return w;
  }

  std::shared_ptr<zel::pipeline::Session> analysed(const zel::models::Statement& st) {
    return std::make_shared<zel::pipeline::Session>(
        zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, out.path(), [](const QString&) {}, st));
  }

  void show(app::main::MainWindow& w, std::shared_ptr<zel::pipeline::Session> s) {
    if (!w.line_table().model()) w.line_table().use_parts({.model = new app::rows::Rows(&w)});
    w.document().set_session(s);
    w.line_table().model()->load(s);
  }

  // The line keys whose voucher Tally holds, each with how many vouchers carry it.
  std::map<QString, int> in_tally(const zel::pipeline::Session& s) const {
    std::map<QString, int> out;
    const auto keys = zel::models::line_keys(s.statement);
    // A copy: the scenario returned is a temporary, gone before the loop runs.
    const auto books = tally.scenario();
    for (const auto& v : books.companies[0].vouchers)
      for (const auto& t : s.statement.txns)
        if (v.narration.endsWith(zel::tally::narration_marker(keys.value(t.get())))) ++out[keys.value(t.get())];
    return out;
  }

  std::set<QString> marked(const app::main::MainWindow& w) const {
    std::set<QString> out;
    for (const auto& [key, when] : w.line_table().model()->posted_keys) out.insert(key);
    return out;
  }

  // The lines the posting register holds as posted; with `pending`, those it
  // keeps in that state as sent to Tally and not yet seen there.
  std::set<QString> registered(const QString& pending = {}) const { return register_keys(COMPANY, BANK, pending); }

  static std::set<QString> keys_of(const std::map<QString, int>& counts) {
    std::set<QString> out;
    for (const auto& [key, n] : counts) out.insert(key);
    return out;
  }

  int not_read_back(const app::main::MainWindow& w) const {
    int n = 0;
    for (const auto& [key, when] : w.line_table().model()->posted_keys) n += when.endsWith(QStringLiteral(" (not read back)"));
    return n;
  }

  QString toast_text(app::main::MainWindow& w) const {
    return w.frame().toast->msg->text();
  }

  FakeTally tally{empty_books()};
  QTemporaryDir out;
  zel::config::Map cfg = config_for(tally);
};

TEST_F(PostingTest, HundredAndTwentyLinesArePostedInBatchesReadBackMarkedAndRecorded) {
  auto& w = shown(120);
  const auto posted_session = w.document().session();
  prompts.then(accept_post);
  w.posting().do_post();

  ASSERT_NE(w.document().session(), posted_session) << "the read-back session is shown";
  const auto held = in_tally(*posted_session);
  EXPECT_EQ(held.size(), 120u);
  for (const auto& [key, n] : held) EXPECT_EQ(n, 1) << key.toStdString();
  EXPECT_EQ(marked(w), keys_of(held));
  EXPECT_EQ(not_read_back(w), 0);
  EXPECT_EQ(registered(), keys_of(held));
  EXPECT_EQ(w.usage().posted, 120);
  EXPECT_NE(w.findChild<app::dialogs::PostResultDialog*>(), nullptr);
  EXPECT_EQ(toast_text(w), QStringLiteral("Posted 120 of 120 line(s)"));
  EXPECT_FALSE(w.job_gate().gate_busy());

  // Posting again offers nothing: every line is in Tally.
  prompts.then(accept_post);
  w.posting().do_post();
  EXPECT_EQ(in_tally(*posted_session).size(), 120u);
  EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 120u);
  EXPECT_EQ(toast_text(w), QStringLiteral("Posted 0 of 0 line(s) \u00B7 120 of 120 lines of this statement in Tally"));
}

// Faults in the middle of a run: each ends with exactly the vouchers Tally
// holds marked as posted, and a second post sends only the rest.
TEST_F(PostingTest, FaultsMidRunMarkExactlyWhatTallyHoldsAndTheRestIsPostedOnce) {
  struct Case {
    const char* name;
    std::function<void(test_support::FakeScenario&)> fault;
  };
  const std::vector<Case> cases = {
      {"connection dropped after the second batch was stored",
       [](auto& s) {
         s.import_faults.drop_connection_on = 2;
         s.import_faults.drop_after_storing = true;
       }},
      {"connection dropped before the second batch was stored",
       [](auto& s) {
         s.import_faults.drop_connection_on = 2;
         s.import_faults.drop_after_storing = false;
       }},
      {"second batch partly refused", [](auto& s) { s.import_faults.accept_first = {{2, 10}}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tally.set_scenario(empty_books());
    tally.update_scenario(c.fault);
    window.reset();
    QFile::remove(app::posted_register::path(COMPANY, BANK));
    auto& w = shown(120);
    const auto first = w.document().session();
    prompts.then(accept_post);
    w.posting().do_post();
    const auto held = in_tally(*first);
    EXPECT_LT(held.size(), 120u);
    EXPECT_EQ(marked(w), keys_of(held));
    EXPECT_EQ(registered(), keys_of(held));
    for (const auto& [key, n] : held) EXPECT_EQ(n, 1);

    tally.update_scenario([](auto& s) { s.import_faults = {}; });
    prompts.then(accept_post);
    w.posting().do_post();
    const auto after = in_tally(*first);
    EXPECT_EQ(after.size(), 120u);
    for (const auto& [key, n] : after) EXPECT_EQ(n, 1) << key.toStdString();
    EXPECT_EQ(marked(w), keys_of(after));
  }
}

TEST_F(PostingTest, AWorkbookThatCannotBeWrittenStillMarksAndRecordsThePostedLines) {
  auto& w = shown(12);
  QDir().mkpath(w.document().session()->report());  // a folder where the workbook goes
  prompts.then(accept_post);
  w.posting().do_post();
  const auto held = in_tally(*w.document().session());
  EXPECT_EQ(held.size(), 12u);
  EXPECT_EQ(marked(w), keys_of(held));
  EXPECT_EQ(registered(), keys_of(held));
  EXPECT_EQ(toast_text(w), QStringLiteral("Posted 12 of 12 line(s)"));
}

// A line goes to Tally only once the register holds it as sent, so that a
// start after a kill finds it waiting: a register that cannot be written
// sends nothing, and the result says why without a word of lines Tally
// "did not take" (it was never asked).
TEST_F(PostingTest, ARegisterThatCannotBeWrittenSendsNothingAndSaysWhy) {
  auto& w = shown(4);
  // A file where the registers' folder goes.
  const QString folder = QFileInfo(app::posted_register::path(COMPANY, BANK)).absolutePath();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  prompts.then(accept_post);
  w.posting().do_post();
  EXPECT_TRUE(tally.scenario().companies[0].vouchers.empty());
  EXPECT_TRUE(marked(w).empty());
  EXPECT_EQ(prompts.seen().size(), 1u) << prompts.seen().back().text.toStdString();
  const auto* result = w.findChild<app::dialogs::PostResultDialog*>();
  ASSERT_NE(result, nullptr);
  const QString details = result->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_TRUE(details.contains(QStringLiteral("Korvane writes down what it sends to Tally before it sends it, and "
                                              "could not (")))
      << details.toStdString();
  EXPECT_TRUE(details.contains(QDir::toNativeSeparators(folder))) << details.toStdString();
}

TEST_F(PostingTest, CancellingTheConfirmationPostsNothingAndResetsTheScope) {
  auto& w = shown(3);
  prompts.then([](QDialog*) { return int(QDialog::Rejected); });
  w.posting().do_post(std::set<int>{1, 2});
  EXPECT_FALSE(w.document().session()->only.has_value());
  EXPECT_TRUE(tally.scenario().companies[0].vouchers.empty());
  EXPECT_TRUE(marked(w).empty());
}

TEST_F(PostingTest, OnlyTheChosenLinesArePosted) {
  auto& w = shown(5);
  prompts.then(accept_post);
  w.posting().do_post(std::set<int>{2, 4});
  EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 2u);
  EXPECT_EQ(marked(w).size(), 2u);
}

TEST_F(PostingTest, ACompanyOrBankLedgerChangedSinceMatchingIsRefused) {
  for (const auto& [company, bank] : {std::pair{QStringLiteral("Other Co"), BANK}, std::pair{COMPANY, QStringLiteral("ICICI")}}) {
    window.reset();
    auto& w = shown(2);
    QSignalBlocker quiet(w.tally_session().company_box()), quiet_ledger(w.tally_session().ledger_box());
    w.tally_session().company_box()->addItem(company);
    w.tally_session().company_box()->setCurrentText(company);
    w.tally_session().ledger_box()->setCurrentText(bank);
    w.document().set_statement(nullptr);  // the re-match that follows is not this test's
    prompts.then(QMessageBox::Ok);
    w.posting().do_post();
    EXPECT_TRUE(prompts.seen().back().text.contains(QStringLiteral("Nothing was posted")));
    EXPECT_FALSE(w.document().session()->only.has_value());
    EXPECT_FALSE(w.job_gate().gate_busy());
  }
  EXPECT_TRUE(tally.scenario().companies[0].vouchers.empty());
}

TEST_F(PostingTest, ClosingWhileCheckingOrPostingIsRefusedAndKeysDoNotReachTheWindow) {
  app::services::set_job_mode(JobMode::Manual);
  auto& w = shown(2);
  w.posting().do_post();
  ASSERT_TRUE(w.job_gate().gate_busy());
  EXPECT_TRUE(w.posting().busy());

  prompts.then(QMessageBox::Ok);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(prompts.seen().back().text.contains(QStringLiteral("still checking or posting")));

  QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
  EXPECT_TRUE(w.eventFilter(w.tally_session().company_box(), &press)) << "a key meant for the window is held back";

  prompts.then(accept_post);
  app::services::finish_manual_job();  // the check; the posting job now waits
  ASSERT_TRUE(w.job_gate().gate_busy());
  prompts.then(QMessageBox::Ok);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(tally.scenario().companies[0].vouchers.empty());

  app::services::finish_manual_job();
  EXPECT_FALSE(w.job_gate().gate_busy());
  EXPECT_FALSE(w.posting().busy());
  EXPECT_EQ(marked(w).size(), 2u);
  EXPECT_FALSE(w.eventFilter(w.tally_session().company_box(), &press));
  app::services::set_job_mode(JobMode::Synchronous);
}

TEST_F(PostingTest, ATallyThatCannotBeReadForTheCheckPostsNothing) {
  auto& w = shown(2);
  tally.stop_listening();
  prompts.then(QMessageBox::Ok);
  w.posting().do_post(std::set<int>{1});
  EXPECT_TRUE(prompts.seen().back().text.contains(QStringLiteral("Could not read Tally to check for duplicates")))
      << prompts.seen().back().text.toStdString();
  EXPECT_FALSE(w.document().session()->only.has_value());
  EXPECT_FALSE(w.job_gate().gate_busy());
}

// Another computer (its own posting register) posted the statement this
// window has open; then Tally answers voucher reads with nothing or with its
// error. The check before posting refuses, and Tally keeps one voucher a line.
TEST_F(PostingTest, AnEmptyOrErrorReplyToTheCheckBeforePostingPostsNothingTwice) {
  for (const auto answer : {test_support::StyleAnswer::EmptyBody, test_support::StyleAnswer::LineError}) {
    SCOPED_TRACE(answer == test_support::StyleAnswer::EmptyBody ? "empty body" : "error envelope");
    tally.set_scenario(empty_books());
    window.reset();
    auto& w = shown(63);
    auto elsewhere = analysed(w.document().session()->statement);
    zel::pipeline::post(*elsewhere, [](const QString&) {});
    ASSERT_EQ(in_tally(*elsewhere).size(), 63u);

    tally.update_scenario([answer](test_support::FakeScenario& s) { s.all_styles = answer; });
    prompts.then(QMessageBox::Ok);
    w.posting().do_post();
    ASSERT_FALSE(prompts.seen().empty());
    const QString told = prompts.seen().back().text;
    EXPECT_TRUE(told.contains(QStringLiteral("Could not read Tally to check for duplicates"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Tally answered"))) << told.toStdString();
    EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 63u);
    for (const auto& [key, n] : in_tally(*elsewhere)) EXPECT_EQ(n, 1) << key.toStdString();
    EXPECT_TRUE(marked(w).empty());
    EXPECT_FALSE(w.job_gate().gate_busy());
  }
}

// The read-back after posting gets an empty reply: the lines Tally reported
// created are not confirmed, neither marked nor offered again, until a
// reading of Tally shows their markers.
TEST_F(PostingTest, AnEmptyReadBackLeavesTheCreatedLinesNotConfirmedUntilTallyShowsThem) {
  qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
  auto& w = shown(12);
  w.preferences().settings["company"] = COMPANY.toStdString();
  w.preferences().settings["ledger_by_company"] = {{COMPANY.toStdString(), BANK.toStdString()}};
  w.tally_session().conn_pill()->setText(QStringLiteral("Tally connected"));
  const auto first = w.document().session();
  tally.update_scenario([](test_support::FakeScenario& s) {
    s.all_styles = test_support::StyleAnswer::EmptyBody;
    s.all_styles_after_imports = 1;
  });
  prompts.then(accept_post);
  w.posting().do_post();
  const auto held = in_tally(*first);
  ASSERT_EQ(held.size(), 12u);
  EXPECT_TRUE(marked(w).empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(w.line_table().model()->unconfirmed.size(), 12);
  EXPECT_EQ(toast_text(w), QStringLiteral("Posted 0 of 12 line(s) \u00B7 12 not confirmed - will be checked with Tally"));

  // Tally answers again: Post checks them first, finds all 12 by their
  // markers, marks and records them, and sends none again.
  tally.update_scenario([](test_support::FakeScenario& s) { s.all_styles.reset(); });
  w.posting().do_post();
  EXPECT_TRUE(w.line_table().model()->unconfirmed.isEmpty());
  EXPECT_EQ(marked(w), keys_of(held));
  EXPECT_EQ(registered(), keys_of(held));
  for (const auto& [key, n] : in_tally(*first)) EXPECT_EQ(n, 1) << key.toStdString();
  EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 12u);
}

// Tally counts the vouchers created but does not hold them. The read-back
// shows what Tally is known to hold (a voucher Korvane posted from an earlier
// statement) but not them, so it is not believed: the four wait as Not
// confirmed (never counted as held back, failed or "0 of 0"), also in the
// posting register. Post checks them with Tally first and sends none, saying
// what was seen and what to do. Once the user, having found them missing from
// Tally's Day Book, lets them go, the reading that follows shows them absent
// and they post, each once.
TEST_F(PostingTest, VouchersTallyCountsButDoesNotHoldAreCountedAsSentAndNotPosted) {
  qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
  tally.update_scenario([](test_support::FakeScenario& s) {
    s.companies[0].vouchers.push_back(pipeline_fake_books::bank_voucher(
        QDate(2024, 5, 20), QStringLiteral("9"), 123400,
        QStringLiteral("NEFT OLD") + zel::tally::narration_marker(QStringLiteral("00000000AB"))));
    s.import_faults.created_unstored = {1};
  });
  auto& w = shown(4);
  w.preferences().settings["company"] = COMPANY.toStdString();
  w.preferences().settings["ledger_by_company"] = {{COMPANY.toStdString(), BANK.toStdString()}};
  w.tally_session().conn_pill()->setText(QStringLiteral("Tally connected"));
  const zel::models::LineKeys keys = zel::models::line_keys(w.document().session()->statement);
  prompts.then(accept_post);
  w.posting().do_post();
  EXPECT_EQ(toast_text(w), QStringLiteral("Posted 0 of 4 line(s) \u00B7 4 not confirmed - will be checked with Tally"));
  const auto* result = w.findChild<app::dialogs::PostResultDialog*>();
  ASSERT_NE(result, nullptr);
  const std::map<QString, QString> cards = {
      {"Posted", "0"}, {"Held back (already in Tally)", "0"}, {"Not confirmed", "4"}, {"Failed", "0"}};
  EXPECT_EQ(result_cards(*result), cards);
  EXPECT_TRUE(marked(w).empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(registered(app::posted_register::ACKNOWLEDGED).size(), 4u);

  prompts.then(QMessageBox::Ok);
  w.posting().do_post();  // checks the unconfirmed lines only
  ASSERT_FALSE(prompts.seen().empty());
  const QString told = prompts.seen().back().text;
  EXPECT_TRUE(told.contains(QStringLiteral("Tally reported the vouchers of these 4 line(s) created, but none of the 3 "
                                           "reading(s) of Tally since shows them.")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("If it does not, Tally did not store them: select them, right-click and "
                                           "choose \"Not in Tally after all - allow posting again\"")))
      << told.toStdString();
  EXPECT_EQ(w.line_table().model()->unconfirmed.size(), 4);
  EXPECT_TRUE(in_tally(*w.document().session()).empty());

  QStringList all;
  for (const auto& t : w.document().session()->statement.txns) all << keys.value(t.get());
  w.posting().release_unconfirmed(all);
  EXPECT_TRUE(w.line_table().model()->unconfirmed.isEmpty());
  EXPECT_EQ(toast_text(w), QStringLiteral("Checked with Tally: 0 unconfirmed line(s) are in Tally and marked posted, 4 "
                                          "were not taken and can be posted."));
  EXPECT_TRUE(registered(app::posted_register::ACKNOWLEDGED).empty());
  // Mapped as the user maps them (the window's own rules are not this fixture's).
  for (auto& m : w.document().session()->recon->matches)
    m.ledger = m.txn->direction() == u"in" ? QStringLiteral("Sales") : QStringLiteral("Rent");
  prompts.then(accept_post);
  w.posting().do_post();
  EXPECT_EQ(toast_text(w), QStringLiteral("Posted 4 of 4 line(s)"));
  const auto after = in_tally(*w.document().session());
  EXPECT_EQ(after.size(), 4u);
  for (const auto& [key, n] : after) EXPECT_EQ(n, 1) << key.toStdString();
  EXPECT_EQ(registered(), keys_of(after));
}

// An earlier statement's lines in the register, the file then cut short in
// its last record (as by a crash or a full disk): the keys that stay readable.
static std::set<QString> damaged_register() {
  std::vector<zel::models::StatementTxn> lines;
  QStringList keys;
  for (int i = 0; i < 3; ++i) {
    lines.push_back(*june_line(100 + i, 500000 + i, QStringLiteral("APRIL %1").arg(i)));
    keys << QStringLiteral("april-key-%1").arg(i);
  }
  app::posted_register::add(COMPANY, BANK, lines, keys, QStringLiteral("april.pdf"));
  QFile file(app::posted_register::path(COMPANY, BANK));
  EXPECT_TRUE(file.open(QIODevice::ReadWrite));
  file.resize(file.size() - 20);
  return {keys[0], keys[1]};
}

// Damaged between opening a statement and posting it: the posting keeps the
// earlier statements' readable marks and tells the user where the file went.
TEST_F(PostingTest, ARegisterDamagedBeforePostingKeepsItsMarksAndIsToldOfWithItsNewName) {
  auto& w = shown(4);
  const std::set<QString> earlier = damaged_register();
  const auto first = w.document().session();
  prompts.then(accept_post).then(QMessageBox::Ok);
  w.posting().do_post();
  std::set<QString> want = earlier;
  for (const QString& key : keys_of(in_tally(*first))) want.insert(key);
  EXPECT_EQ(registered(), want);
  const QStringList aside = QDir(QFileInfo(app::posted_register::path(COMPANY, BANK)).absolutePath())
                                .entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  ASSERT_FALSE(prompts.seen().empty());
  const QString told = prompts.seen().back().text;
  EXPECT_TRUE(told.contains(QStringLiteral("was damaged"))) << told.toStdString();
  EXPECT_TRUE(told.contains(aside[0])) << told.toStdString();
}

// Its folder takes no renamed file: the damaged register is left as it is, its
// readable marks still count, and the user is told once; a posting once the
// folder can take it moves it aside and says so.
TEST_F(PostingTest, ARegisterThatCannotBeMovedAsideIsToldOnceAndThePostingThatMovesItSaysSo) {
  auto& w = shown(4);
  const std::set<QString> earlier = damaged_register();
  const QString folder = QFileInfo(app::posted_register::path(COMPANY, BANK)).absolutePath();
  {
    test_support::FrozenFolder frozen(folder);
    if (!frozen.frozen()) GTEST_SKIP() << "this file system cannot keep a folder from changing";
    prompts.then(QMessageBox::Ok);
    w.statement_view().show_session(w.document().session());
    ASSERT_EQ(prompts.seen().size(), 1u);
    EXPECT_TRUE(prompts.seen()[0].text.contains(QStringLiteral("could not be moved aside")))
        << prompts.seen()[0].text.toStdString();
    w.statement_view().show_session(w.document().session());
    EXPECT_EQ(prompts.seen().size(), 1u) << "told once";
  }
  prompts.then(accept_post).then(QMessageBox::Ok);
  const auto first = w.document().session();
  w.posting().do_post();
  std::set<QString> want = earlier;
  for (const QString& key : keys_of(in_tally(*first))) want.insert(key);
  EXPECT_EQ(registered(), want);
  const QStringList aside = QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_TRUE(prompts.seen().back().text.contains(aside[0])) << prompts.seen().back().text.toStdString();
}

TEST_F(PostingTest, FindingsThatBlockOpenTheCheckReportBeforeAnythingIsPosted) {
  struct Case {
    const char* name;
    std::function<int(QDialog*)> answer;
    std::size_t vouchers;
  };
  const std::vector<Case> cases = {
      {"cancelled", [](QDialog*) { return 0; }, 0},
      {"go to the line",
       [](QDialog* d) {
         static_cast<app::dialogs::CheckReportDialog*>(d)->goto_idx = 2;
         return int(app::dialogs::CheckReportDialog::GOTO_LINE);
       },
       0},
      {"continue", [](QDialog*) { return 1; }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tally.set_scenario(empty_books());
    window.reset();
    auto& w = shown(3);
    w.document().session()->recon->matches[1].ledger.clear();  // line 2 has no ledger
    std::optional<int> n_post;
    prompts.then([&](QDialog* d) {
      auto* report = static_cast<app::dialogs::CheckReportDialog*>(d);
      EXPECT_EQ(report->windowTitle(), QStringLiteral("Check before posting"));
      n_post = report->ok && report->ok->isEnabled() ? 1 : 0;
      return c.answer(d);
    });
    if (c.vouchers) prompts.then(accept_post);
    w.posting().do_post(std::set<int>{1, 2});
    EXPECT_EQ(n_post, 1) << "one line can be posted now";
    EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), c.vouchers);
    if (!c.vouchers) {
      EXPECT_FALSE(w.document().session()->only.has_value());
    }
    EXPECT_FALSE(w.job_gate().gate_busy());
  }
}


// TallyPrime closes after storing 2 of the 4 vouchers of one batch, without
// answering. The result counts lines: 4 not confirmed, none failed, none
// posted; none is offered again, the top bar turns, and once Tally is back the
// next post first checks them: the 2 it holds are marked and recorded, the
// other 2 are posted then, each voucher once.
TEST_F(PostingTest, AnInterruptedPostCountsLinesAndChecksTheUnconfirmedWithTally) {
  qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
  tally.update_scenario([](auto& s) { s.import_faults.stop_at_vouchers = 2; });
  auto& w = shown(4);
  // The company and bank ledger as choosing them at the top stores them: the
  // check after Tally is back matches with them.
  w.preferences().settings["company"] = COMPANY.toStdString();
  w.preferences().settings["ledger_by_company"] = {{COMPANY.toStdString(), BANK.toStdString()}};
  w.tally_session().conn_pill()->setText(QStringLiteral("Tally connected"));
  prompts.then(accept_post);
  w.posting().do_post();
  ASSERT_EQ(tally.scenario().companies[0].vouchers.size(), 2u);

  const auto* result = w.findChild<app::dialogs::PostResultDialog*>();
  ASSERT_NE(result, nullptr);
  const std::map<QString, QString> cards = {{"Posted", "0"},
                                            {"Held back (already in Tally)", "0"},
                                            {"Not confirmed", "4"},
                                            {"Failed", "0"}};
  EXPECT_EQ(result_cards(*result), cards);
  const QString details = result->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_TRUE(details.startsWith("Not confirmed - will be checked with Tally:\n")) << details.toStdString();
  EXPECT_FALSE(details.contains("Failed - still in the list")) << details.toStdString();
  for (const auto& m : w.line_table().model()->matches()) EXPECT_EQ(w.line_table().model()->status(m), "unconfirmed");
  EXPECT_TRUE(marked(w).empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(w.tally_session().conn_pill()->text(), "Tally not connected - click to retry");

  tally.listen_again();
  w.posting().do_post();  // settles the unconfirmed lines only
  EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 2u);
  const auto held = in_tally(*w.document().session());
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(marked(w), keys_of(held));
  EXPECT_EQ(registered(), keys_of(held));
  EXPECT_TRUE(w.line_table().model()->unconfirmed.isEmpty());

  // The two Tally does not hold are lines to post again; mapped as the user
  // maps them (the window's own rules are not this fixture's), they post once.
  for (auto& m : w.document().session()->recon->matches)
    if (m.status == rc::NEW_VOUCHER) {
      EXPECT_NE(w.line_table().model()->status(m), "unconfirmed");
      m.ledger = m.txn->direction() == u"in" ? QStringLiteral("Sales") : QStringLiteral("Rent");
    }
  prompts.then(accept_post);
  w.posting().do_post();
  const auto after = in_tally(*w.document().session());
  EXPECT_EQ(after.size(), 4u);
  for (const auto& [key, n] : after) EXPECT_EQ(n, 1) << key.toStdString();
  EXPECT_EQ(marked(w), keys_of(after));
}

// An Axis Bank statement matched against "HDFC Bank": the page says so and
// posting waits on it, naming the banner's button; that button asks which
// ledger the statement belongs to, and the answer is the one question asked:
// HDFC Bank confirmed, the lines post without being asked again.
TEST_F(PostingTest, AStatementOfAnotherBankWaitsUntilTheUserSaysWhichLedgerItBelongsTo) {
  tally.set_scenario(empty_books());
  auto& w = shown(2);
  w.tally_session().set_lists({.bank = {BANK, QStringLiteral("Axis Bank 1234")}}, COMPANY);
  w.document().session()->statement.bank = QStringLiteral("Axis Bank");
  w.document().session()->statement.account_no = QStringLiteral("912010041231234");
  w.statement_view().update_banner();
  const QString told = QString::fromUtf8("This statement is from Axis Bank ••1234; the bank ledger is HDFC Bank");
  EXPECT_FALSE(w.statement_view().banner()->isHidden());
  EXPECT_TRUE(w.statement_view().banner_text()->text().contains(told))
      << w.statement_view().banner_text()->text().toStdString();
  EXPECT_EQ(w.statement_view().banner_btn()->text(), QStringLiteral("Choose ledger"));

  prompts.then(QMessageBox::Ok);
  w.posting().do_post();
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen().back().text.startsWith(told));
  EXPECT_TRUE(prompts.seen().back().text.contains("press 'Choose ledger' on the statement page"));
  EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 0u);

  // Closed, the question leaves the statement waiting.
  prompts.then([](QDialog*) { return int(QDialog::Rejected); });
  w.statement_view().banner_action()();
  EXPECT_TRUE(w.statement_view().banner_text()->text().contains(told));

  prompts.then([&](QDialog* d) {
    auto* ask = dynamic_cast<app::dialogs::BankLedgerDialog*>(d);
    EXPECT_NE(ask, nullptr);
    if (!ask) return int(QDialog::Rejected);
    EXPECT_EQ(ask->chosen(), QString());
    ask->ledger->setCurrentText(BANK);
    return int(QDialog::Accepted);
  });
  w.statement_view().banner_action()();
  EXPECT_TRUE(w.statement_view().banner()->isHidden() ||
              !w.statement_view().banner_text()->text().contains(told));
  const std::size_t asked = prompts.seen().size();
  prompts.then(accept_post);
  w.posting().do_post();
  EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 2u);
  for (std::size_t i = asked; i < prompts.seen().size(); ++i) EXPECT_FALSE(prompts.seen()[i].text.contains(told));
  EXPECT_FALSE(w.job_gate().gate_busy());
}
