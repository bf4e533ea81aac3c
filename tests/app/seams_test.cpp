#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <gtest/gtest-spi.h>

#include "tests/support/manual_clock.h"
#include "tests/support/scripted_prompts.h"

using app::services::app_clock;
using app::services::prompts;

namespace {

// advance(150) reaches the timer at 100 but not the one at 300; the second call passes 200, where
// the cancelled one must stay silent.
TEST(ManualClockSeam, TimersRunInTimeOrderOnlyWhenTimeMoves) {
  ManualClock manual;
  QStringList ran;
  app_clock().single_shot(300, nullptr, [&] { ran << "late"; });
  app_clock().single_shot(100, nullptr, [&] { ran << "early"; });
  const auto cancelled = app_clock().single_shot(200, nullptr, [&] { ran << "cancelled"; });
  app_clock().cancel(cancelled);
  EXPECT_TRUE(ran.isEmpty());
  manual.advance(150);
  EXPECT_EQ(ran, QStringList{"early"});
  EXPECT_EQ(app_clock().monotonic_ms(), 150);
  manual.advance(1000);
  EXPECT_EQ(ran, (QStringList{"early", "late"}));
  EXPECT_EQ(app_clock().today(), QDate(2026, 12, 17));
}

TEST(ManualClockSeam, TimerOfAGoneContextDoesNotRun) {
  ManualClock manual;
  bool ran = false;
  auto* context = new QObject;
  app_clock().single_shot(10, context, [&] { ran = true; });
  delete context;
  manual.advance(20);
  EXPECT_FALSE(ran);
}

TEST(ManualClockSeam, ATimerSetByATimerRunsWhenItFallsDue) {
  ManualClock manual;
  QList<qint64> at;
  app_clock().single_shot(10, nullptr, [&] {
    // Inside a timer the clock reads its due time, 10, not the 100 it is heading for, so the inner
    // timer falls due at 20 within the same advance().
    at << app_clock().monotonic_ms();
    app_clock().single_shot(10, nullptr, [&] { at << app_clock().monotonic_ms(); });
  });
  manual.advance(100);
  EXPECT_EQ(at, (QList<qint64>{10, 20}));
}

TEST(ScriptedPromptsSeam, AnswersInOrderAndRecordsWhatWasAsked) {
  ScriptedPrompts script;
  // Each prompt uses up one answer. Cancel gives nullopt, which is not an empty text, and a
  // function gets the dialog and supplies its result.
  script.then(QMessageBox::Yes).then(QString("secret")).then(ScriptedPrompts::Cancel{}).then([](QDialog* d) {
    d->setWindowTitle("worked");
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(prompts().ask_yes_no(nullptr, "Delete?", "Delete 3 lines?"));
  EXPECT_EQ(prompts().text(nullptr, {.title = "Password", .label = "Password:"}), QString("secret"));
  EXPECT_EQ(prompts().text(nullptr, {.title = "Name", .label = "Name:"}), std::nullopt);
  QDialog dialog;
  EXPECT_EQ(prompts().exec(&dialog), QDialog::Accepted);
  EXPECT_EQ(dialog.windowTitle(), "worked");
  ASSERT_EQ(script.seen().size(), 4u);
  EXPECT_EQ(script.seen()[0].text, "Delete 3 lines?");
  EXPECT_EQ(script.seen()[0].icon, QMessageBox::Question);
}

TEST(ScriptedPromptsSeam, AnUnexpectedPromptFailsTheTestWithItsText) {
  // The macro passes only if the block raises exactly one non-fatal failure containing the text.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts script;
        prompts().warning(nullptr, "Tally", "Tally is not running");
      },
      "Tally is not running");
}

}  // namespace
