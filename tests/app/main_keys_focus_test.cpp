// Where the keys go after the user opened a statement through the file
// picker or pressed a command: the window keeps its shortcuts and the
// register its letters, without a click to bring them back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "app/line_actions/line_actions.h"
#include "app/opening/opening.h"
#include "app/register_commands/register_commands.h"
#include "app/widgets/register_grid.h"
#include "tests/app/main_opening_support.h"

namespace {

class KeysFocus : public OpeningTest {
 protected:
  // While a prompt is up, another window holds the keys; the window manager
  // need not give them back when it closes.
  void elsewhere_takes_the_keys() {
    prompts.while_open([this] {
      elsewhere.show();
      QApplication::setActiveWindow(&elsewhere);
      elsewhere.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    });
  }
  // Ctrl+O reaches the window: the file picker opens (and is cancelled).
  void expect_ctrl_o_opens_the_picker() {
    const std::size_t asked = prompts.seen().size();
    prompts.then(ScriptedPrompts::Cancel{});
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts.seen().size(), asked + 1) << "Ctrl+O did nothing";
    EXPECT_EQ(prompts.seen().back().kind, "open_files");
  }
  QWidget elsewhere;
};

}  // namespace

TEST_F(KeysFocus, AfterTheFilePickerTheWindowsShortcutsAndTheRegistersLettersWork) {
  auto& w = tally_window();
  show_active();
  elsewhere_takes_the_keys();
  prompts.then(QStringList{plain_csv("april.csv")});
  w.opening().open_pdf();
  ASSERT_TRUE(w.document().session());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(QApplication::focusWidget(), w.line_table().table()) << "the register takes the keys of a new statement";
  expect_ctrl_o_opens_the_picker();
}

TEST_F(KeysFocus, AfterSelectAllTheLettersGoToTheRegister) {
  auto& w = tally_window();
  prompts.then(QStringList{plain_csv("april.csv")});
  w.opening().open_pdf();
  show_active();
  for (QAbstractButton* select_all :
       std::initializer_list<QAbstractButton*>{w.register_commands().t_selall(), w.register_commands().b_selall()}) {
    SCOPED_TRACE(select_all->text().toStdString());
    w.line_actions().table_clear();
    w.line_table().search()->setFocus();
    if (!select_all->isVisible()) {
      // The bulk bar's "Select all N shown" shows while some shown lines are not ticked.
      w.line_table().sel_ids() = {w.line_table()._vis_ids().front()};
      w.line_table()._reselect();
    }
    ASSERT_TRUE(select_all->isVisible());
    QTest::mouseClick(select_all, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), w.line_table().table());
    QStringList ran;
    w.line_table().table()->key_actions[{Qt::Key_M, 0}] = [&] { ran << "map"; };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    EXPECT_EQ(ran, QStringList{"map"});
  }
}
