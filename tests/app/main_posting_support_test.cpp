// The diagnostics box, sending logs at once, the Tally diagnosis, usage
// ticks and closing the window.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/diag/diag.h"
#include "app/main/main_window.h"
#include "app/rows/columns.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/steps_bar.h"
#include "app/widgets/toast.h"
#include "tests/support/fake_support.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"

namespace {

// Clicks the box's button with this text and returns the box's result.
std::function<int(QDialog*)> click(const QString& text) {
  // The text is captured by value because the handler runs later, when the box opens, after
  // click() has returned.
  return [text](QDialog* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    EXPECT_NE(box, nullptr);
    // A failed EXPECT does not end the function, so this return keeps the null pointer from being
    // used below.
    if (!box) return 0;
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Use Standard")) << "Return never consents";
    // The match is on the exact text; if no button has it, nothing is clicked.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == text) b->click();
    return box->result();
  };
}

QString setting(const app::main::MainWindow& w, const char* key) {
  const auto& settings = w.preferences().settings;
  // "-" stands for a setting that was never written, which keeps it apart from one stored as an
  // empty string. Tests below rely on that difference. The stored value has to be a string.
  return settings.contains(key) ? QString::fromStdString(settings.at(key).get<std::string>()) : QStringLiteral("-");
}

}  // namespace

class PostingSupport : public WindowTest {
 protected:
  // The window is not shown: its resize event is sent by hand.
  static void resized(app::main::MainWindow& w, int width, int height) {
    // Qt holds back the resize event of a hidden widget until it is shown, so resize() alone would
    // leave the layout as it was.
    w.resize(width, height);
    QResizeEvent event(w.size(), QSize());
    // sendEvent() delivers before it returns, so the event may live on the stack and the new
    // layout can be checked straight away.
    QCoreApplication::sendEvent(&w, &event);
  }
};

TEST_F(PostingSupport, TheLevelIsChosenWithConsentAndEscapeMeansStandard) {
  auto& w = open_window();
  prompts.then(click(QStringLiteral("I agree - use Detailed")));
  w.diagnostics_dialog();
  EXPECT_EQ(setting(w, "diag_level"), QStringLiteral("detailed"));
  // The consent is stored as the time it was given, taken from the tests' fixed clock.
  EXPECT_EQ(setting(w, "diag_consent"), QStringLiteral("2026-12-17T10:00:00"));

  prompts.then([](QDialog*) { return 0; });  // Escape: no button clicked
  w.diagnostics_dialog();
  EXPECT_EQ(setting(w, "diag_level"), QStringLiteral("standard"));
  // Falling back to Standard empties the consent and does not remove it: a missing key would read
  // "-".
  EXPECT_EQ(setting(w, "diag_consent"), QString());
}

TEST_F(PostingSupport, SendLogsNowSendsTheWaitingBatchesAtOnce) {
  auto& w = open_window();
  test_support::FakeSupport support;
  // The logger gets the fake server's key and address and a folder under the test's own, so its
  // batches go to the fake.
  const auto logger = app::diag::setup_with_key(
      support.public_hex(), std::filesystem::path(tmp.path().toStdString()) / "diag", "1.0", "standard",
      support.base_url(), [] { return app::diag::Identity{"m", "a", "k"}; });
  // This one event makes up the one batch that the toast counts.
  logger->event(QStringLiteral("statement_read"), {{"pages", 2}});
  prompts.then(click(QStringLiteral("Send logs now")));
  w.diagnostics_dialog();
  EXPECT_EQ(w.frame().toast->msg->text(), QStringLiteral("1 log batch(es) sent."));
  EXPECT_EQ(setting(w, "diag_level"), QStringLiteral("-")) << "the level is left alone";
  logger->close();
}

// Where logs are never sent, the box offers no button that would do nothing
// and says why instead.
TEST_F(PostingSupport, WithoutSendingTheBoxSaysSoAndOffersNoSendButton) {
  auto& w = open_window();
  struct Case {
    const char* what;
    // No value means that there is no server to send to. The key is the same in both cases, so the
    // server alone decides what the box offers.
    std::optional<QString> server;
    bool sends;
  };
  test_support::FakeSupport support;
  const std::vector<Case> cases = {
      {"no support server", std::nullopt, false},
      {"a support server", support.base_url(), true},
  };
  for (const Case& c : cases) {
    QTemporaryDir folder;
    const auto logger = app::diag::setup_with_key(support.public_hex(), std::filesystem::path(folder.path().toStdString()),
                                                  "1.0", "standard", c.server,
                                                  [] { return app::diag::Identity{"m", "a", "k"}; });
    QStringList buttons;
    QString text;
    // The buttons and text are copied out while the box is open, and checked after the dialog has
    // returned.
    prompts.then([&](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      text = box->text();
      return 0;
    });
    w.diagnostics_dialog();
    EXPECT_EQ(buttons.contains("Send logs now"), c.sends) << c.what;
    EXPECT_EQ(text.contains("Sending logs to support is off on this installation: they stay on this computer."),
              !c.sends)
        << c.what;
    // The logger is closed while its folder still exists; the folder is removed at the end of each
    // round.
    logger->close();
  }
}

TEST_F(PostingSupport, TheDiagnosisRunsOverTheStatementsDatesAndSaysWhereTheRepliesAre) {
  auto& w = open_window();
  test_support::FakeTally tally;
  QTemporaryDir out;
  w.preferences().cfg["tally"]["url"] = tally.url().toStdString();
  w.preferences().cfg["output_dir"] = out.path().toStdString();
  // diagnose() is not handed this box: the object name and its place under the settings page are
  // the link between them. The page owns it.
  auto* box = new QPlainTextEdit(w.frame().page_settings);
  box->setObjectName(QStringLiteral("diag_out"));
  w.diagnose();
  // The folder is named after the fixed clock, 17 December 2026 at 10:00:00.
  const QString folder = QDir(out.path()).filePath(QStringLiteral("diag_20261217_100000"));
  EXPECT_TRUE(box->toPlainText().endsWith(QStringLiteral("\n\nTally's replies are saved in ") +
                                          QDir::toNativeSeparators(folder) +
                                          QStringLiteral(" - send the folder to support with this text.")))
      << box->toPlainText();
  EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral(
      "Each way of reading vouchers from Tally, as Tally answered it:\n1. Day Book, as TallyPrime exports it: ")))
      << box->toPlainText();
  const auto requests = tally.requests();
  ASSERT_FALSE(requests.empty());
  // No statement is open, so the period is counted from today: 12 days left in August, 30 in
  // September, 31 in October, 30 in November and 17 in December make 120.
  EXPECT_TRUE(requests.front().text().contains(QStringLiteral("19-Aug-2026"))) << "120 days back from today";

  w.preferences().cfg["tally"]["url"] = "http://example.com:9000";
  // The second run replaces the text of the first, so the error stands at the very start of the
  // box.
  w.diagnose();
  EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral("ERROR: "))) << box->toPlainText();
}

TEST_F(PostingSupport, ClosingSavesNothingItCannotAndStillCloses) {
  auto& w = open_window();
  QCloseEvent close;
  w.closeEvent(&close);
  // A new event starts out accepted, so this shows that the window did not refuse to close.
  EXPECT_TRUE(close.isAccepted());
}

TEST_F(PostingSupport, EveryThirtiethTickWritesUsageAndInputCountsAsActivity) {
  auto& w = open_window();
  // 59 ticks pass the thirtieth and stop one short of the sixtieth; the count below shows that it
  // does not start again at 30.
  for (int i = 0; i < 59; ++i) w.usage_tick();
  EXPECT_EQ(w.usage_ticks(), 59);
  // With the stamp at zero, any input that counts shows as a larger value. The mouse move must
  // leave it at zero, the key press must not.
  w.usage().last_input = 0;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_FALSE(w.eventFilter(&w, &move));
  EXPECT_EQ(w.usage().last_input, 0);
  EXPECT_FALSE(w.eventFilter(&w, &press)) << "the filter never keeps an event while nothing runs";
  EXPECT_GT(w.usage().last_input, 0);
}

// The statement page compacts itself step by step as the window shrinks.
TEST_F(PostingSupport, TheLayoutFollowsTheWindowsSizeAtEachThreshold) {
  auto& w = open_window();
  ASSERT_NE(w.statement_view().c_kvs(), nullptr);
  struct Case {
    int width, height;
    int level;
    bool short_pill, mode_shown, kvs_shown, captions;
  };
  // Neighbouring sizes sit on both sides of a limit: 1700 and 1699 for the first compact level,
  // 1300 and 1299 for the Mode column. From 1250 x 860 to 1249 x 859 both sides shrink at once, so
  // that pair does not tell which of them counts. The step back up to 1300 shows that hidden parts
  // return.
  const std::vector<Case> cases = {
      {1700, 900, 0, false, true, true, true},  {1699, 900, 1, false, true, true, true},
      {1250, 860, 1, false, false, true, false}, {1249, 859, 2, true, false, false, false},
      {1300, 900, 1, false, true, true, false}, {1299, 900, 1, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.width).arg(c.height).toStdString());
    resized(w, c.width, c.height);
    EXPECT_EQ(w.statement_view().steps()->compact, c.level);
    EXPECT_EQ(w.statement_view().status_pill()->property("short").toBool(), c.short_pill);
    EXPECT_EQ(w.line_table().table()->horizontalHeader()->isSectionHidden(app::rows::C_MODE), !c.mode_shown);
    EXPECT_EQ(!w.statement_view().c_kvs()->isHidden(), c.kvs_shown);
    // The two cards take turns: c_diff is shown exactly when c_kvs is hidden.
    EXPECT_EQ(!w.statement_view().c_diff()->isHidden(), !c.kvs_shown);
    EXPECT_EQ(!w.statement_view().c_total()->s->isHidden(), c.kvs_shown);
    for (QLabel* caption : w.frame().ctx_labels) EXPECT_EQ(!caption->isHidden(), c.captions);
  }

  // A Mode column the user hid stays hidden at any width.
  w.preferences().settings["columns"] = {{"hidden", {app::rows::C_MODE}}};
  // The setting was changed after the last layout, so another resize is needed to apply it. At
  // 1800 the width alone would show the column, which leaves the user's choice as the reason it is
  // hidden.
  resized(w, 1800, 900);
  EXPECT_TRUE(w.line_table().table()->horizontalHeader()->isSectionHidden(app::rows::C_MODE));
}
