// What the window makes of a finished run, and the files it writes on
// request: the export workbook, the error report and the Tally import files.
// The workbooks are read back with the program's own spreadsheet reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/document/document.h"
#include "app/main/main_window.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/posting/posting_run.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/toast.h"
#include "app/workspace/workspace.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"
#include "zel/pipeline/session.h"
#include "zel/sheet_import/sheet_rows.h"

using namespace rows_fixtures;
namespace rc = zel::reconcile;
namespace si = zel::sheet_import;

namespace {

const QDate D(2025, 3, 5);

}  // namespace

// Tests build a session from rows, pass it to with(), which puts the same object into the window's
// document and its line table, and then call the posting methods directly. Because s is shared
// with the window, a test can still change reasons, issues or ledgers through it after with() has
// returned. at() and key() read s, so with() must come first.
class PostingFiles : public WindowTest {
 protected:
  app::main::MainWindow& with(std::shared_ptr<zel::pipeline::Session> session) {
    auto& w = open_window();
    s = std::move(session);
    // The stem has a dot of its own, so the suggested file names show that just the last suffix is
    // dropped: "Bank.Statement.pdf" becomes "Bank.Statement - KVS.xlsx". This sets a path and
    // makes no file.
    s->pdf = QDir(out.path()).filePath(QStringLiteral("Bank.Statement.pdf"));
    s->out_dir = QDir(out.path()).filePath(QStringLiteral("run"));
    w.preferences().cfg["output_dir"] = out.path().toStdString();
    w.document().set_session(s);
    // The window is the model's parent, so Qt deletes the model together with it.
    if (!w.line_table().model()) w.line_table().use_parts({.model = new app::rows::Rows(&w)});
    w.line_table().model()->load(s);
    // Paths the window wants opened are collected in opened instead of starting a program, so a
    // test can check both what was opened and that a failed save opened nothing.
    w.opener().replace([this](const QString& p) { opened << p; });
    return w;
  }
  zel::models::Match& at(int i) { return s->recon->matches[static_cast<std::size_t>(i)]; }
  // The lookup goes by the address of the txn object, so it works for the txns held by
  // s->statement and not for an equal copy of one.
  QString key(int i) { return zel::models::line_keys(s->statement).value(at(i).txn.get()); }

  QTemporaryDir out;
  std::shared_ptr<zel::pipeline::Session> s;
  QStringList opened;
};

// Each sent line is posted when the read-back finds it, posted but not read
// back when only Tally's reply confirmed it, and failed otherwise.
TEST_F(PostingFiles, TheOutcomeOfARunMarksRecordsAndReports) {
  // A copy of the defaults is edited. The company and bank ledger set here are the pair under
  // which the posted register is loaded further down.
  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["tally"]["company"] = "Acme Traders";
  cfg["tally"]["bank_ledger"] = "HDFC Bank";
  auto& w = with(session({row(line(1, D, QStringLiteral("NEFT RENT MAR"), "12500.00", "0"), rc::NEW_VOUCHER,
                              QStringLiteral("Office Rent")),
                          row(line(2, D, QStringLiteral("UPI TEA"), "20.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Staff")),
                          row(line(3, D, QStringLiteral("UPI CAB"), "30.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Travel")),
                          row(line(4, D, QStringLiteral("UPI DUP"), "40.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Travel"))},
                         cfg));
  at(3).reason = QStringLiteral("NOT POSTED - already posted by Korvane (found in Tally)");
  s->confirmed = {key(1)};
  auto fresh = session({row(at(0).txn, rc::ALREADY_RECONCILED), row(at(1).txn, rc::NEW_VOUCHER)}, cfg);
  // The reading after posting shows line 1's marker, and line 2's, which the posting itself read back.
  fresh->tally_read = zel::pipeline::TallyReading{{key(0), key(1)}, 2};

  // The outcome is built by hand and passed straight in, so no posting job and no Tally take part.
  // The posted session comes first, the one read afterwards second.
  w.posting()._post_done(app::posting::PostOutcome{s, fresh, {}, {QStringLiteral("Tally was not read back: nothing")}});
  EXPECT_EQ(w.line_table().model()->posted_keys.value(key(0)), QStringLiteral("17-12-2026 10:00"));
  EXPECT_EQ(w.line_table().model()->posted_keys.value(key(1)), QStringLiteral("17-12-2026 10:00"));
  EXPECT_FALSE(w.line_table().model()->posted_keys.contains(key(2)));
  EXPECT_FALSE(w.line_table().model()->posted_keys.contains(key(3)));
  const auto loaded = app::posted_register::load(QStringLiteral("Acme Traders"), QStringLiteral("HDFC Bank"));
  EXPECT_EQ(loaded.entries.size(), 2u);
  EXPECT_EQ(w.usage().posted, 2);
  // From here on the window shows the fresh session, while at() and key() still read the old one
  // in s.
  EXPECT_EQ(w.document().session(), fresh);
  // Three lines were sent and two found, which leaves 3 - 2 = 1 not posted. The held-back line is
  // in none of these figures.
  EXPECT_EQ(w.frame().toast->msg->text(), QStringLiteral("Posted 2 of 3 line(s) \u00B7 1 not posted (still marked Not posted) "
                                                 "\u00B7 2 of 2 lines of this statement in Tally"));
}

// The toast's count of the statement's lines in Tally is the one Recent
// activity keeps: the batch's own "of n" counts only the lines sent.
TEST_F(PostingFiles, AfterAPartialPostTheToastAndRecentActivityAgree) {
  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["tally"]["company"] = "Acme Traders";
  cfg["tally"]["bank_ledger"] = "HDFC Bank";
  auto& w = with(session({row(line(1, D, QStringLiteral("NEFT RENT MAR"), "12500.00", "0"), rc::NEW_VOUCHER,
                              QStringLiteral("Office Rent")),
                          row(line(2, D, QStringLiteral("UPI TEA"), "20.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Staff")),
                          row(line(3, D, QStringLiteral("UPI CAB"), "30.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Travel")),
                          row(line(4, D, QStringLiteral("UPI BUS"), "40.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Travel")),
                          row(line(5, D, QStringLiteral("UPI AUTO"), "50.00", "0"), rc::NEW_VOUCHER)},
                         cfg));
  // with() sets the path alone, so an empty file is made there before the document is told of it.
  QFile file(s->pdf);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  w.document().set_pdf(s->pdf);
  s->confirmed = {key(0), key(1)};
  // All five lines go in again as new vouchers, with the ledgers they had, so the two finished
  // lines cannot be recognised by their status. Their count has to come from the keys in
  // s->confirmed.
  std::vector<zel::models::Match> again;
  for (int i = 0; i < 5; ++i) again.push_back(row(at(i).txn, rc::NEW_VOUCHER, at(i).ledger));
  auto fresh = session(again, cfg);
  // with() gave the statement's path to s alone; the fresh session has to name the same file to
  // stand for the same statement.
  fresh->pdf = s->pdf;

  w.posting()._post_done(app::posting::PostOutcome{s, fresh, {}, {QStringLiteral("Tally was not read back: nothing")}});
  const auto recent = app::workspace::history(w.preferences().settings);
  // front() on an empty list is undefined, so the test has to stop here if nothing was recorded.
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(app::workspace::state(recent.front()).first, QString::fromUtf8("Partial · 2 of 5 done"));
  EXPECT_EQ(w.frame().toast->msg->text(), QStringLiteral("Posted 2 of 4 line(s) \u00B7 2 not posted (still marked Not posted) "
                                                 "\u00B7 2 of 5 lines of this statement in Tally"));
}

TEST_F(PostingFiles, TheFinishLineCarriesTheVerdictAndCounts) {
  using app::posting::finish_line;
  // The arguments are vouchers posted, bank dates set, errors, and a flag that asks for a warning.
  // The result is split by "|" into a marker, the verdict and the text for the user.
  EXPECT_EQ(finish_line(0, 0, 0, false), QStringLiteral("\u00A7finish|ok|No new vouchers"));
  EXPECT_EQ(finish_line(0, 4, 0, false), QStringLiteral("\u00A7finish|ok|No new vouchers, 4 bank date(s) set"));
  EXPECT_EQ(finish_line(5, 0, 1, false), QStringLiteral("\u00A7finish|warn|5 voucher(s) posted - 1 error(s), see the result"));
  // The flag alone turns the verdict to warn, even with no errors, and the text then gives no
  // error count.
  EXPECT_EQ(finish_line(5, 0, 0, true), QStringLiteral("\u00A7finish|warn|5 voucher(s) posted - see the result"));
}

TEST_F(PostingFiles, ExportWritesTheWorkbookUnderTheStatementsNameAndOpensIt) {
  auto& w = with(session({row(line(1, D, QStringLiteral("NEFT RENT"), "10.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent"))}));
  const QString target = QDir(out.path()).filePath(QStringLiteral("mine.xlsx"));
  // Answers are queued before the call because the save dialog opens inside it. The chosen name
  // differs from the suggested one, so the checks below show that the user's choice is used.
  prompts.then(target);
  w.posting().export_report();
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].text, QDir(out.path()).filePath(QStringLiteral("Bank.Statement - KVS.xlsx")));
  EXPECT_FALSE(si::sheet_names(target).isEmpty());
  EXPECT_EQ(opened, QStringList{target});
  EXPECT_EQ(w.frame().toast->msg->text(), QStringLiteral("Saved mine.xlsx"));

  // A file that cannot be written: the reason and what to do, nothing opened.
  QDir().mkpath(QDir(out.path()).filePath(QStringLiteral("busy.xlsx")));
  // A folder already has this name, so the file cannot be created. Two answers are queued in the
  // order the dialogs appear: the save path, then OK on the message.
  prompts.then(QDir(out.path()).filePath(QStringLiteral("busy.xlsx"))).then(QMessageBox::Ok);
  w.posting().export_report();
  EXPECT_TRUE(prompts.seen().back().text.startsWith(QStringLiteral("Could not save the Excel file:\n")));
  EXPECT_TRUE(prompts.seen().back().text.endsWith(QStringLiteral("Close it in Excel if it is open and try again.")));
  // The one entry is from the first export.
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(PostingFiles, TheErrorReportListsTheLinesNeedingAttentionAndTheStatementsFindings) {
  auto gap_line = gap(200002, D, "5.00", "0");
  gap_line->page = 0;
  // The last three amounts are withdrawal, deposit and balance. This line has a ledger and could
  // be posted, so its two issues alone bring it into the report.
  auto ready_with_issue = line(3, D, QStringLiteral("CHQ 7"), "0", "20.00", "0");
  ready_with_issue->issues = {QStringLiteral("date out of order"), QStringLiteral("low confidence")};
  auto& w = with(session({row(line(1, D, QStringLiteral("UPI A"), "10.00", "0", "100.00"), rc::REVIEW),
                          row(gap_line, rc::NEW_VOUCHER),
                          row(ready_with_issue, rc::NEW_VOUCHER, QStringLiteral("Sales")),
                          row(line(4, D, QStringLiteral("UPI B"), "10.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent"))}));
  at(0).reason = QStringLiteral("balance does not follow");
  // This finding ends in 0, 0 and gets a row of its own. The next one ends in 3, 1 and gets none.
  s->statement.issues.push_back({QStringLiteral("balance"), QStringLiteral("warning"), QStringLiteral("Closing differs"), 0, 0});
  s->statement.issues.push_back({QStringLiteral("date"), QStringLiteral("error"), QStringLiteral("line only"), 3, 1});
  const QString target = QDir(out.path()).filePath(QStringLiteral("errors.xlsx"));
  prompts.then(target);
  w.posting().error_report();
  EXPECT_EQ(prompts.seen()[0].text, QDir(out.path()).filePath(QStringLiteral("Bank.Statement - error report.xlsx")));
  EXPECT_EQ(si::sheet_names(target), QStringList{QStringLiteral("Errors")});

  const si::Grid g = si::read_rows(target, QStringLiteral("Errors"));
  ASSERT_EQ(g.size(), 5u);
  auto text = [&](int r, int c) { return si::txt(g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]); };
  EXPECT_EQ(text(0, 8), QStringLiteral("Problem"));
  EXPECT_EQ(text(1, 0), QStringLiteral("1"));
  EXPECT_EQ(text(1, 7), QStringLiteral("Review amount"));
  EXPECT_EQ(text(1, 8), QStringLiteral("balance does not follow"));
  EXPECT_EQ(text(1, 4), QString()) << "no deposit: an empty cell, not 0";
  EXPECT_EQ(text(2, 0), QStringLiteral("gap"));
  EXPECT_EQ(text(2, 7), QStringLiteral("Missing line"));
  EXPECT_EQ(text(3, 5), QStringLiteral("0")) << "a printed balance of zero is written";
  EXPECT_EQ(text(3, 8), QStringLiteral("date out of order; low confidence"));
  EXPECT_EQ(text(4, 7), QStringLiteral("Warning"));
  EXPECT_EQ(text(4, 8), QStringLiteral("Closing differs"));
  // The count leaves out the heading: 5 rows in the sheet, 4 reported.
  EXPECT_EQ(w.frame().toast->msg->text(), QStringLiteral("Error report saved: errors.xlsx (4 rows)"));
  EXPECT_EQ(opened, QStringList{target});
}

TEST_F(PostingFiles, TallyImportFilesAreWrittenIntoTheRunFolderAndTheirNotesListedOnce) {
  auto& w = with(session({row(line(1, D, QStringLiteral("UPI A"), "10.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                          row(line(2, D, QStringLiteral("SALARY"), "0", "50.00"), rc::MATCHED, {},
                              entry(D, QStringLiteral("Receipt"), QStringLiteral("9"), QStringLiteral("Boss")))}));
  // The map must be in place before set() is called through it.
  s->ledgers = zel::tally::NameMap();
  s->ledgers->set(QStringLiteral("Rent"), QStringLiteral("Indirect Expenses"));
  w.posting().save_xml();
  EXPECT_TRUE(QFile::exists(QDir(s->out_dir).filePath(QStringLiteral("02_new_vouchers.xml"))));
  EXPECT_EQ(opened, QStringList{s->out_dir});
  EXPECT_TRUE(w.frame().toast->msg->text().startsWith(QStringLiteral("Saved ")));
  // The list is copied so that it still shows the first run's notes after the second run.
  const QStringList notes = s->problems;
  EXPECT_EQ(notes.filter(QStringLiteral("no bank allocation")).size(), 1);
  w.posting().save_xml();
  EXPECT_EQ(s->problems, notes);
  // removeDuplicates() returns how many entries it took out, so 0 means that no note was there
  // twice.
  EXPECT_EQ(s->problems.removeDuplicates(), 0);

  // A run folder that cannot be made is a message, not an escaped error.
  QFile blocker(QDir(out.path()).filePath(QStringLiteral("blocked")));
  // An ordinary file stands where the run folder's parent would be, so the folder "blocked/run"
  // cannot be created.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  s->out_dir = QDir(blocker.fileName()).filePath(QStringLiteral("run"));
  prompts.then(QMessageBox::Ok);
  w.posting().save_xml();
  EXPECT_TRUE(prompts.seen().back().text.startsWith(QStringLiteral("Could not write the Tally import files:")));
}

// Writing a workbook or the import files takes seconds on a big statement:
// each is a job beside the window, under the busy overlay, and nothing is on
// disk before that job has run.
TEST_F(PostingFiles, FilesAreWrittenByJobsBesideTheWindow) {
  // start sets off the work and written names the file it should leave. written is a function
  // because the cases are built before with() has set s, and the run folder is known just after
  // that.
  struct Case {
    const char* name;
    std::function<void(app::main::MainWindow&)> start;
    std::function<QString()> written;
  };
  const QString workbook = QDir(out.path()).filePath(QStringLiteral("kvs.xlsx"));
  const QString errors = QDir(out.path()).filePath(QStringLiteral("errors.xlsx"));
  const std::vector<Case> cases = {
      {"export", [&](auto& w) { prompts.then(workbook); w.posting().export_report(); }, [&] { return workbook; }},
      {"error report", [&](auto& w) { prompts.then(errors); w.posting().error_report(); }, [&] { return errors; }},
      {"import files", [](auto& w) { w.posting().save_xml(); },
       [&] { return QDir(s->out_dir).filePath(QStringLiteral("02_new_vouchers.xml")); }},
  };
  auto& w = with(session({row(line(1, D, QStringLiteral("UPI A"), "10.00", "0"), rc::NEW_VOUCHER, QStringLiteral("Rent")),
                          row(line(2, D, QStringLiteral("UPI B"), "20.00", "0"), rc::REVIEW)}));
  s->ledgers = zel::tally::NameMap();
  s->ledgers->set(QStringLiteral("Rent"), QStringLiteral("Indirect Expenses"));
  // The mode changes once the window is up, so that the queue holds just the job started by the
  // case at hand.
  app::services::set_job_mode(app::services::JobMode::Manual);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start(w);
    // The title of job 0 is read next, so one must be waiting. Exactly one also shows that the
    // case before left nothing behind.
    ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
    EXPECT_FALSE(app::services::manual_job_title(0).isEmpty()) << "the busy overlay shows while it runs";
    EXPECT_FALSE(QFile::exists(c.written()));
    app::services::finish_manual_job();
    EXPECT_TRUE(QFile::exists(c.written()));
  }
  // The mode is set outside the fixture and would outlast this test. Other tests check their files
  // as soon as the call returns, which needs synchronous jobs.
  app::services::set_job_mode(app::services::JobMode::Synchronous);
}
