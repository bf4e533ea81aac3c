// Opening statements end to end: each kind of file through the seams (scripted
// prompts, jobs run on the test's thread or by hand) against the fake
// TallyPrime, and the one-job-at-a-time rules while a read or match runs.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>

#include "app/dialogs/bank_ledger_dialog.h"
#include "app/dialogs/pdf_password_dialog.h"
#include "app/dialogs/sheet_mapping_dialog.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/opening/opening.h"
#include "app/posting/posting.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/services/job_gate.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/workspace/workspace.h"
#include "tests/app/main_opening_support.h"
#include "tests/support/qt_print.h"
#include "tests/support/test_data.h"
#include "zel/pipeline/session.h"
#include "zel/system/winproc.h"

using app::dialogs::PdfPasswordDialog;
using app::dialogs::SheetMappingDialog;
using app::services::JobMode;

namespace {

QStringList menu_texts(QPushButton* b) {
  QStringList out;
  if (b->menu())
    for (QAction* a : b->menu()->actions())
      if (!a->isSeparator()) out << a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString());
  return out;
}

void drop_files(app::main::MainWindow& w, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  w.dropEvent(&drop);
}

// The user's mapping of the odd CSV's columns (date, narration, paid, got,
// left), checked and imported.
int choose_odd_columns(SheetMappingDialog& dlg) {
  for (const auto& [field, col] :
       std::map<QString, int>{{"date", 1}, {"narration", 2}, {"debit", 3}, {"credit", 4}, {"balance", 5}})
    dlg.combos[field]->setCurrentIndex(col);
  dlg.check();
  EXPECT_TRUE(dlg.ok->isEnabled()) << dlg.result->text().toStdString();
  dlg.accept();
  return dlg.QDialog::result();
}

}  // namespace

TEST_F(OpeningTest, ATextPdfIsReadMatchedWithTallyShownAndRemembered) {
  auto& w = tally_window();
  const QString pdf = text_pdf("june.pdf");
  w.opening().start_batch({pdf});

  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, pdf);
  EXPECT_EQ(w.document().session()->bank_ledger(), "HDFC Bank");
  ASSERT_TRUE(w.document().session()->recon);
  EXPECT_EQ(w.document().session()->recon->matches.size(), 24u);
  EXPECT_EQ(w.document().pdf().value_or(""), pdf);
  EXPECT_EQ(w.document().statement()->txns.size(), 24u);
  EXPECT_FALSE(w.drafts().paused());
  EXPECT_FALSE(w.opening().open_view());
  EXPECT_FALSE(w.job_gate().gate_busy());
  EXPECT_FALSE(tally->requests().empty());

  // First time: announced once, and remembered with its progress.
  EXPECT_EQ(w.statement_view().open_flag().first, "New statement - first time opened");
  EXPECT_EQ(w.statement_view().flag_file(), pdf);
  clock.advance(500);
  EXPECT_EQ(toast_text(), "New statement - first time opened");
  const auto history = app::workspace::history(w.preferences().settings);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["lines"], 24);
  EXPECT_EQ(history[0]["company"], "Acme Traders");
  EXPECT_EQ(history[0]["ledger"], "HDFC Bank");
  EXPECT_FALSE(w.opening().recent_box()->isHidden());
  EXPECT_TRUE(w.statement_view().b_batch()->isHidden());

  // Opened again: found in the history however the path is written.
  w.opening().load_pdf(QDir::toNativeSeparators(QFileInfo(pdf).dir().path() + "/./" + QFileInfo(pdf).fileName()));
  EXPECT_EQ(w.opening().open_info()["new"], false);
  EXPECT_EQ(w.opening().open_info()["when"], history[0]["opened"]);
  EXPECT_TRUE(w.statement_view().open_flag().first.startsWith("Opened before on "))
      << w.statement_view().open_flag().first.toStdString();
  EXPECT_TRUE(prompts.seen().empty());
}

TEST_F(OpeningTest, AProtectedPdfAsksForThePasswordAndTriesEachOne) {
  auto& w = tally_window();
  const QString plain = text_pdf("plain.pdf");
  const QString locked = file("locked.pdf");
  fixtures::write_encrypted_copy(plain, locked, "s3cret");

  QString wrong_message;
  prompts.then([&](QDialog* d) {
    auto* dlg = static_cast<PdfPasswordDialog*>(d);
    EXPECT_EQ(dlg->windowTitle(), "Password-protected PDF");
    dlg->edit->setText("guess");
    dlg->try_unlock();
    wrong_message = dlg->msg->text();
    EXPECT_TRUE(dlg->edit->text().isEmpty());
    EXPECT_FALSE(dlg->msg->isHidden());
    dlg->edit->setText("s3cret");
    dlg->try_unlock();
    return dlg->result();
  });
  w.opening().load_pdf(locked);
  EXPECT_EQ(wrong_message, "That password is not correct for this PDF. Please try again.");
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, locked);
  EXPECT_EQ(w.document().password(), "s3cret");
  EXPECT_EQ(w.document().statement()->txns.size(), 24u);

  // Cancelling leaves the shown statement, its file and its password alone.
  const auto shown = w.document().session();
  w.document().set_password("kept");
  w.document().set_pdf(plain);
  prompts.then([](QDialog*) { return int(QDialog::Rejected); });
  w.opening().load_pdf(locked);
  EXPECT_EQ(w.document().session(), shown);
  EXPECT_EQ(w.document().pdf().value_or(""), plain);
  EXPECT_EQ(w.document().password(), "kept");
  EXPECT_FALSE(w.drafts().paused());
  EXPECT_EQ(prompts.seen().size(), 2u);  // the two dialogs, no message box
}

TEST_F(OpeningTest, AFailedScanReadLeavesTheWindowAsItWas) {
  auto& w = tally_window({{"tesseract_cmd", fixtures::fake_tesseract().toStdString()}, {"dpi", 100}});
  const QString first = text_pdf("first.pdf");
  w.opening().load_pdf(first);
  ASSERT_TRUE(w.document().session());
  const auto shown = w.document().session();
  const auto statement = w.document().statement();

  const auto st = fixtures::make_statement(fixtures::bank_layouts().front(), 3);
  const QString scan = file("scan.pdf");
  fixtures::write_scanned_pdf(scan, {st.pages.front()}, 0.0, 0, 100);
  zel::winproc::set_env("FAKE_TESS_FAIL", "1");
  prompts.then(QMessageBox::Ok);
  w.opening().load_pdf(scan);
  qunsetenv("FAKE_TESS_FAIL");

  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen()[0].text.startsWith("Could not open scan.pdf.\n\nThis is a scanned PDF"))
      << prompts.seen()[0].text.toStdString();
  EXPECT_EQ(w.document().pdf().value_or(""), first);
  EXPECT_EQ(w.document().session(), shown);
  EXPECT_EQ(w.document().statement(), statement);
  EXPECT_FALSE(w.drafts().paused());
  EXPECT_EQ(w.usage().failed, 1);
  EXPECT_FALSE(w.job_gate().gate_busy());
}

TEST_F(OpeningTest, AScannedPdfIsReadThroughTheOcrEngine) {
  auto& w = tally_window({{"tesseract_cmd", fixtures::fake_tesseract().toStdString()}, {"dpi", 100}});
  const auto st = fixtures::make_statement(fixtures::bank_layouts().front(), 3);
  const QString scan = file("scan.pdf");
  fixtures::write_scanned_pdf(scan, {st.pages.front()}, 0.0, 0, 100);
  // The engine reads nothing of a statement on the page: the user is told so
  // after that one reading, and nothing is opened.
  const QString tsv = write("empty.tsv", "level\tleft\ttop\twidth\theight\tconf\ttext\n");
  zel::winproc::set_env("FAKE_TESS_TSV", tsv.toLocal8Bit());
  prompts.then(QMessageBox::Ok);
  w.opening().load_pdf(scan);
  qunsetenv("FAKE_TESS_TSV");
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen()[0].text.startsWith("Could not open scan.pdf.\n\nThis file doesn't look like a bank "
                                                "statement: OCR found"))
      << prompts.seen()[0].text.toStdString();
  EXPECT_FALSE(w.document().session());
}

TEST_F(OpeningTest, AnXlsStatementOpensWithoutQuestions) {
  auto& w = tally_window();
  const QString xls = file("hdfc.xls");
  ASSERT_TRUE(QFile::copy(fixtures::test_data(QStringLiteral("sheets/hdfc_statement.xls")), xls));
  w.opening().start_batch({xls});
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, xls);
  EXPECT_FALSE(w.document().statement()->txns.empty());
  EXPECT_TRUE(w.document().password().isEmpty());
  EXPECT_TRUE(prompts.seen().empty());
}

// A file takes the road its bytes tell, whatever its name: an "Excel"
// download that is tab-separated text opens as a sheet (its mapping asked
// for headings nothing knows), and a PDF saved under an .xls name as a PDF.
TEST_F(OpeningTest, AFileOpensAsWhatItsBytesHoldWhateverItsName) {
  auto& w = tally_window();
  const QString text = write("download.xls",
                             "When\tWhat\tPaid\tGot\tLeft\n"
                             "02/04/2024\tUPI RENT\t200.00\t\t800.00\n"
                             "03/04/2024\tNEFT CUSTOMER\t\t500.00\t1300.00\n");
  prompts.then([&](QDialog* d) {
    auto* dlg = dynamic_cast<SheetMappingDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    EXPECT_EQ(dlg->sheet->currentText(), "(single table)");
    return choose_odd_columns(*dlg);
  });
  w.opening().load_pdf(text);
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, text);
  EXPECT_EQ(w.document().statement()->txns.size(), 2u);

  const QString pdf = file("june.xls");
  ASSERT_TRUE(QFile::rename(text_pdf("june.pdf"), pdf));
  w.opening().load_pdf(pdf);
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, pdf);
  EXPECT_EQ(w.document().statement()->txns.size(), 24u);
  EXPECT_EQ(prompts.seen().size(), 1u);  // the mapping, and nothing for the PDF
}

TEST_F(OpeningTest, ACsvThatReadsNoLinesOffersTheMappingAndOpensWithIt) {
  auto& w = tally_window();
  const QString csv = odd_csv("odd.csv");
  std::optional<QString> pdf_while_asking = QString("unset");
  prompts.then([&](QDialog* d) {
    auto* dlg = static_cast<SheetMappingDialog*>(d);
    pdf_while_asking = w.document().pdf();
    EXPECT_FALSE(dlg->sheet->isEnabled());
    EXPECT_EQ(dlg->sheet->currentText(), "(single table)");
    EXPECT_EQ(dlg->result->text(), "Choose the Date column.");
    return choose_odd_columns(*dlg);
  });
  w.opening().load_pdf(csv);

  EXPECT_FALSE(pdf_while_asking.has_value());  // the file became the open one only once read
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, csv);
  EXPECT_EQ(w.document().statement()->txns.size(), 3u);
  const Json saved = w.preferences().settings["sheet_maps"]["odd.csv"];
  EXPECT_EQ(saved["header_row"], 0);
  EXPECT_EQ(saved["cols"]["date"], 0);
  EXPECT_FALSE(saved.contains("sheet"));
  EXPECT_FALSE(w.drafts().paused());
}

TEST_F(OpeningTest, SheetMappingIsFoundByTheHeadingsUnderANewFileName) {
  auto& w = tally_window();
  const QString april = odd_csv("april.csv");
  prompts.then([&](QDialog* d) {
    auto* dlg = static_cast<SheetMappingDialog*>(d);
    EXPECT_TRUE(dlg->remembered_note->isHidden());
    for (const auto& [field, col] : std::map<QString, int>{
             {"date", 1}, {"narration", 2}, {"debit", 3}, {"credit", 4}, {"balance", 5}})
      dlg->combos[field]->setCurrentIndex(col);
    EXPECT_EQ(dlg->result->text(), "Press Check to read the statement with these columns.");
    dlg->check();
    dlg->accept();
    return d->result();
  });
  w.opening().load_pdf(april);
  ASSERT_EQ(w.document().statement()->txns.size(), 3u);
  EXPECT_EQ(w.preferences().settings["sheet_maps"]["april.csv"]["headings"], Json({"when", "what", "paid", "got", "left"}));

  // The next download: a new name, a title line above the same headings.
  const QString may = write("Statement_0525.csv",
                            "Account 1234\n"
                            "When , What,PAID,Got,Left\n"
                            "02/05/2024,UPI RENT,200.00,,800.00\n"
                            "03/05/2024,NEFT CUSTOMER,,500.00,1300.00\n");
  prompts.then([&](QDialog* d) {
    auto* dlg = static_cast<SheetMappingDialog*>(d);
    EXPECT_FALSE(dlg->remembered_note->isHidden());
    EXPECT_EQ(dlg->remembered_note->text(),
              "These are the columns you chose for april.csv, which has the same headings. Check them, then Import.");
    EXPECT_EQ(dlg->hrow->value(), 2);
    EXPECT_EQ(dlg->combos["date"]->currentIndex(), 1);
    EXPECT_EQ(dlg->combos["balance"]->currentIndex(), 5);
    EXPECT_TRUE(dlg->ok->isEnabled()) << dlg->result->text().toStdString();
    dlg->accept();
    return d->result();
  });
  w.opening().load_pdf(may);
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, may);
  EXPECT_EQ(w.document().statement()->txns.size(), 2u);

  // Other headings are not taken for the same.
  const QString other = write("other.csv",
                              "When,What,Paid,Got,Remaining\n"
                              "02/05/2024,UPI RENT,200.00,,800.00\n");
  prompts.then([&](QDialog* d) {
    EXPECT_TRUE(static_cast<SheetMappingDialog*>(d)->remembered_note->isHidden());
    return int(QDialog::Rejected);
  });
  w.opening().load_pdf(other);
  EXPECT_EQ(w.document().session()->pdf, may);
}

TEST_F(OpeningTest, ACancelledMappingChangesNothingAndASavedMappingThatReadsNothingAsksAgain) {
  auto& w = tally_window();
  const QString first = plain_csv("first.csv");
  w.opening().load_pdf(first);
  ASSERT_TRUE(w.document().session());
  const auto shown = w.document().session();

  // A mapping saved for this file name that points at nothing.
  const QString csv = odd_csv("odd.csv");
  w.preferences().settings["sheet_maps"] = Json{{"odd.csv", {{"header_row", 30}, {"cols", {{"date", 0}}}}}};
  int heading_row = 0;
  prompts.then([&](QDialog* d) {
    heading_row = static_cast<SheetMappingDialog*>(d)->hrow->value();
    return int(QDialog::Rejected);
  });
  w.opening().load_pdf(csv);
  EXPECT_EQ(heading_row, 31);
  EXPECT_EQ(w.document().session(), shown);
  EXPECT_EQ(w.document().pdf().value_or(""), first);
  EXPECT_FALSE(w.drafts().paused());
  EXPECT_EQ(w.preferences().settings["sheet_maps"]["odd.csv"]["header_row"], 30);
}

TEST_F(OpeningTest, DroppedFilesBecomeABatchWorkedThroughInOrder) {
  auto& w = tally_window();
  const QString a = text_pdf("a.pdf");
  const QString b = plain_csv("b.csv");
  const QString c = file("c.xls");
  ASSERT_TRUE(QFile::copy(fixtures::test_data(QStringLiteral("sheets/hdfc_statement.xls")), c));
  const QString notes = write("notes.docx", "x");

  // A drag carrying a statement lights the zone; one carrying none is refused.
  QMimeData words;
  words.setUrls({QUrl::fromLocalFile(notes), QUrl("https://example.com/a.pdf")});
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
  w.dragEnterEvent(&refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_FALSE(w.opening().drop_zone()->property("hot").toBool());
  QMimeData mixed;
  mixed.setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(a)});
  QDragEnterEvent lit(QPoint(5, 5), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
  w.dragEnterEvent(&lit);
  EXPECT_TRUE(lit.isAccepted());
  EXPECT_TRUE(w.opening().drop_zone()->property("hot").toBool());

  drop_files(w, {a, notes, b, a, c});
  EXPECT_FALSE(w.opening().drop_zone()->property("hot").toBool());
  EXPECT_EQ(w.opening().batch(), (QStringList{a, b, c}));
  EXPECT_EQ(w.document().pdf().value_or(""), a);
  EXPECT_FALSE(w.statement_view().b_batch()->isHidden());
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 1 of 3 · 0 done");
  EXPECT_EQ(menu_texts(w.statement_view().b_batch()),
            (QStringList{"○  a.pdf [x]", "·  b.csv", "·  c.xls", "Next statement  ▶", "Close the batch"}));

  // What each mark stands for: on its statement, and all of them on the button.
  const QList<QAction*> entries = w.statement_view().b_batch()->menu()->actions();
  EXPECT_TRUE(w.statement_view().b_batch()->menu()->toolTipsVisible());
  EXPECT_EQ(entries[0]->toolTip(), "a.pdf: opened, nothing posted");
  EXPECT_EQ(entries[1]->toolTip(), "b.csv: not opened yet");
  for (const char* told : {"· not opened yet", "○ opened, nothing posted", "◐ partly posted", "✔ every line done",
                           "✖ could not be read"})
    EXPECT_TRUE(w.statement_view().b_batch()->toolTip().contains(QString::fromUtf8(told))) << told;

  w.opening().batch_next();
  EXPECT_EQ(w.document().pdf().value_or(""), b);
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 2 of 3 · 0 done");
  w.opening()._batch_open(c);
  EXPECT_EQ(w.document().session()->pdf, c);
  EXPECT_EQ(menu_texts(w.statement_view().b_batch()).mid(0, 3), (QStringList{"○  a.pdf", "○  b.csv", "○  c.xls [x]"}));

  // Every file done but the open one: nothing else to open.
  w.opening().batch_state()[a] = "done";
  w.opening().batch_state()[b] = "done";
  w.opening().batch_next();
  EXPECT_EQ(w.document().pdf().value_or(""), c);
  EXPECT_EQ(toast_text(), "Every statement in the batch is done.");

  w.statement_view().b_batch()->menu()->actions().last()->trigger();
  EXPECT_TRUE(w.opening().batch().isEmpty());
  EXPECT_TRUE(w.statement_view().b_batch()->isHidden());
}

// Korvane stopped during a batch and kept it in the data folder. At the next
// start it offers to go on, leaving out files moved away since; a batch with
// no file left to work on is not offered.
// A statement whose every line is kept out of posting is done: in the batch
// and in the recent list alike, both counting it from the same lines.
TEST_F(OpeningTest, AStatementKeptOutOfPostingIsDoneInTheBatchAndTheRecentList) {
  auto& w = tally_window();
  const QString a = plain_csv("a.csv");
  const QString b = plain_csv("b.csv");
  w.opening().start_batch({a, b});
  ASSERT_EQ(w.document().pdf().value_or(""), a);
  for (auto& m : w.line_table().model()->matches()) m.post = false;
  w.opening()._note_progress();
  EXPECT_EQ(w.opening().batch_state()[a], "done");
  const auto recent = app::workspace::history(w.preferences().settings);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(app::workspace::state(recent.front()).first, "Done");

  // One line to post again: partly in both; the count is of the lines in
  // Tally, as every "n of m done" says it.
  const int lines = static_cast<int>(w.line_table().model()->matches().size());
  w.line_table().model()->matches().front().post = true;
  w.opening()._note_progress();
  EXPECT_EQ(w.opening().batch_state()[a], "partly");
  EXPECT_EQ(app::workspace::state(app::workspace::history(w.preferences().settings).front()).first,
            QString::fromUtf8("Partial · 0 of %1 done").arg(lines));
}

TEST_F(OpeningTest, ABatchKeptBeforeAStopIsOfferedAtTheStartWithoutFilesMovedSince) {
  const QString a = text_pdf("a.pdf");
  const QString b = plain_csv("b.csv");
  const auto kept = [&](const QString& last_state) {
    const Json entries = Json::array({Json{{"path", a.toStdString()}, {"state", "done"}},
                                      Json{{"path", file("gone.csv").toStdString()}, {"state", "waiting"}},
                                      Json{{"path", b.toStdString()}, {"state", last_state.toStdString()}}});
    write_home("batch.json", QByteArray::fromStdString(Json{{"files", entries}}.dump()));
  };

  kept("waiting");
  prompts.then(QMessageBox::Yes).then([](QDialog* d) {
    // b.csv names no bank: its ledger is asked for.
    auto* ask = dynamic_cast<app::dialogs::BankLedgerDialog*>(d);
    EXPECT_NE(ask, nullptr);
    if (ask) ask->ledger->setCurrentText("HDFC Bank");
    return int(QDialog::Accepted);
  });
  auto& w = tally_window();
  clock.advance(50);  // the deferred start
  ASSERT_EQ(prompts.seen().size(), 2u);
  EXPECT_EQ(prompts.seen()[0].text,
            "Korvane stopped before the batch of 2 statements was finished (1 done).\n\nGo on with it?");
  EXPECT_EQ(w.opening().batch(), (QStringList{a, b}));
  EXPECT_EQ(w.document().pdf().value_or(""), b);
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 2 of 2 · 1 done");

  // Only the moved file was left to do: nothing is asked, nothing kept.
  window.reset();
  kept("done");
  auto& next = tally_window();
  clock.advance(50);
  EXPECT_EQ(prompts.seen().size(), 2u);
  EXPECT_TRUE(next.opening().batch().isEmpty());
  EXPECT_FALSE(QFile::exists(in_home("batch.json")));
}

// A batch taken up again goes on with the statement that was open when
// Korvane stopped (left at its bank-ledger question, say), not with the next
// one waiting; one kept before the open statement was recorded goes on with
// the first statement waiting.
TEST_F(OpeningTest, AKeptBatchGoesOnWhereItWasLeft) {
  const auto hdfc = [&](const QString& name, const QByteArray& line) {
    return write(name, "HDFC Bank\nDate,Narration,Withdrawal,Deposit,Balance\n" + line);
  };
  const QString a = hdfc("a.csv", "02/04/2024,UPI RENT,200.00,,800.00\n");
  const QString b = hdfc("b.csv", "02/04/2024,UPI TEA,20.00,,980.00\n");
  const QString c = hdfc("c.csv", "03/04/2024,UPI CAB,30.00,,970.00\n");
  struct Case {
    const char* what;
    std::optional<QString> open;
    QString resumed;
  };
  const Case cases[] = {
      {"left at b", b, b},
      {"left at a finished statement", a, c},
      {"kept without the open statement", std::nullopt, c},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Json kept{{"files", Json::array({Json{{"path", a.toStdString()}, {"state", "done"}},
                                     Json{{"path", b.toStdString()}, {"state", "opened"}},
                                     Json{{"path", c.toStdString()}, {"state", "waiting"}}})}};
    if (k.open) kept["open"] = k.open->toStdString();
    window.reset();
    write_home("batch.json", QByteArray::fromStdString(kept.dump()));
    prompts.then(QMessageBox::Yes);
    auto& w = tally_window();
    clock.advance(50);  // the deferred start offers the batch
    EXPECT_EQ(w.document().pdf().value_or(""), k.resumed);
    EXPECT_EQ(Json::parse(read_home("batch.json").toStdString()).value("open", std::string()),
              k.resumed.toStdString())
        << "the batch kept names the statement open now";
  }
}

// A batch taken up again after a stop keeps only what was opened as one: a
// file opened alone later is its own statement, beside the batch, and a file
// that cannot be read is named alone, leaving the statement shown as it was.
TEST_F(OpeningTest, AFileOpenedAloneBesideARestoredBatchIsItsOwnStatement) {
  // Each names its bank, whose one ledger it is matched on.
  const auto hdfc = [&](const QString& name, const QByteArray& line) {
    return write(name, "HDFC Bank\nDate,Narration,Withdrawal,Deposit,Balance\n" + line);
  };
  const QString a = hdfc("a.csv", "02/04/2024,UPI RENT,200.00,,800.00\n");
  const QString b = hdfc("b.csv", "02/04/2024,UPI TEA,20.00,,980.00\n");
  const Json entries = Json::array({Json{{"path", a.toStdString()}, {"state", "waiting"}},
                                    Json{{"path", b.toStdString()}, {"state", "waiting"}}});
  write_home("batch.json", QByteArray::fromStdString(Json{{"files", entries}}.dump()));
  prompts.then(QMessageBox::Yes);
  auto& w = tally_window();
  clock.advance(50);  // the deferred start offers the batch
  ASSERT_EQ(w.opening().batch(), (QStringList{a, b}));
  ASSERT_EQ(w.document().pdf().value_or(""), a);

  const QString c = hdfc("c.csv", "03/04/2024,UPI CAB,30.00,,970.00\n");
  prompts.then(QStringList{c});
  w.opening().open_pdf();
  EXPECT_EQ(w.document().pdf().value_or(""), c);
  EXPECT_EQ(w.opening().batch(), (QStringList{a, b}));
  // The button leads back to the batch, which the open statement is not part of.
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Back to the batch · 0 of 2 done");
  EXPECT_EQ(menu_texts(w.statement_view().b_batch()).mid(0, 2), (QStringList{"○  a.csv", "·  b.csv"}));

  const QString bad = write("notes.pdf", "these are my notes, not a statement\n");
  prompts.then(QStringList{bad}).then(QMessageBox::Ok);
  w.opening().open_pdf();
  EXPECT_TRUE(prompts.seen().back().text.startsWith("Could not open notes.pdf.")) << prompts.seen().back().text;
  EXPECT_FALSE(prompts.seen().back().text.contains("batch")) << prompts.seen().back().text;
  EXPECT_EQ(w.document().pdf().value_or(""), c);
  EXPECT_EQ(w.opening().batch(), (QStringList{a, b}));

  // A file of the batch opened alone is the batch's; several files opened
  // together are a batch of their own.
  prompts.then(QStringList{b});
  w.opening().open_pdf();
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 2 of 2 · 0 done");
  prompts.then(QStringList{c, a});
  w.opening().open_pdf();
  EXPECT_EQ(w.opening().batch(), (QStringList{c, a}));
  EXPECT_EQ(prompts.left(), 0u);
}

TEST_F(OpeningTest, BatchAFileThatCannotBeReadIsNamedMarkedAndTheBatchGoesOn) {
  auto& w = tally_window();
  const QString bad = write("notes.pdf", "these are my notes, not a statement\n");
  const QString a = text_pdf("a.pdf");
  const QString b = plain_csv("b.csv");

  // First in the batch: named, and the next file opens without being asked.
  prompts.then(QMessageBox::Ok);
  w.opening().start_batch({bad, a, b});
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen()[0].text.startsWith("Could not open notes.pdf.")) << prompts.seen()[0].text.toStdString();
  EXPECT_TRUE(prompts.seen()[0].text.endsWith("The batch goes on with a.pdf."));
  EXPECT_EQ(w.document().pdf().value_or(""), a);
  EXPECT_EQ(w.opening().batch_state()[bad], "failed");
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 2 of 3 · 0 done · 1 failed");
  EXPECT_EQ(menu_texts(w.statement_view().b_batch()).mid(0, 3),
            (QStringList{"✖  notes.pdf", "○  a.pdf [x]", "·  b.csv"}));

  // Going on never retries the failed file; once the rest is done, nothing is left.
  w.opening().batch_next();
  EXPECT_EQ(w.document().pdf().value_or(""), b);
  w.opening().batch_state()[a] = "done";
  w.opening().batch_next();
  EXPECT_EQ(w.document().pdf().value_or(""), b);
  EXPECT_EQ(toast_text(), "Every statement in the batch is done.");

  // Second in the batch: the shown statement stays until the next one opens.
  prompts.then(QMessageBox::Ok);
  w.opening().start_batch({a, bad, b});
  EXPECT_EQ(w.document().pdf().value_or(""), a);
  w.opening().batch_next();
  EXPECT_TRUE(prompts.seen().back().text.endsWith("The batch goes on with b.csv."));
  EXPECT_EQ(w.document().pdf().value_or(""), b);

  // Another file opened during the batch is its own statement: the batch
  // and its progress stay as they were.
  const QString c = plain_csv("c.csv");
  prompts.then(QStringList{c});
  w.opening().open_pdf();
  EXPECT_EQ(w.opening().batch(), (QStringList{a, bad, b}));
  EXPECT_EQ(w.opening().batch_state()[bad], "failed");
  EXPECT_EQ(w.document().pdf().value_or(""), c);

  // Alone, the file is still named, and nothing else opens.
  prompts.then(QMessageBox::Ok);
  w.opening().start_batch({bad});
  EXPECT_TRUE(prompts.seen().back().text.startsWith("Could not open notes.pdf."));
  EXPECT_FALSE(prompts.seen().back().text.contains("batch"));
  EXPECT_EQ(w.document().pdf().value_or(""), c);
}

TEST_F(OpeningTest, TheOpenDialogStartsABatchAndRemembersItsFolder) {
  auto& w = tally_window();
  const QString a = text_pdf("a.pdf");
  const QString b = plain_csv("b.csv");
  const QString c = plain_csv("c.csv");
  prompts.then(QStringList{a, b, c});
  w.opening().open_pdf();
  EXPECT_EQ(prompts.seen()[0].kind, "open_files");
  EXPECT_EQ(prompts.seen()[0].title, "Open bank statement(s) - select several for a batch");
  EXPECT_EQ(prompts.seen()[0].text, QDir::homePath());
  EXPECT_EQ(w.opening().batch(), (QStringList{a, b, c}));
  EXPECT_EQ(w.document().session()->pdf, a);
  EXPECT_EQ(w.preferences().settings["last_dir"], QFileInfo(a).absolutePath().toStdString());

  // Changes with nothing left to post lose nothing: no question.
  auto* model = w.line_table().model();
  for (auto& m : model->matches())
    if (model->progress(m) == u"mapped") m.ledger.clear();
  w.document().set_dirty(true);
  prompts.then(ScriptedPrompts::Cancel{});
  w.opening().open_pdf();
  EXPECT_EQ(prompts.seen().back().kind, "open_files");

  // Unposted changes kept in the statement's draft come back with it: no question.
  auto open_line = std::find_if(model->matches().begin(), model->matches().end(),
                                [&](const auto& m) { return model->progress(m) == u"unmapped"; });
  ASSERT_NE(open_line, model->matches().end());
  open_line->ledger = QStringLiteral("Rent");
  open_line->user = true;
  w.document().set_dirty(true);
  prompts.then(ScriptedPrompts::Cancel{});
  w.opening().open_pdf();
  EXPECT_EQ(prompts.seen().back().kind, "open_files");
  QFile draft(w.drafts()._draft_path());
  ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
  EXPECT_TRUE(draft.readAll().contains("\"Rent\""));

  // Changes the draft could not keep are asked about first; No keeps the open statement.
  ASSERT_TRUE(QDir(in_home("drafts")).removeRecursively());
  write_home("drafts", "in the way");
  w.document().set_dirty(true);
  prompts.then(QMessageBox::No);
  w.opening().open_pdf();
  EXPECT_EQ(prompts.seen().back().title, "Open another statement");
  EXPECT_EQ(w.document().session()->pdf, a);
}

// Words searched for in one statement would show the next one as empty.
// The next statement opens on the start view: no search, no status tab or
// direction of the statement before, which could leave its list empty.
TEST_F(OpeningTest, TheNextStatementOpensWithoutTheFiltersOfTheOneBefore) {
  auto& w = tally_window();
  w.opening().load_pdf(text_pdf("a.pdf"));
  w.line_table().search()->setText("no such words");
  ASSERT_EQ(w.line_table().proxy()->text, "no such words");
  w.line_table().chip_btns().at("attention")->click();
  for (QAbstractButton* b : w.line_table().dirs()->buttons())
    if (b->property("key").toString() == "out") b->click();
  ASSERT_EQ(w.line_table().proxy()->status, "attention");
  ASSERT_EQ(w.line_table().proxy()->dir, "out");

  w.opening().load_pdf(plain_csv("b.csv"));
  EXPECT_EQ(w.line_table().search()->text(), "");
  EXPECT_EQ(w.line_table().proxy()->text, "");
  EXPECT_EQ(w.line_table().proxy()->status, "all");
  EXPECT_TRUE(w.line_table().chip_btns().at("all")->isChecked());
  EXPECT_EQ(w.line_table().proxy()->dir, "all");
  EXPECT_EQ(w.line_table().proxy()->prog, "notdone");
  EXPECT_GT(w.line_table().proxy()->rowCount(), 0);

  // The same file opened again opens on the start view too: a tab kept from
  // before would list nothing of the lines not posted.
  w.line_table().chip_btns().at("intally")->click();
  ASSERT_EQ(w.line_table().proxy()->status, "intally");
  w.opening().load_pdf(w.document().pdf().value_or(""));
  EXPECT_EQ(w.line_table().proxy()->status, "all");
  EXPECT_TRUE(w.line_table().chip_btns().at("all")->isChecked());
  EXPECT_EQ(w.line_table().proxy()->prog, "notdone");
  EXPECT_GT(w.line_table().proxy()->rowCount(), 0);
}

class OpeningByHand : public OpeningTest {
 protected:
  OpeningByHand() { app::services::set_job_mode(JobMode::Manual); }
  ~OpeningByHand() override {
    while (app::services::manual_jobs_waiting()) app::services::finish_manual_job();
    app::services::set_job_mode(JobMode::Synchronous);
  }
  // Finishes every job, the ones they start included; returns their titles.
  QStringList finish_all() {
    QStringList titles;
    while (app::services::manual_jobs_waiting()) {
      titles << app::services::manual_job_title();
      app::services::finish_manual_job();
    }
    return titles;
  }
};

TEST_F(OpeningByHand, ASecondOpenDuringAReadWaitsAndAThirdIsRefused) {
  auto& w = tally_window();
  const QString a = text_pdf("a.pdf");
  const QString b = plain_csv("b.csv");
  const QString c = plain_csv("c.csv");
  w.opening().load_pdf(a);
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  w.opening().load_pdf(b);
  EXPECT_EQ(toast_text(), "b.csv opens when the current work finishes");
  w.opening().load_pdf(c);
  EXPECT_EQ(toast_text(), "Still busy - open c.csv when this finishes");
  EXPECT_EQ(app::services::manual_jobs_waiting(), 1u);

  // a is read and matched, then b is read and matched; c never.
  EXPECT_EQ(finish_all(), (QStringList{"a.pdf", "a.pdf", "b.csv", "b.csv"}));
  EXPECT_EQ(w.document().session()->pdf, b);
}

TEST_F(OpeningByHand, ABankLedgerChangeDuringAReadOrMatchIsMatchedAfterIt) {
  auto& w = tally_window();
  const QString a = plain_csv("a.csv");
  w.opening().load_pdf(a);
  finish_all();
  ASSERT_TRUE(w.document().session());

  // During the read of another file: the match that follows it already
  // uses the new ledger, and runs once.
  const QString b = plain_csv("b.csv");
  w.opening().load_pdf(b);
  w.preferences().settings["ledger_by_company"]["Acme Traders"] = "SBI OD";
  w.opening().reanalyse();  // what the bank-ledger box's handler does
  EXPECT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_EQ(finish_all(), (QStringList{"b.csv", "b.csv"}));
  EXPECT_EQ(w.document().session()->pdf, b);
  EXPECT_EQ(w.document().session()->bank_ledger(), "SBI OD");

  // During a match: matched again once it ends.
  w.opening().reanalyse();
  w.preferences().settings["ledger_by_company"]["Acme Traders"] = "HDFC Bank";
  w.opening().reanalyse();
  w.opening().reanalyse();
  EXPECT_EQ(finish_all(), (QStringList{"b.csv", "b.csv"}));
  EXPECT_EQ(w.document().session()->bank_ledger(), "HDFC Bank");
}

// A file with nothing to read says what it is before any question is asked
// (a password, the columns, the bank ledger) and advises nothing a user
// cannot do: an empty file is not opened; a PDF that gives no line opens
// empty, saying why where its lines would be.
TEST_F(OpeningTest, AFileWithNothingToReadSaysWhatItIsBeforeAnyQuestion) {
  auto& w = tally_window();
  change_lists([](auto& l) { l.bank = QStringList{"HDFC Bank", "ICICI Current", "SBI OD"}; });
  const QString before = plain_csv("before.csv");
  prompts.then(choose_ledger("HDFC Bank"));
  w.opening().load_pdf(before);
  ASSERT_EQ(prompts.seen().size(), 1u);

  fixtures::write_text_pdf(file("blank.pdf"), {fixtures::Page{}});
  fixtures::write_text_pdf(file("letter.pdf"), {fixtures::Page{{{"Dear customer, your new cheque book is on its way.", 40, 100}}}});
  const QString empty_text = "The file is empty (0 bytes): there is no statement in it. Download the statement from the bank again.";
  struct Case {
    QString file;
    QString refused;  // the message when the file is not opened; empty: it opens
    QString why;      // what stands where the lines would be
  };
  const Case cases[] = {
      {write("empty.csv", ""), empty_text, {}},
      {write("empty.pdf", ""), empty_text, {}},
      {write("blank.csv", "\n  \n,,\n"),
       "The file holds no rows: there is no statement in it. Download the statement from the bank again.", {}},
      {file("blank.pdf"), {}, "Its pages hold no text, printed or scanned: there is nothing on them to read."},
      {file("letter.pdf"), {},
       "It holds text but no table of transactions: no row reads like the headings of a bank statement's table (a "
       "date, the narration, withdrawals and deposits or an amount, the balance). It may be another kind of document."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
    const std::size_t asked = prompts.seen().size();
    if (!c.refused.isEmpty()) prompts.then(QMessageBox::Ok);
    w.opening().load_pdf(c.file);
    ASSERT_EQ(prompts.seen().size(), asked + (c.refused.isEmpty() ? 0 : 1));
    if (!c.refused.isEmpty()) {
      EXPECT_EQ(prompts.seen().back().text, "Could not open " + QFileInfo(c.file).fileName() + ".\n\n" + c.refused);
      EXPECT_EQ(w.document().pdf().value_or(""), before);
      continue;
    }
    EXPECT_EQ(w.document().session()->pdf, c.file);
    EXPECT_FALSE(w.line_table().no_rows()->isHidden());
    EXPECT_EQ(w.line_table().no_rows_text()->text(), "No lines were read from this statement.\n" + c.why);
    EXPECT_TRUE(w.statement_view().banner()->isHidden());
  }
}

// A file of another kind under a statement's name is named by what its bytes
// are, before any question, and the user is told what to open instead.
TEST_F(OpeningTest, AFileOfAnotherKindIsNamedByWhatItsBytesAre) {
  auto& w = tally_window();
  const auto utf16 = [](const char* name) {
    QByteArray wide;
    for (const char* c = name; *c; ++c) wide.append(*c).append('\0');
    return wide;
  };
  const QByteArray zip_head("PK\x03\x04\x14\0\0\0\x08\0", 10);
  const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  struct Case {
    QString file;
    const char* is;
  };
  const Case cases[] = {
      {write("docx renamed.pdf", zip_head + QByteArray(20, 'x') + "[Content_Types].xml" + QByteArray(40, 'z') +
                                     "word/document.xml" + QByteArray(40, 'z')),
       "a Word document"},
      {write("old word.xls", compound + QByteArray(500, '\0') + utf16("WordDocument") + QByteArray(100, '\0')),
       "a Word document"},
      {write("slides.xlsx", zip_head + QByteArray(20, 'x') + "ppt/presentation.xml"), "a PowerPoint presentation"},
      {write("photo.pdf", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + QByteArray(200, '\x11')),
       "a picture (JPEG)"},
      {write("screenshot.csv", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + QByteArray(100, '\x01')),
       "a picture (PNG)"},
      {write("letter.pdf", "{\\rtf1\\ansi Dear customer}"), "a Word document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
    prompts.then(QMessageBox::Ok);
    w.opening().load_pdf(c.file);
    EXPECT_EQ(prompts.left(), 0u);
    EXPECT_EQ(prompts.seen().back().text,
              "Could not open " + QFileInfo(c.file).fileName() + ".\n\nThe file is " + c.is +
                  ", not a bank statement, whatever its name says: open the bank's PDF or download instead.");
    EXPECT_FALSE(w.document().session());
  }
  // A workbook and a text statement are still read as they always were.
  w.opening().load_pdf(plain_csv("plain.csv"));
  ASSERT_TRUE(w.document().session());
}

// A spreadsheet download that prints its closing balance in a row of its
// own is checked against it, and is not said to lack one.
TEST_F(OpeningTest, ADownloadsClosingBalanceRowIsTheClosingItPrints) {
  auto& w = tally_window();
  w.opening().load_pdf(write("axis.csv",
                             "Tran Date,CHQNO,PARTICULARS,DR,CR,BAL,SOL\n"
                             ",,OPENING BALANCE,,,1000.00,\n"
                             "02-04-2024,,UPI/RENT,200.00,,800.00,1234\n"
                             "03-04-2024,,NEFT/ACME,,500.00,1300.00,1234\n"
                             ",,CLOSING BALANCE,,,1300.00,\n"
                             ",,TRANSACTION TOTAL,200.00,500.00,,\n"));
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().statement()->txns.back()->narration, "NEFT/ACME");
  EXPECT_EQ(w.statement_view().status_pill()->text(), QString::fromUtf8("✓  Closing balance ₹1,300.00 matched   ·  Details"));
}

TEST_F(OpeningTest, AReadFailingOverAPasswordGoesBackOnceThenSaysWhy) {
  auto& w = tally_window();
  // A folder where the file should be: the failure text names it, and so
  // mentions encryption, and the password step lets it through every time.
  const QString bad = file("encrypted.csv");
  ASSERT_TRUE(QDir().mkpath(bad));
  prompts.then(QMessageBox::Ok);
  w.opening().load_pdf(bad);
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen()[0].text.startsWith("Could not open encrypted.csv.\n\n")) << prompts.seen()[0].text.toStdString();
  EXPECT_EQ(w.usage().failed, 2);  // read twice: once more after the password step, then the message
  EXPECT_FALSE(w.document().pdf().has_value());
}

struct PickCase {
  const char* name;
  QString account;
  QStringList ledgers;
  QString box;
  QString chosen;  // empty: nothing chosen
};

class PickLedger : public OpeningTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickLedger, ChoosesOnlyALedgerTheAccountNumberNamesAlone) {
  const PickCase& c = GetParam();
  auto& w = tally_window();
  w.document().set_statement(std::make_shared<zel::models::Statement>());
  w.document().statement()->account_no = c.account;
  // A line read: a statement of none has nothing to post, nor to ask about.
  w.document().statement()->txns.push_back(std::make_shared<zel::models::StatementTxn>());
  change_lists([&](auto& l) { l.bank = c.ledgers; });
  w.tally_session().ledger_box()->setEditText(c.box);
  // Left undecided among several, the statement has no bank ledger until the
  // user answers, asked once the statement is shown, not here.
  const bool undecided = c.chosen.isEmpty() && c.ledgers.size() > 1;
  w.opening().pick_ledger_for_statement();
  EXPECT_TRUE(prompts.seen().empty());
  if (c.chosen.isEmpty()) {
    EXPECT_EQ(w.tally_session().ledger_box()->currentText(), undecided ? QString() : c.box);
    EXPECT_EQ(w.preferences().settings["ledger_by_company"]["Acme Traders"], undecided ? "" : "HDFC Bank");
    EXPECT_TRUE(w.frame().toast->isHidden());
  } else {
    EXPECT_EQ(w.tally_session().ledger_box()->currentText(), c.chosen);
    EXPECT_EQ(w.preferences().settings["ledger_by_company"]["Acme Traders"], c.chosen.toStdString());
    EXPECT_EQ(toast_text(), "Bank ledger '" + c.chosen + "' chosen from the statement's account number.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickLedger,
    ::testing::Values(
        PickCase{"LastFourInTheName", "SB-01234 56789 8752", {"Axis 45678", "HDFC Bank 8752"}, "", "HDFC Bank 8752"},
        PickCase{"LastFourInsideALongerRun", "12348752", {"ICICI 998752001"}, "", "ICICI 998752001"},
        PickCase{"ThreeDigitsOnly", "A-875", {"HDFC 875"}, "", ""},
        PickCase{"TwoLedgersShareTheDigits", "12348752", {"HDFC 8752", "HDFC 8752 OD"}, "HDFC 8752", ""},
        PickCase{"AlreadyInTheBox", "12348752", {"HDFC 8752"}, "HDFC 8752", ""},
        PickCase{"ALongRunInside", "SB-01234 56789 8752", {"Axis 456789"}, "", "Axis 456789"},
        PickCase{"AShortRunInsideIsChance", "SB-01234 56789 8752", {"Axis 45678"}, "", ""},
        PickCase{"ThreeDigitRunsNeverCount", "SB-01234 56789 8752", {"Axis 789"}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Books said to be empty for a statement stay so when it is opened again,
// after a restart too: the question is not asked twice, and Post waits for it
// while it stands.
TEST_F(OpeningTest, BooksSaidToBeEmptyAreNotAskedAboutAgain) {
  tally->update_scenario([](test_support::FakeScenario& s) { s.all_styles = test_support::StyleAnswer::Empty; });
  auto& w = tally_window();
  const QString pdf = text_pdf("fresh books.pdf");
  w.opening().load_pdf(pdf);
  ASSERT_EQ(w.statement_view().banner_btn()->text(), QStringLiteral("Books are empty \u2013 continue"));
  EXPECT_FALSE(w.statement_view().b_post()->isEnabled()) << "Post waits for the banner's question";
  EXPECT_TRUE(w.statement_view().b_post()->toolTip().contains("press 'Books are empty \u2013 continue'"))
      << w.statement_view().b_post()->toolTip().toStdString();
  prompts.then(QMessageBox::Yes);
  w.statement_view().banner_btn()->click();
  EXPECT_TRUE(w.statement_view().banner()->isHidden());

  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "after a restart" : "opened again");
    auto& again = restarted ? restart() : w;
    const std::size_t asked = prompts.seen().size();
    again.opening().load_pdf(pdf);
    ASSERT_TRUE(again.document().session());
    EXPECT_FALSE(again.document().session()->blocked);
    EXPECT_TRUE(again.statement_view().banner()->isHidden()) << again.statement_view().banner_btn()->text().toStdString();
    EXPECT_EQ(prompts.seen().size(), asked);
  }
}

// Each statement decides its own bank ledger: by its account number, by the
// bank its heading names, or by the user when neither tells. One decided
// before never carries over: the statement is read, matched without a ledger
// and shown, then the user is asked once, with no ledger chosen beforehand;
// a closed question leaves it without one, and the banner asks again.
TEST_F(OpeningTest, EachStatementDecidesItsBankLedgerAndTheUserIsAskedOnceWhenNothingDoes) {
  auto& w = tally_window();
  change_lists([](auto& l) { l.bank = QStringList{"HDFC Bank 8752", "SBI Current 1190", "Marrow Co-op 4471"}; });
  const auto csv = [&](const QString& name, const QByteArray& heading) {
    return write(name, heading +
                           "Date,Narration,Withdrawal,Deposit,Balance\n"
                           "02/04/2024,UPI RENT,200.00,,800.00\n"
                           "03/04/2024,NEFT CUSTOMER,,500.00,1300.00\n");
  };
  const auto ledger = [&] { return w.document().session()->bank_ledger(); };

  w.opening().load_pdf(csv("hdfc.csv", "Account No: 50100012348752\n"));
  EXPECT_EQ(ledger(), "HDFC Bank 8752");
  EXPECT_EQ(w.opening().ledger_reason("HDFC Bank 8752"), "chosen from the statement's account number");
  w.opening().load_pdf(csv("sbi.csv", "State Bank of India\n"));
  EXPECT_EQ(ledger(), "SBI Current 1190");
  EXPECT_EQ(w.opening().ledger_reason("SBI Current 1190"), "chosen from the statement's bank (SBI)");
  EXPECT_TRUE(prompts.seen().empty());

  // No account number and no bank: the SBI ledger is not kept, and the
  // question waits until the statement is read, matched and shown.
  const QString plain = plain_csv("plain.csv");
  prompts.then([&](QDialog* d) {
    auto* ask = dynamic_cast<app::dialogs::BankLedgerDialog*>(d);
    EXPECT_NE(ask, nullptr);
    if (!ask) return int(QDialog::Rejected);
    EXPECT_EQ(w.document().session()->pdf, plain);
    EXPECT_EQ(ledger(), QString());
    EXPECT_EQ(ask->chosen(), QString()) << "the ledger of the statement before is not offered";
    EXPECT_FALSE(ask->use->isEnabled());
    ask->ledger->setCurrentText("Marrow Co-op 4471");
    EXPECT_TRUE(ask->use->isEnabled());
    return int(QDialog::Accepted);
  });
  w.opening().load_pdf(plain);
  EXPECT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(ledger(), "Marrow Co-op 4471");
  EXPECT_EQ(w.opening().ledger_reason("Marrow Co-op 4471"), "chosen by you for this statement");
  EXPECT_EQ(w.preferences().settings["ledger_by_company"]["Acme Traders"], "Marrow Co-op 4471");
  // Tally's lists read again (a reconnect) leave the answer standing, unasked.
  w.opening().pick_ledger_for_statement();
  EXPECT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(w.opening().ledger_reason("Marrow Co-op 4471"), "chosen by you for this statement");

  // The question closed: the statement stays without a bank ledger, and
  // posting waits on the banner's button, which asks again.
  prompts.then([](QDialog*) { return int(QDialog::Rejected); });
  w.opening().load_pdf(csv("other.csv", "Savings account\n"));
  EXPECT_EQ(ledger(), QString());
  EXPECT_EQ(w.tally_session().ledger_box()->currentText(), QString());
  EXPECT_FALSE(w.statement_view().banner()->isHidden());
  EXPECT_EQ(w.statement_view().banner_btn()->text(), "Choose ledger");
  prompts.then(QMessageBox::Ok);
  w.posting().do_post();
  EXPECT_TRUE(prompts.seen().back().text.contains("press 'Choose ledger' on the statement page"))
      << prompts.seen().back().text.toStdString();
  prompts.then([](QDialog* d) {
    auto* ask = dynamic_cast<app::dialogs::BankLedgerDialog*>(d);
    if (ask) ask->ledger->setCurrentText("HDFC Bank 8752");
    return int(ask ? QDialog::Accepted : QDialog::Rejected);
  });
  w.statement_view().banner_action()();
  EXPECT_EQ(ledger(), "HDFC Bank 8752");

  // A statement answered for, opened again, is not asked about again.
  const std::size_t asked = prompts.seen().size();
  w.opening().load_pdf(plain);
  EXPECT_EQ(prompts.seen().size(), asked);
  EXPECT_EQ(ledger(), "Marrow Co-op 4471");
  EXPECT_TRUE(w.opening().chosen_by_user("Marrow Co-op 4471"));
  EXPECT_EQ(prompts.left(), 0u);
}

// The bank ledger answered for a statement is kept with its draft: opened
// after a restart, whether the window was closed or the program killed, the
// statement is matched on it unasked, so the user's mappings and its lines in
// Tally show at once, counted alike in the opening note and Recent activity.
class AnswerAfterRestart : public OpeningTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AnswerAfterRestart, TheBankLedgerAnsweredIsNotAskedAgain) {
  const bool closed = GetParam();
  const auto three_banks = [&] {
    change_lists([](auto& l) { l.bank = QStringList{"HDFC Bank", "ICICI Current", "SBI OD"}; });
  };
  auto& w = tally_window();
  three_banks();
  const QString csv = write("charges.csv",
                            "Date,Narration,Withdrawal,Deposit,Balance\n"
                            "01/04/2024,Opening balance,,,1000.00\n"
                            "09/04/2024,BANK CHARGES,118.00,,882.00\n"
                            "10/04/2024,UPI RENT,200.00,,682.00\n");
  prompts.then(choose_ledger("HDFC Bank"));
  w.opening().load_pdf(csv);
  ASSERT_EQ(prompts.seen().size(), 1u);
  ASSERT_EQ(w.document().session()->bank_ledger(), "HDFC Bank");
  auto& rent = w.line_table().model()->matches().back();
  rent.ledger = QStringLiteral("Rent");
  rent.vch_type = QStringLiteral("Payment");
  rent.user = true;
  w.statement_view().update_counts();
  if (closed) w.close();

  auto& again = restart();
  three_banks();
  again.opening().load_pdf(csv);
  EXPECT_EQ(prompts.seen().size(), 1u) << "asked again";
  EXPECT_EQ(again.document().session()->bank_ledger(), "HDFC Bank");
  EXPECT_EQ(again.opening().ledger_reason("HDFC Bank"), "chosen by you for this statement");
  EXPECT_EQ(again.line_table().model()->matches().back().ledger, "Rent");
  const app::rows::Done progress = again.line_table().model()->done();
  EXPECT_EQ(progress.done, 1) << "the bank charges are in Tally";
  EXPECT_TRUE(again.statement_view().open_flag().first.endsWith(" - 1 of 2 done, your work is restored"))
      << again.statement_view().open_flag().first.toStdString();
  const auto recent = app::workspace::history(again.preferences().settings);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(app::workspace::state(recent.front()).first, QString::fromUtf8("Partial · 1 of 2 done"));
}

INSTANTIATE_TEST_SUITE_P(Restarts, AnswerAfterRestart, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Closed" : "Killed"); });

TEST_F(OpeningByHand, AFailedReadSentBackToThePasswordStepKeepsTheLoadThatWaits) {
  auto& w = tally_window();
  const QString bad = file("encrypted.csv");
  ASSERT_TRUE(QDir().mkpath(bad));
  const QString b = plain_csv("b.csv");
  w.opening().load_pdf(bad);
  w.opening().load_pdf(b);
  prompts.then(QMessageBox::Ok);
  EXPECT_EQ(finish_all(), (QStringList{"encrypted.csv", "encrypted.csv", "b.csv", "b.csv"}));
  EXPECT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(w.document().session()->pdf, b);
}

TEST_F(OpeningTest, AnalysingTheSameStatementAgainKeepsItsRunFolder) {
  auto& w = tally_window();
  const QString pdf = text_pdf("june.pdf");
  w.opening().start_batch({pdf});
  ASSERT_TRUE(w.document().session());
  const QString folder = w.document().session()->out_dir;
  ASSERT_TRUE(QDir(folder).exists());
  w.opening().reanalyse();
  w.opening().reanalyse();
  EXPECT_EQ(w.document().session()->out_dir, folder);
  QDir base(QFileInfo(folder).absolutePath());
  EXPECT_EQ(base.entryList({"june_*"}, QDir::Dirs).size(), 1);

  // Another statement has its own.
  const QString other = text_pdf("july.pdf", 2);
  w.opening().load_pdf(other);
  EXPECT_NE(w.document().session()->out_dir, folder);

  // Opened again, the first goes on in the folder it had.
  w.opening().load_pdf(pdf);
  EXPECT_EQ(w.document().session()->out_dir, folder);
  EXPECT_EQ(base.entryList({"june_*"}, QDir::Dirs).size(), 1);
}
