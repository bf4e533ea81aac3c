/*
 * Checks the main window from outside: its opening size, the settings it reads and stores, theme,
 * density, side bar, shortcuts and top bar. A test may put files in the home folder first, since
 * the settings are read while the window is built. It then acts through clicks, keys or sent
 * events and compares the widgets with the preferences in memory and the JSON on disk. Delays run
 * on the fixture's clock, moved by hand with clock.advance(), while processEvents() lets Qt finish
 * showing and layout. Message boxes are answered from a queue, so an answer is queued before the
 * step that raises the box.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include "app/main/first_size.h"
#include "app/main/window_tables.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "tests/support/window_fixture.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/system/version.h"

using app::main::MainWindow;

namespace {

// Parsing throws on text that is not valid JSON, empty text included, so a half-written settings
// file fails the test instead of comparing as missing values.
nlohmann::ordered_json settings_on_disk(const QByteArray& bytes) { return nlohmann::ordered_json::parse(bytes.toStdString()); }

// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// its handlers have run when this returns. A bare QEvent carries no pointer position: only its
// type tells the receiver anything.
void send(QObject* target, QEvent::Type type) {
  QEvent event(type);
  QApplication::sendEvent(target, &event);
}

// Keeps the pointer away from the side bar, so only Enter and Leave decide.
void pointer_away() { QCursor::setPos(1900, 1000); }

}  // namespace

// The first window fits the screen's free area: a 1366x768 laptop with a task
// bar gets a window whose frame stays on the screen.
TEST(WindowFirstSize, TheFirstWindowFitsTheScreensFreeArea) {
  struct Case {
    QRect available;
    QSize size;
  };
  // The expected sizes follow one rule: at most 1360x860, and at most the free area less 16 px in
  // width and 40 px in height. For 1366x728 that gives 1350x688. The area's offset plays no part,
  // and an empty rectangle must be treated apart, or the rule would give a negative size.
  const Case cases[] = {
      {QRect(0, 0, 1920, 1040), QSize(1360, 860)},  // room to spare
      {QRect(0, 0, 1366, 728), QSize(1350, 688)},   // laptop, task bar below
      {QRect(0, 27, 1366, 741), QSize(1350, 701)},  // laptop, panel above
      {QRect(0, 0, 1093, 574), QSize(1077, 534)},   // the same laptop at 125 %: below the usual minimum
      {QRect(0, 0, 800, 600), QSize(784, 560)},     // a screen smaller than the usual minimum
      {QRect(), QSize(1360, 860)},                  // no screen known
  };
  for (const Case& c : cases) {
    const QSize size = app::main::first_window_size(c.available);
    EXPECT_EQ(size, c.size);
  }
}

TEST_F(WindowTest, ConstructionWritesDefaultsAndDefersTheStart) {
  window = std::make_unique<MainWindow>();  // as built, at the size it opens at
  MainWindow& w = *window;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvane ") + zel::version::VERSION);
  // The expected sizes are worked out from the screen the test runs on, so the test holds on any
  // display.
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(w.minimumSize(), app::main::minimum_window_size(available));
  EXPECT_EQ(w.size(), app::main::first_window_size(available));
  // The frame stores the focus view; side_autohide stays in memory only.
  const auto stored = settings_on_disk(read_home("app_settings.json"));
  EXPECT_EQ(stored["focus2"], false);
  // Absence is asked with contains(), because operator[] on a const JSON object requires the key
  // to exist.
  EXPECT_FALSE(stored.contains("side_autohide"));
  EXPECT_EQ(w.preferences().settings["side_autohide"], true);
  EXPECT_EQ(w.frame().stack->currentWidget(), w.frame().page_statement);
  EXPECT_EQ(w.frame().page_title->text(), "Statement");
  EXPECT_TRUE(w.frame().side_foot->text().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(in_home("app_version.txt")));

  // The start is due 50 ms after construction: at 49 ms the foot of the side bar is still empty,
  // and one more millisecond fills it and writes the version file.
  clock.advance(49);
  EXPECT_TRUE(w.frame().side_foot->text().isEmpty());
  clock.advance(1);
  EXPECT_EQ(w.frame().side_foot->text(), QStringLiteral("Saved rules: <b>0</b><br>Korvane version <b>") +
                                     zel::version::VERSION + "</b>");
  EXPECT_EQ(read_home("app_version.txt").trimmed(), QByteArray(zel::version::VERSION));
  EXPECT_EQ(zel::extractor::OCR_CACHE::dir(), QDir(home).filePath("ocr_cache"));
}

TEST_F(WindowTest, SettingsWithAByteOrderMarkAreUsed) {
  // The three bytes before the brace are the UTF-8 byte order mark. The last hex escape ends there
  // only because a brace is no hex digit; a digit or a letter from a to f in its place would be
  // read as part of the escape.
  write_home("app_settings.json", "\xEF\xBB\xBF{\"side_autohide\": false, \"company\": \"Acme Ltd\"}");
  MainWindow& w = open_window();
  // The company must arrive twice: in the settings as read and in the configuration built from
  // them.
  EXPECT_EQ(w.preferences().settings["company"], "Acme Ltd");
  EXPECT_EQ(w.preferences().cfg["tally"]["company"], "Acme Ltd");
  EXPECT_EQ(w.frame().side_rail->width(), app::main::SIDE_FULL);
  clock.advance(50);  // nothing was set aside: no message
  EXPECT_TRUE(prompts.seen().empty());
}

TEST_F(WindowTest, AnUnreadableSettingsFileIsSetAsideAndNamed) {
  write_home("app_settings.json", "{\"clients\": {\"acme\": {\"name\": \"Acme\"}");  // cut off
  MainWindow& w = open_window();
  const QStringList aside = QDir(home).entryList({"app_settings.json.unreadable-*"}, QDir::Files);
  // Stops here when nothing was set aside, since aside[0] below would index an empty list.
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(read_home(aside[0]), QByteArray("{\"clients\": {\"acme\": {\"name\": \"Acme\"}"));
  // The damaged text was kept byte for byte under the new name, and a fresh file with the defaults
  // already stands in its place.
  EXPECT_EQ(settings_on_disk(read_home("app_settings.json"))["focus2"], false);

  // The warning waits for the deferred start, so its answer is queued before the clock reaches 50
  // ms.
  prompts.then(QMessageBox::Ok);
  clock.advance(50);
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(prompts.seen()[0].text.contains(in_home(aside[0]))) << prompts.seen()[0].text.toStdString();
  EXPECT_EQ(prompts.seen()[0].parent, &w);
}

TEST_F(WindowTest, ThemeSwitchIsLiveAndStored) {
  MainWindow& w = open_window();
  EXPECT_EQ(w.frame().theme_btn->text(), QString::fromUtf8("☾ Dark"));
  // Kept as a QImage because images compare by their pixels, while QPixmap has no equality
  // operator.
  const QImage light_icon = w.frame().navs->button(0)->icon().pixmap(32).toImage();

  w.frame().theme_btn->click();
  EXPECT_EQ(app::theme::MODE, "dark");
  EXPECT_EQ(w.frame().theme_btn->text(), QString::fromUtf8("☀ Light"));
  EXPECT_EQ(settings_on_disk(read_home("app_settings.json"))["theme"], "dark");
  EXPECT_EQ(w.preferences().cfg["tally"]["company"], "");  // the configuration was rebuilt with the save
  EXPECT_NE(w.frame().navs->button(0)->icon().pixmap(32).toImage(), light_icon);

  // Anything but exactly "dark" is the light theme.
  w.set_theme("Dark");
  EXPECT_EQ(app::theme::MODE, "light");
  EXPECT_EQ(w.preferences().settings["theme"], "light");
}

TEST_F(WindowTest, SettingsPageThemeBoxFollowsWithoutSignals) {
  MainWindow& w = open_window();
  auto* box = new QComboBox(w.frame().page_settings);
  box->setObjectName("theme_cb");
  box->addItem("Light", "light");
  box->addItem("Dark", "dark");
  // Connected only after the items are in: the first addItem moves the index from -1 to 0 and
  // would count as a change.
  int changes = 0;
  QObject::connect(box, &QComboBox::currentIndexChanged, [&] { ++changes; });
  w.set_theme("dark");
  EXPECT_EQ(box->currentData().toString(), "dark");
  EXPECT_EQ(changes, 0);
  // The mode is held in app::theme, not in the window, so the dark theme is not left set at the
  // end.
  w.set_theme("light");
}

TEST_F(WindowTest, DensityIsStoredAndUnknownOnesAreComfortable) {
  MainWindow& w = open_window();
  const struct {
    const char* asked;
    const char* stored;
  } cases[] = {{"compact", "compact"}, {"comfortable", "comfortable"}, {"huge", "comfortable"}};
  // An unknown name is replaced before it is saved: "huge" reaches the disk as "comfortable", and
  // row_height() falls back in the same way, to 34.
  for (const auto& c : cases) {
    w.set_density(c.asked);
    EXPECT_EQ(settings_on_disk(read_home("app_settings.json"))["density"], c.stored) << c.asked;
  }
  EXPECT_EQ(app::statement_page::row_height("compact"), 28);
  EXPECT_EQ(app::statement_page::row_height("huge"), 34);
}

TEST_F(WindowTest, SideBarAutoHideFollowsThePointerWithDelays) {
  pointer_away();
  MainWindow& w = open_window();
  w.resize(1250, 800);
  w.show();
  QCoreApplication::processEvents();
  // Two widgets make up the bar: side_rail holds the room it takes in the layout, and side is the
  // part that widens over the page. Their widths are therefore checked separately.
  EXPECT_EQ(w.frame().side_rail->width(), app::main::SIDE_RAIL);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_RAIL);
  EXPECT_TRUE(w.frame().side_buttons[0].first->text().isEmpty());

  // In and out within 120 ms: never opens.
  send(w.frame().side, QEvent::Enter);
  // Leave arrives 100 ms after Enter, before the 120 ms opening delay is over, and must cancel the
  // opening. The 400 ms that follow outlast both delays, so an opening that was only late would
  // show.
  clock.advance(100);
  send(w.frame().side, QEvent::Leave);
  clock.advance(400);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_RAIL);

  send(w.frame().side, QEvent::Enter);
  clock.advance(120);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_FULL);
  EXPECT_EQ(w.frame().side_buttons[0].first->text(), "  Statement");
  EXPECT_EQ(w.frame().side_pin->text(), "  Keep open");
  EXPECT_EQ(w.frame().side_rail->width(), app::main::SIDE_RAIL);  // floats over the page

  // Out and back within 350 ms: stays open.
  send(w.frame().side, QEvent::Leave);
  // Enter comes back 300 ms after Leave, within the 350 ms closing delay. The clock then runs to
  // 700 ms after the Leave, so a closing that was not cancelled would have happened by the check.
  clock.advance(300);
  send(w.frame().side, QEvent::Enter);
  clock.advance(400);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_FULL);

  send(w.frame().side, QEvent::Leave);
  clock.advance(350);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_RAIL);
  // isHidden() reads the widget's own hidden flag, so the answer does not depend on whether its
  // parents are visible.
  EXPECT_TRUE(w.frame().side_foot->isHidden());
}

// A dialog opened with the pointer on the open side bar takes the pointer
// without the bar being left: the bar closes, rather than lie over it, and
// opens again only when the pointer comes back.
TEST_F(WindowTest, TheHoverSideBarClosesWhenADialogOpens) {
  MainWindow& w = open_window();
  w.resize(1250, 800);
  w.show();
  QCoreApplication::processEvents();
  // Here the pointer really rests on the bar, unlike in the other side bar tests, so the bar has
  // to close although the pointer has not moved off it.
  QCursor::setPos(w.frame().side->mapToGlobal(QPoint(20, 200)));
  send(w.frame().side, QEvent::Enter);
  clock.advance(120);
  // If the bar never opened, the checks for a closed bar below would pass without proving
  // anything.
  ASSERT_EQ(w.frame().side->width(), app::main::SIDE_FULL);

  QDialog dialog(&w);
  // A modal dialog opened with show() blocks input to the window but returns at once, so the test
  // can go on; exec() would wait here.
  dialog.setModal(true);
  dialog.show();
  QCoreApplication::processEvents();
  // No clock time has passed since the dialog appeared, so the bar closes at once and not through
  // the 350 ms delay.
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_RAIL);
  clock.advance(1000);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_RAIL);
  dialog.close();
  QCoreApplication::processEvents();
  send(w.frame().side, QEvent::Enter);
  clock.advance(120);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_FULL);
  pointer_away();
}

TEST_F(WindowTest, PinKeepsTheSideBarOpenAndIsSaved) {
  pointer_away();
  MainWindow& w = open_window();
  w.show();
  // Auto-hide starts switched on, so the first click pins the bar. The button's text names what
  // the next click will do, not the present state.
  w.frame().side_pin->click();  // auto-hide off
  EXPECT_EQ(w.frame().side_rail->width(), app::main::SIDE_FULL);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_FULL);
  EXPECT_EQ(w.frame().side_pin->text(), "  Auto-hide side bar");
  EXPECT_EQ(settings_on_disk(read_home("app_settings.json"))["side_autohide"], false);
  // Enter and Leave mean nothing while pinned.
  send(w.frame().side, QEvent::Leave);
  // Well past the 350 ms after which an unpinned bar would have closed.
  clock.advance(1000);
  EXPECT_EQ(w.frame().side->width(), app::main::SIDE_FULL);

  w.frame().side_pin->click();
  EXPECT_EQ(w.frame().side_rail->width(), app::main::SIDE_RAIL);
  EXPECT_EQ(w.frame().side_pin->toolTip(), "Keep the side bar open (pin)");
  // A click stores the value even when it equals the default, whereas construction alone leaves
  // the key out of the file.
  EXPECT_EQ(settings_on_disk(read_home("app_settings.json"))["side_autohide"], true);
}

TEST_F(WindowTest, SideBarListsThePagesInItsOwnOrder) {
  MainWindow& w = open_window();
  QStringList texts;
  for (const auto& [button, text] : w.frame().side_buttons) texts << text.trimmed();
  EXPECT_EQ(texts, (QStringList{"Statement", "History", "Rules", "Clients", "Settings"}));
  // The buttons are looked up by page number, not by their place in the bar: History is listed
  // second but has id 4, and its shortcut is the id plus one, Ctrl+5.
  EXPECT_EQ(w.frame().navs->button(4)->toolTip(), "History (Ctrl+5)");
  EXPECT_EQ(w.frame().navs->button(1)->toolTip(), "Rules (Ctrl+2)");
}

TEST_F(WindowTest, ShortcutsFollowThePageNumbers) {
  pointer_away();
  MainWindow& w = open_window();
  // Window shortcuts fire only in the active window, so showing it is not enough.
  show_active();
  // Statement comes last because it is the page shown at the start; going there first would change
  // nothing. It is also the title the unbound Ctrl+4 must leave in place.
  const struct {
    Qt::Key key;
    QWidget* app::main::Frame::*page;
    const char* title;
    int button;
  } cases[] = {{Qt::Key_2, &app::main::Frame::page_rules, "Rules", 1},
               {Qt::Key_3, &app::main::Frame::page_settings, "Settings", 2},
               {Qt::Key_5, &app::main::Frame::page_history, "History", 4},
               {Qt::Key_1, &app::main::Frame::page_statement, "Statement", 0}};
  for (const auto& c : cases) {
    QTest::keyClick(&w, c.key, Qt::ControlModifier);
    EXPECT_EQ(w.frame().stack->currentWidget(), w.frame().*c.page) << c.title;
    EXPECT_EQ(w.frame().page_title->text(), c.title);
    EXPECT_TRUE(w.frame().navs->button(c.button)->isChecked()) << c.title;
  }
  QTest::keyClick(&w, Qt::Key_4, Qt::ControlModifier);  // unbound
  EXPECT_EQ(w.frame().page_title->text(), "Statement");

  QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(app::theme::MODE, "dark");
  QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(app::theme::MODE, "light");
  EXPECT_EQ(w.preferences().settings["theme"], "light");

  QTest::keyClick(&w, Qt::Key_F11);
  EXPECT_EQ(w.preferences().settings["focus2"], true);
  QTest::keyClick(&w, Qt::Key_F11);
  EXPECT_EQ(w.preferences().settings["focus2"], false);
}

TEST_F(WindowTest, NarrowWindowsHideTheContextCaptions) {
  MainWindow& w = open_window();
  // The two widths sit on either side of the limit: captions are hidden at 1499 and back at 1500,
  // which also shows that hiding is undone.
  for (const int width : {1499, 1500}) {
    w.resize(width, 800);
    w.show();
    QCoreApplication::processEvents();
    for (QLabel* caption : w.frame().ctx_labels) EXPECT_EQ(caption->isHidden(), width < 1500) << width;
  }
}

// At 1366 px the top bar has no captions: the empty boxes name themselves,
// a box still takes its first item by itself, and the lists drop down whole
// (no scroll arrows over "Manage clients…").
TEST_F(WindowTest, TheTopBarBoxesNameThemselvesAndDropDownWhole) {
  MainWindow& w = open_window();
  // Placeholder text shows only while no item is current, so the box is emptied first.
  w.tally_session().company_box()->clear();
  EXPECT_EQ(w.tally_session().company_box()->placeholderText(), "Company");
  EXPECT_EQ(w.tally_session().client_box()->placeholderText(), "Client");
  // lineEdit() is null for a box that is not editable, so this line relies on the ledger box being
  // editable.
  EXPECT_EQ(w.tally_session().ledger_box()->lineEdit()->placeholderText(), "Bank ledger");
  w.tally_session().company_box()->addItem("Acme Traders");
  EXPECT_EQ(w.tally_session().company_box()->currentText(), "Acme Traders");
  const app::tally_session::TallySession& tally = w.tally_session();
  for (QComboBox* box : {tally.client_box(), tally.company_box(), tally.ledger_box()}) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    // With a non-zero hint Qt opens the list like a menu laid over the box, with scroll arrows;
    // zero gives a plain drop-down list, whose height follows maxVisibleItems.
    EXPECT_EQ(box->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, box), 0);
    EXPECT_GE(box->maxVisibleItems(), 20);
  }
}
