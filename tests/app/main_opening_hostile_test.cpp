// Files that would keep the window waiting: a PDF whose page tree holds
// itself, one that claims more pages than any file could hold, a spreadsheet
// of gigabytes. Each open runs beside the window, ends within what the file
// holds, and can be cancelled by Escape or the overlay's button.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/opening/opening.h"
#include "app/services/job_gate.h"
#include "app/widgets/overlay.h"
#include "zel/pdf/pdf_probe.h"
#include "tests/app/main_opening_support.h"
#include "tests/support/hostile_pdfs.h"
#include "tests/support/probe_stand_ins.h"
#include "tests/support/qt_print.h"

using app::services::JobMode;

namespace {

class HostileFiles : public OpeningTest {
 protected:
  ~HostileFiles() override {
    while (app::services::manual_jobs_waiting()) app::services::finish_manual_job();
    app::services::set_job_mode(JobMode::Synchronous);
  }


  // Waits for the job holding the gate to end (it runs on a thread of its own).
  static void wait_for_the_gate(app::main::MainWindow& w) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.job_gate().gate_busy(); }, 120000)) << "the open never ended";
  }

  static void press_escape(app::main::MainWindow& w) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.centralWidget(), &escape);
  }
};

// A file of `size` bytes that takes no room on the disk.
void write_sparse_csv(const QString& path, qint64 size) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Date,Narration,Withdrawal,Deposit,Balance\n");
  ASSERT_TRUE(f.resize(size));
}

struct HostileFile {
  const char* name;
  std::function<void(const QString& path)> make;
  // What the user is told: the start of the error box's text, or, for a file
  // that opens, the note the statement carries. `name`: the file's.
  const char* refusal;
  const char* note;
};

TEST_F(HostileFiles, EachOpensBesideTheWindowAndEndsWithinWhatTheFileHolds) {
  const HostileFile files[] = {
      {"circle.pdf", [](const QString& path) { test_support::write_bytes(path, test_support::page_tree_holding_itself()); },
       "Could not open circle.pdf.\n\nThe PDF could not be opened - it is damaged: its list of pages contains itself.",
       nullptr},
      {"damaged.pdf",
       [](const QString& path) { test_support::write_bytes(path, test_support::page_tree_through_damage()); },
       "Could not open damaged.pdf.\n\nThe PDF could not be opened - it is damaged: a part of its list of pages "
       "cannot be read.",
       nullptr},
      {"claims.pdf",
       [](const QString& path) { test_support::write_bytes(path, test_support::one_page_claiming(2147483647)); },
       nullptr, "The PDF claims 2147483647 pages but holds 1; only the pages it holds were read."},
      {"huge.csv", [](const QString& path) { write_sparse_csv(path, qint64(2) << 30); },
       "Could not open huge.csv.\n\nhuge.csv is 2048 MB, larger than the 20 MB Korvane reads", nullptr},
  };
  auto& w = tally_window();
  app::services::set_job_mode(JobMode::Threads);
  for (const HostileFile& f : files) {
    SCOPED_TRACE(f.name);
    const QString path = file(f.name);
    f.make(path);
    if (f.refusal) prompts.then(QMessageBox::Ok);
    w.opening().load_pdf(path);
    // Back at once: the file is looked at on the job's thread, not here.
    EXPECT_TRUE(w.job_gate().gate_busy());
    wait_for_the_gate(w);
    if (f.refusal) {
      ASSERT_FALSE(prompts.seen().empty());
      EXPECT_TRUE(prompts.seen().back().text.startsWith(QString::fromUtf8(f.refusal))) << prompts.seen().back().text;
      EXPECT_NE(w.document().pdf().value_or(QString()), path);
    } else {
      ASSERT_EQ(w.document().pdf().value_or(QString()), path);
      EXPECT_EQ(w.document().statement()->pages, 1);
      EXPECT_TRUE(w.document().statement()->warnings.contains(QString::fromUtf8(f.note)))
          << w.document().statement()->warnings.join(" | ");
    }
  }
  // Told once each, and never about a C++ exception.
  for (const auto& seen : prompts.seen()) EXPECT_FALSE(seen.text.contains("std::")) << seen.text;
}

// Cancelled, by Escape or the overlay's button, the window is back as it was
// at once: nothing of the file is shown, nothing is said but that it was
// cancelled, and the read that ends later changes nothing.
TEST_F(HostileFiles, AnOpenIsCancelledByEscapeOrTheButtonAndWhatItReadsLaterChangesNothing) {
  auto& w = tally_window();
  const QString shown = plain_csv("shown.csv");
  w.opening().load_pdf(shown);
  ASSERT_EQ(w.document().pdf().value_or(QString()), shown);
  const auto session = w.document().session();
  const QString claims = file("claims.pdf");
  test_support::write_bytes(claims, test_support::one_page_claiming(2147483647));

  const std::pair<const char*, std::function<void()>> ways[] = {
      {"escape", [&] { press_escape(w); }},
      {"button", [&] { w.busy()->cancel_button->click(); }},
  };
  app::services::set_job_mode(JobMode::Manual);
  for (const auto& [way, cancel] : ways) {
    SCOPED_TRACE(way);
    w.opening().load_pdf(claims);
    ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
    ASSERT_FALSE(w.busy()->isHidden());
    EXPECT_FALSE(w.busy()->cancel_button->isHidden());
    cancel();
    EXPECT_TRUE(w.busy()->isHidden());
    EXPECT_EQ(toast_text(), "Opening claims.pdf was cancelled.");
    EXPECT_FALSE(w.drafts().paused());
    // The job runs on to its end; nothing it found is shown or said.
    app::services::finish_manual_job();
    EXPECT_FALSE(w.job_gate().gate_busy());
    EXPECT_EQ(w.document().session(), session);
    EXPECT_EQ(w.document().pdf().value_or(QString()), shown);
  }
  EXPECT_TRUE(prompts.seen().empty());

  // A job that cannot be cancelled offers nothing, and Escape leaves it be.
  w.opening().reanalyse();
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_TRUE(w.busy()->cancel_button->isHidden());
  press_escape(w);
  EXPECT_FALSE(w.busy()->isHidden());
  app::services::finish_manual_job();
}

// In threads too: cancelled while the job runs, its end changes nothing.
TEST_F(HostileFiles, ACancelledOpenOnItsThreadEndsUnseen) {
  auto& w = tally_window();
  const QString claims = file("claims.pdf");
  test_support::write_bytes(claims, test_support::one_page_claiming(2147483647));
  app::services::set_job_mode(JobMode::Threads);
  w.opening().load_pdf(claims);
  press_escape(w);
  EXPECT_TRUE(w.busy()->isHidden());
  wait_for_the_gate(w);
  EXPECT_FALSE(w.document().pdf().has_value());
  EXPECT_TRUE(prompts.seen().empty());
}

#ifndef KORVANE_DELIVERED
// A PDF that keeps PDFium going in a way no look at the file up front knows
// (a stand-in check program that never answers plays it; only a development
// build takes one): the check is killed when the file's time is up, or at
// once when the open is cancelled; the file is refused or forgotten, and the
// next file opens.
TEST_F(HostileFiles, APdfWhoseCheckNeverEndsIsRefusedAtItsBoundOrCancelledAndTheNextFileOpens) {
  auto& w = tally_window();
  const QString stuck = text_pdf("stuck.pdf");
  app::services::set_job_mode(JobMode::Threads);
  const auto next_opens = [&](const QString& next) {
    w.opening().load_pdf(next);
    wait_for_the_gate(w);
    EXPECT_EQ(w.document().pdf().value_or(QString()), next);
  };
  {
    SCOPED_TRACE("at its bound");
    const test_support::ProbeStandIn probe("exec sleep 600");
    const test_support::ProbeNamed named(probe.program());
    prompts.then(QMessageBox::Ok);
    w.opening().load_pdf(stuck);
    EXPECT_TRUE(w.job_gate().gate_busy());
    wait_for_the_gate(w);
    EXPECT_TRUE(probe.ended());
    ASSERT_EQ(prompts.seen().size(), 1u);
    const int seconds = zel::pdf_probe::bound_ms(QFileInfo(stuck).size()) / 1000;
    EXPECT_EQ(prompts.seen().back().text.toStdString(),
              QStringLiteral("Could not open stuck.pdf.\n\nThe PDF could not be opened - it is damaged: it did not "
                             "finish opening within %1 seconds.")
                  .arg(seconds)
                  .toStdString());
    EXPECT_FALSE(w.document().pdf().has_value());
  }
  next_opens(text_pdf("next.pdf", 2));
  {
    SCOPED_TRACE("cancelled");
    const test_support::ProbeStandIn probe("exec sleep 600");
    const test_support::ProbeNamed named(probe.program());
    w.opening().load_pdf(stuck);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.started(); }, 10000));
    press_escape(w);
    EXPECT_TRUE(w.busy()->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.job_gate().gate_busy(); }, 3000)) << "the check outlived its cancel";
    EXPECT_TRUE(probe.ended());
  }
  next_opens(text_pdf("after.pdf", 3));
  EXPECT_EQ(prompts.seen().size(), 1u);
}
#endif

}  // namespace
