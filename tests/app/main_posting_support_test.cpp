// The diagnostics box, sending logs at once, the Tally diagnosis, usage
// ticks and closing the window.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/diag/diag.h"
#include "app/main/main_window.h"
#include "app/widgets/toast.h"
#include "tests/support/fake_support.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"

namespace {

// Clicks the box's button with this text and returns the box's result.
std::function<int(QDialog*)> click(const QString& text) {
  return [text](QDialog* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    EXPECT_NE(box, nullptr);
    if (!box) return 0;
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Use Standard")) << "Return never consents";
    for (QAbstractButton* b : box->buttons())
      if (b->text() == text) b->click();
    return box->result();
  };
}

QString setting(const app::main::MainWindow& w, const char* key) {
  return w.settings.contains(key) ? QString::fromStdString(w.settings.at(key).get<std::string>()) : QStringLiteral("-");
}

}  // namespace

class PostingSupport : public WindowTest {};

TEST_F(PostingSupport, TheLevelIsChosenWithConsentAndEscapeMeansStandard) {
  auto& w = open_window();
  prompts.then(click(QStringLiteral("I agree - use Detailed")));
  w.diagnostics_dialog();
  EXPECT_EQ(setting(w, "diag_level"), QStringLiteral("detailed"));
  EXPECT_EQ(setting(w, "diag_consent"), QStringLiteral("2026-12-17T10:00:00"));

  prompts.then([](QDialog*) { return 0; });  // Escape: no button clicked
  w.diagnostics_dialog();
  EXPECT_EQ(setting(w, "diag_level"), QStringLiteral("standard"));
  EXPECT_EQ(setting(w, "diag_consent"), QString());
}

TEST_F(PostingSupport, SendLogsNowSendsTheWaitingBatchesAtOnce) {
  auto& w = open_window();
  test_support::FakeSupport support;
  const auto logger = app::diag::setup_with_key(
      support.public_hex(), std::filesystem::path(tmp.path().toStdString()) / "diag", "1.0", "standard",
      support.base_url(), [] { return app::diag::Identity{"m", "a", "k"}; });
  logger->event(QStringLiteral("statement_read"), {{"pages", 2}});
  prompts.then(click(QStringLiteral("Send logs now")));
  w.diagnostics_dialog();
  EXPECT_EQ(w.toast->msg->text(), QStringLiteral("1 log batch(es) sent."));
  EXPECT_EQ(setting(w, "diag_level"), QStringLiteral("-")) << "the level is left alone";
  logger->close();
}

TEST_F(PostingSupport, TheDiagnosisRunsOverTheStatementsDatesAndSaysWhereTheRepliesAre) {
  auto& w = open_window();
  test_support::FakeTally tally;
  QTemporaryDir out;
  w.cfg["tally"]["url"] = tally.url().toStdString();
  w.cfg["output_dir"] = out.path().toStdString();
  auto* box = new QPlainTextEdit(w.page_settings);
  box->setObjectName(QStringLiteral("diag_out"));
  w.diagnose();
  const QString folder = QDir(out.path()).filePath(QStringLiteral("diag_20261217_100000"));
  EXPECT_TRUE(box->toPlainText().endsWith(QStringLiteral("\n\nReplies saved in ") + folder)) << box->toPlainText();
  EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral("daybook_prime: "))) << box->toPlainText();
  const auto requests = tally.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(requests.front().text().contains(QStringLiteral("19-Aug-2026"))) << "120 days back from today";

  w.cfg["tally"]["url"] = "http://example.com:9000";
  w.diagnose();
  EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral("ERROR: "))) << box->toPlainText();
}

TEST_F(PostingSupport, ClosingSavesNothingItCannotAndStillCloses) {
  auto& w = open_window();
  QCloseEvent close;
  w.closeEvent(&close);
  EXPECT_TRUE(close.isAccepted());
}

TEST_F(PostingSupport, EveryThirtiethTickWritesUsageAndInputCountsAsActivity) {
  auto& w = open_window();
  for (int i = 0; i < 59; ++i) w._usage_tick();
  EXPECT_EQ(w._usage_n, 59);
  w.usage.last_input = 0;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_FALSE(w.eventFilter(&w, &move));
  EXPECT_EQ(w.usage.last_input, 0);
  EXPECT_FALSE(w.eventFilter(&w, &press)) << "the filter never keeps an event while nothing runs";
  EXPECT_GT(w.usage.last_input, 0);
}
