// A question that appears while the user types is not answered by the keys on
// their way; once the keyboard has been quiet a moment, keys answer it.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/services/key_guard.h"
#include "tests/support/manual_clock.h"

using app::services::KeyGuard;

namespace {

// Where a key typed at the box goes.
QWidget* key_target(QMessageBox& box) { return box.focusWidget() ? box.focusWidget() : &box; }

// Whether a button of the box was picked (a letter presses it, Return clicks it).
bool picked(QMessageBox& box) {
  for (QAbstractButton* b : box.buttons())
    if (b->isDown()) return true;
  return box.clickedButton() != nullptr || box.isHidden();
}

}  // namespace

TEST(KeyGuard, KeysTypedAsTheQuestionAppearsPickNoButtonUntilTheKeyboardRests) {
  const struct {
    const char* name;
    Qt::Key key;
  } cases[] = {{"a button's letter", Qt::Key_N}, {"Return", Qt::Key_Return}, {"Space", Qt::Key_Space}};
  for (const auto& c : cases) {
    ManualClock clock;
    QMessageBox box(QMessageBox::Question, "Open another statement", "Open another anyway?",
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.show();
    box.button(QMessageBox::No)->setFocus();
    const KeyGuard guard(&box);

    QTest::keyClick(key_target(box), c.key);
    EXPECT_FALSE(picked(box)) << c.name << ": typed as it appeared";
    // Typing on keeps the keys away from the box.
    for (int i = 0; i < 3; ++i) {
      clock.advance(KeyGuard::QUIET_MS - 100);
      QTest::keyClick(key_target(box), Qt::Key_O);
      QTest::keyClick(key_target(box), c.key);
      EXPECT_FALSE(picked(box)) << c.name << ": still typing";
    }
    clock.advance(KeyGuard::QUIET_MS);
    QTest::keyClick(key_target(box), c.key);
    EXPECT_TRUE(picked(box)) << c.name << ": pressed after a pause";
  }
}

TEST(KeyGuard, OtherWindowsKeepTheirKeys) {
  ManualClock clock;
  QMessageBox box(QMessageBox::Question, "Q", "Q?", QMessageBox::Yes | QMessageBox::No);
  box.show();
  QPushButton other("other");
  other.show();
  const KeyGuard guard(&box);
  bool clicked = false;
  QObject::connect(&other, &QPushButton::clicked, [&] { clicked = true; });
  QTest::keyClick(&other, Qt::Key_Space);
  EXPECT_TRUE(clicked);
}
