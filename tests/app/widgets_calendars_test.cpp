/*
 * Checks how a date typed in a box is read and how the calendar pop-up writes one back. Opening
 * takes the box's text through the same day-month-year form, shows that date or else today, and a
 * pick writes the date, calls the callback and closes the pop-up. Closing only schedules the
 * frame's deletion, so the tests call settle() before they look for the pop-up again or open the
 * next one.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "app/widgets/calendars.h"
#include "tests/support/manual_clock.h"

namespace w = app::widgets;

namespace {

TEST(BoxDate, ReadsOnlyExistingDayMonthYearDates) {
  // Day and month take one or two digits and the year exactly four, with hyphens between; blanks
  // around the date are ignored. The day must also exist: 29-02-2024 reads because 2024 is a leap
  // year, 29-02-2023 does not.
  const struct {
    const char* text;
    QDate date;  // null: does not read
  } cases[] = {
      {"5-3-2024", QDate(2024, 3, 5)},
      {"05-03-2024", QDate(2024, 3, 5)},
      {"  05-03-2024 \t", QDate(2024, 3, 5)},
      {"29-02-2024", QDate(2024, 2, 29)},
      {"31-12-1999", QDate(1999, 12, 31)},
      {"29-02-2023", {}},
      {"31-02-2024", {}},
      {"31-04-2024", {}},
      {"00-03-2024", {}},
      {"05-13-2024", {}},
      {"05/03/2024", {}},
      {"2024-03-05", {}},
      {"05-03-24", {}},
      {"05-03-02024", {}},
      {"005-03-2024", {}},
      {"05-03-2024x", {}},
      {"05-3-2024 1", {}},
      {"", {}},
      {"\u0665-03-2024", {}},  // digits outside ASCII
  };
  for (const auto& c : cases) {
    const std::optional<QDate> got = w::read_box_date(QString::fromUtf8(c.text));
    if (c.date.isValid()) {
      // ASSERT and not EXPECT, since the next line dereferences the optional.
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, c.date) << c.text;
    } else {
      EXPECT_FALSE(got.has_value()) << c.text;
    }
  }
}

TEST(CalendarCell, GrowsWithTheFontAndNeverShrinksBelowItsFloor) {
  // A font whose "Wed" is 26 px wide and 16 px high gives 44 × 28 cells and a
  // 320 × 248 calendar; a tiny font keeps 40 × 28 and 292 × 248.
  QFont big("DejaVu Sans");
  QFont tiny("DejaVu Sans");
  // At 4 pixels both the text width plus 18 and the height plus 12 fall below the floors, so the
  // cell is exactly 40 × 28.
  tiny.setPixelSize(4);
  for (const QFont& font : {big, tiny}) {
    const QFontMetrics m(font);
    const QSize cell = w::calendar_cell(m);
    EXPECT_EQ(cell.width(), std::max(40, m.horizontalAdvance("Wed") + 18));
    EXPECT_EQ(cell.height(), std::max(28, m.height() + 12));
  }
  EXPECT_EQ(w::calendar_cell(QFontMetrics(tiny)), QSize(40, 28));

  std::unique_ptr<QCalendarWidget> cal(w::make_calendar());
  const QSize cell = w::calendar_cell(cal->fontMetrics());
  // Seven columns, and seven rows for the day names and six weeks. The smallest cell gives 7 × 40
  // + 12 = 292 by 7 × 28 + 52 = 248, the two floors checked below.
  EXPECT_EQ(cal->minimumSize(), QSize(7 * cell.width() + 12, 7 * cell.height() + 52));
  EXPECT_GE(cal->minimumWidth(), 292);
  EXPECT_GE(cal->minimumHeight(), 248);
  // QCalendarWidget has no accessor for its table of days, so it is found among the children.
  auto* days = cal->findChild<QTableView*>();
  ASSERT_TRUE(days);
  EXPECT_EQ(days->horizontalHeader()->minimumSectionSize(), cell.width());
  EXPECT_EQ(days->verticalHeader()->minimumSectionSize(), cell.height());
  // With no eliding, a day name is never cut down to dots.
  EXPECT_EQ(days->textElideMode(), Qt::ElideNone);
  EXPECT_EQ(cal->firstDayOfWeek(), Qt::Monday);
  EXPECT_EQ(cal->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
  EXPECT_EQ(cal->horizontalHeaderFormat(), QCalendarWidget::ShortDayNames);
  EXPECT_FALSE(cal->isGridVisible());
  EXPECT_FALSE(cal->parent());
}

TEST(CalendarCell, YearBoxMovesThePageAsItChanges) {
  std::unique_ptr<QCalendarWidget> cal(w::make_calendar());
  cal->setCurrentPage(2024, 3);
  // This is the object name Qt itself gives the year box inside the calendar.
  auto* year = cal->findChild<QSpinBox*>("qt_calendar_yearedit");
  ASSERT_TRUE(year);
  // Qt's own calendar waits until editing of the year is finished. Here the change of value alone
  // must turn the page, and the month must stay.
  year->setValue(2019);
  EXPECT_EQ(cal->yearShown(), 2019);
  EXPECT_EQ(cal->monthShown(), 3);
}

// A shown date box with its calendar; the clock says today is 17-12-2026.
class DateBox : public ::testing::Test {
 protected:
  // The window owns both boxes, so the raw pointers need no delete. It is shown so that focus, key
  // presses and global positions work as they do for a user.
  void SetUp() override {
    edit = new QLineEdit(&window);
    other = new QLineEdit(&window);
    other->move(0, 40);
    action = w::add_calendar(edit, [this] { ++picks; });
    window.resize(300, 100);
    window.show();
    QCoreApplication::processEvents();
  }
  // Looked up afresh at each call, so it gives null once the closed frame has been deleted.
  QFrame* popup() const { return edit->findChild<QFrame*>("CalPopup"); }
  // The text goes in before the trigger, because the box is read at the moment of opening. Gives
  // null when no pop-up appeared.
  QCalendarWidget* open(const QString& text) {
    edit->setText(text);
    action->trigger();
    return popup() ? popup()->findChild<QCalendarWidget*>() : nullptr;
  }
  // Lets the closed pop-up delete itself.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Declared before the window, so it is in place before any widget exists and outlives them all.
  ManualClock clock;
  QWidget window;
  QLineEdit* edit = nullptr;
  QLineEdit* other = nullptr;
  QAction* action = nullptr;
  // Counts the callback's calls, so it tells a pick from a mere closing.
  int picks = 0;
};

TEST_F(DateBox, ButtonSitsInTheBoxWithItsTooltip) {
  EXPECT_EQ(action->parent(), edit);
  EXPECT_EQ(action->text(), "Pick a date (Alt+Down)");
  EXPECT_TRUE(edit->actions().contains(action));
  EXPECT_FALSE(action->icon().isNull());
}

TEST_F(DateBox, OpensOnTheBoxDateAndAPickWritesItBack) {
  QCalendarWidget* cal = open("5-3-2024");
  ASSERT_TRUE(cal);
  QFrame* frame = popup();
  EXPECT_TRUE(frame->windowFlags().testFlag(Qt::Popup));
  EXPECT_TRUE(frame->testAttribute(Qt::WA_DeleteOnClose));
  // Right under the box, on its left edge (the offscreen platform adds a 2-pixel frame).
  const QPoint offset = frame->pos() - edit->mapToGlobal(edit->rect().bottomLeft());
  // manhattanLength() adds both distances, so a frame of 2 pixels each way comes to 4.
  EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
  EXPECT_EQ(cal->selectedDate(), QDate(2024, 3, 5));
  EXPECT_EQ(cal->monthShown(), 3);
  EXPECT_EQ(cal->yearShown(), 2024);

  // The signal is emitted directly, which avoids having to find the day's cell on the screen.
  emit cal->clicked(QDate(2024, 3, 7));
  EXPECT_EQ(edit->text(), "07-03-2024");
  EXPECT_EQ(picks, 1);
  // The frame may still be asked here, as WA_DeleteOnClose leaves the deletion to the event loop;
  // after settle() this pointer must not be used.
  EXPECT_FALSE(frame->isVisible());
  settle();
  EXPECT_FALSE(popup());
}

TEST_F(DateBox, EnterOnTheHighlightedDayPicksIt) {
  QCalendarWidget* cal = open("29-02-2024");
  ASSERT_TRUE(cal);
  EXPECT_EQ(cal->selectedDate(), QDate(2024, 2, 29));
  // The date differs from the selected one and lies in the next month, so the text can only have
  // come from the signal.
  emit cal->activated(QDate(2024, 3, 1));
  EXPECT_EQ(edit->text(), "01-03-2024");
  EXPECT_EQ(picks, 1);
}

TEST_F(DateBox, UnreadableTextOpensOnToday) {
  for (const char* text : {"29-02-2023", "31-02-2024", "05/03/2024", "2024-03-05", "05-03-24", ""}) {
    QCalendarWidget* cal = open(text);
    ASSERT_TRUE(cal) << text;
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 12, 17)) << text;
    // Closed and deleted in each round; otherwise popup() could find the frame of the round
    // before.
    popup()->close();
    settle();
    EXPECT_EQ(edit->text(), QString(text)) << "closing without a pick leaves the box";
  }
  EXPECT_EQ(picks, 0);
}

TEST_F(DateBox, EscapeClosesWithoutAPick) {
  QCalendarWidget* cal = open("05-03-2024");
  ASSERT_TRUE(cal);
  QTest::keyClick(popup(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(popup());
  EXPECT_EQ(edit->text(), "05-03-2024");
  EXPECT_EQ(picks, 0);
}

TEST_F(DateBox, AltDownOpensOnlyFromTheBox) {
  // Both boxes share one window, so a shortcut valid for the whole window would open the calendar
  // here.
  other->setFocus();
  QTest::keyClick(other, Qt::Key_Down, Qt::AltModifier);
  EXPECT_FALSE(popup());
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(popup());
}

TEST_F(DateBox, EachOpeningStartsAfresh) {
  QCalendarWidget* first = open("05-03-2024");
  ASSERT_TRUE(first);
  popup()->close();
  settle();
  QCalendarWidget* second = open("10-10-2025");
  ASSERT_TRUE(second);
  // A calendar kept from the first opening could still show 05-03-2024.
  EXPECT_EQ(second->selectedDate(), QDate(2025, 10, 10));
}

}  // namespace
