// The mark a development run shows when it talks to the demo Tally that
// tools/run started in place of TallyPrime.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/tally_session/tally_session.h"
#include "tests/support/window_fixture.h"

namespace {

// Sets KORVANE_DEMO_TALLY for one window's life, as tools/run does.
class DemoTallyEnv {
 public:
  // Members are initialised before the body runs, so the old value is saved before qputenv
  // replaces it. had_ is kept apart because qgetenv gives an empty array both for an unset
  // variable and for an empty one.
  explicit DemoTallyEnv(const QByteArray& value) : had_(qEnvironmentVariableIsSet(NAME)), saved_(qgetenv(NAME)) {
    qputenv(NAME, value);
  }
  ~DemoTallyEnv() {
    if (had_) qputenv(NAME, saved_);
    else qunsetenv(NAME);
  }

 private:
  static constexpr const char* NAME = "KORVANE_DEMO_TALLY";
  bool had_;
  QByteArray saved_;
};

}  // namespace

TEST_F(WindowTest, DemoTallyMarkSitsOnTheTallyChipWhenTheRunStartedTheDemo) {
  // Set before the window opens, so that the variable is in place while the window is built.
  DemoTallyEnv demo("1");
  app::main::MainWindow& w = open_window();
  auto* mark = w.findChild<QLabel*>(QStringLiteral("DemoTallyMark"));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->text(), QStringLiteral("Demo Tally - not your books"));
  EXPECT_TRUE(mark->isVisibleTo(&w));
  w.show();
  const QRect chip = w.tally_session().conn_pill()->geometry();
  // The two geometries can be compared only because both widgets have the same parent.
  EXPECT_EQ(mark->parentWidget(), w.tally_session().conn_pill()->parentWidget());
  EXPECT_LT(mark->geometry().right(), chip.left());
  // QRect::right() is left + width - 1, so touching widgets differ by 1 and a difference of 8
  // leaves 7 free pixels.
  EXPECT_LE(chip.left() - mark->geometry().right(), 8) << "right beside the chip";
  EXPECT_NEAR(mark->geometry().center().y(), chip.center().y(), 1) << "on one line with the chip";
}

TEST_F(WindowTest, DemoTallyMarkIsAbsentWithoutTheDemo) {
  for (const QByteArray& value : {QByteArray(), QByteArray("0"), QByteArray("yes")}) {
    SCOPED_TRACE(value.constData());
    DemoTallyEnv demo(value);
    app::main::MainWindow& w = open_window();
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("DemoTallyMark")), nullptr);
    // Closes this window while its value is still set, so the next round builds a new one.
    window.reset();
  }
}
