/*
 * Drives the toast through its whole life on a clock moved by hand: shown at the bottom of its
 * window, counted down, faded, hidden. show_msg() sets the text and restarts the time, the pointer
 * entering holds the toast, and its close button hides it at once. A graphics effect is present
 * just while it fades, which is how the tests tell fading from waiting. The window itself is not
 * shown, so visibility is asked relative to it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLayout>
#include <QPushButton>

#include "app/main/app_object.h"
#include "app/theme/theme.h"
#include "app/widgets/toast.h"
#include "tests/support/manual_clock.h"

namespace theme = app::theme;
using app::widgets::Toast;

namespace {

// apply_theme is not told the mode, so the mode has to be chosen first.
void use(const char* mode) {
  theme::use(mode);
  app::main::apply_theme(qobject_cast<QApplication*>(QCoreApplication::instance()));
}

// A toast is a local of its test with this window as parent. It is destroyed before the fixture's
// members, so it leaves the window's children in time and is not deleted twice.
struct ToastTest : ::testing::Test {
  void SetUp() override {
    use("light");
    window.resize(1360, 800);
  }
  void TearDown() override { use("light"); }
  ManualClock clock;
  QWidget window;
};

TEST_F(ToastTest, CentredAtTheBottomAndNoWiderThan720) {
  // The width is the window's less 40, at most 720, and x is half of what remains: 741 gives 701
  // and 20, while 1001 gives 720 and 281 / 2 = 140, rounded down.
  const struct {
    int window;
    int width;
    int x;
  } cases[] = {{1360, 720, 320}, {741, 701, 20}, {700, 660, 20}, {1001, 720, 140}};
  Toast toast(&window);
  EXPECT_TRUE(toast.isHidden());
  for (const auto& c : cases) {
    window.resize(c.window, 800);
    toast.show_msg("Saved the draft");
    EXPECT_EQ(toast.width(), c.width) << c.window;
    EXPECT_EQ(toast.x(), c.x) << c.window;
    // QRect::bottom() is one less than the real edge, hence the + 1. The gap to the window's
    // bottom is 24.
    EXPECT_EQ(toast.geometry().bottom() + 1, 800 - 24) << c.window;
    EXPECT_TRUE(toast.isVisibleTo(&window));
  }
}

TEST_F(ToastTest, WrappedTextMakesItTallerAndKeepsItsBottomEdge) {
  Toast toast(&window);
  toast.show_msg("Saved");
  const int one_line = toast.height();
  EXPECT_EQ(toast.findChild<QPushButton*>()->size(), QSize(28, 28));
  toast.show_msg(QString("Posting stopped: Tally refused the voucher for HDFC Bank OD on 12-04-2025. ").repeated(6));
  // No event loop runs here, so the layout is worked out by hand before heights are read.
  toast.layout()->activate();
  EXPECT_GE(toast.height(), one_line + 3 * toast.msg->fontMetrics().lineSpacing());
  EXPECT_EQ(toast.geometry().bottom() + 1, 800 - 24);
  EXPECT_GE(toast.msg->height(), toast.msg->heightForWidth(toast.msg->width()));
}

TEST_F(ToastTest, FadesWhenItsTimeIsUpAndTakesItsClicksUntilItIsGone) {
  Toast toast(&window);
  auto* row_behind = new QPushButton("row", &window);
  row_behind->setGeometry(0, 0, 1360, 800);
  // The button was added later and so lies above the toast. Without this, childAt would find the
  // button even while the toast is showing.
  toast.raise();
  toast.show_msg("Saved");
  toast.layout()->activate();
  auto* close = toast.findChild<QPushButton*>();
  const QPoint on_close = close->mapTo(&window, close->rect().center());
  // The default time is 6000 ms: one millisecond short of it nothing has begun, and the next one
  // starts the fade.
  clock.advance(5999);
  EXPECT_TRUE(toast.isVisibleTo(&window));
  EXPECT_EQ(toast.graphicsEffect(), nullptr);
  clock.advance(1);
  ASSERT_TRUE(toast.isVisibleTo(&window)) << "fading, not gone";
  EXPECT_NE(toast.graphicsEffect(), nullptr);
  clock.advance(Toast::FADE_MS - 1);
  EXPECT_TRUE(toast.isVisibleTo(&window));
  EXPECT_EQ(window.childAt(on_close), close) << "a click on the × while it fades is the toast's";
  clock.advance(1);
  EXPECT_TRUE(toast.isHidden());
  EXPECT_EQ(window.childAt(on_close), row_behind);
  EXPECT_EQ(toast.graphicsEffect(), nullptr) << "the next notice shows at full strength";
}

TEST_F(ToastTest, ThePointerComingOverAFadingToastKeepsIt) {
  Toast toast(&window);
  toast.show_msg("Line 4 corrected", 1000);
  // Halfway through the fade, so the pointer has to undo a fade already running and not just stop
  // the countdown.
  clock.advance(1000 + Toast::FADE_MS / 2);
  ASSERT_TRUE(toast.isVisibleTo(&window));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&toast, &enter);
  EXPECT_EQ(toast.graphicsEffect(), nullptr);
  clock.advance(10000);
  EXPECT_TRUE(toast.isVisibleTo(&window));
  // The × closes it at once, fading or not.
  toast.findChild<QPushButton*>()->click();
  EXPECT_TRUE(toast.isHidden());
}

TEST_F(ToastTest, ANewNoticeReplacesTheTextAndRestartsTheTime) {
  Toast toast(&window);
  toast.show_msg("First");
  clock.advance(1000);
  toast.show_msg("Second", 2500);
  EXPECT_EQ(toast.msg->text(), "Second");
  // Counted from the second notice: 2500 ms plus the fade, less one millisecond.
  clock.advance(2499 + Toast::FADE_MS);
  EXPECT_TRUE(toast.isVisibleTo(&window));
  clock.advance(1);
  EXPECT_TRUE(toast.isHidden());
  // The first notice's time must not hide a later one.
  toast.show_msg("Third", 10000);
  // By now 7500 ms plus the fade have passed since the first notice, beyond its own 6000 plus the
  // fade, so a timer left over from it would have shown itself.
  clock.advance(4000);
  EXPECT_TRUE(toast.isVisibleTo(&window));
  // One timer is waiting, the third notice's: showing a notice replaces the timer and does not add
  // another.
  EXPECT_EQ(clock.pending(), 1u);
}

TEST_F(ToastTest, CloseHidesAtOnceAndTheTimerLaterChangesNothing) {
  Toast toast(&window);
  toast.show_msg("Saved");
  auto* close = toast.findChild<QPushButton*>();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QString::fromUtf8("\u00D7"));
  close->click();
  EXPECT_TRUE(toast.isHidden());
  clock.advance(6000);
  EXPECT_TRUE(toast.isHidden());
  toast.show_msg("Again");
  EXPECT_TRUE(toast.isVisibleTo(&window));
}

TEST_F(ToastTest, MarkupInATextIsShownAsTyped) {
  Toast toast(&window);
  toast.show_msg("Opened <b>bold</b>.pdf");
  EXPECT_EQ(toast.msg->textFormat(), Qt::PlainText);
  EXPECT_EQ(toast.msg->text(), "Opened <b>bold</b>.pdf");
}

// Background and text follow the stylesheet; the dot keeps the colour of the
// theme the toast was built in.
TEST_F(ToastTest, AfterASwitchTheNextNoticeHasTheNewBackground) {
  Toast toast(&window);
  // Copied before the switch, since the dot is expected to keep this colour while the theme's
  // value changes.
  const QColor light_dot(theme::PRIMARY_ON_NAV);
  use("dark");
  toast.show_msg("Switched");
  const QImage image = toast.grab().toImage();
  // At x = 8 the picture shows plain background left of the dot; x = 20 falls on the dot.
  EXPECT_EQ(image.pixelColor(8, image.height() / 2), QColor(theme::NAV));
  EXPECT_EQ(image.pixelColor(20, image.height() / 2), light_dot);
  EXPECT_EQ(toast.msg->palette().color(QPalette::WindowText), QColor(theme::NAV_TEXT));
}

}  // namespace

TEST_F(ToastTest, ToastStaysWhileThePointerIsOverIt) {
  Toast toast(&window);
  toast.show_msg("Line 4 corrected", 1000);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&toast, &enter);
  clock.advance(5000);
  EXPECT_TRUE(toast.isVisibleTo(&window)) << "a reach for the close mark must find it there";
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&toast, &leave);
  // Leaving grants 1500 ms before the fade, whatever was left of the 1000 the notice was shown
  // with.
  clock.advance(1499 + Toast::FADE_MS);
  EXPECT_TRUE(toast.isVisibleTo(&window));
  clock.advance(1);
  EXPECT_FALSE(toast.isVisibleTo(&window));
}
