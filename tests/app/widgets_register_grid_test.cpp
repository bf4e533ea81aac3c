/*
 * Drives a table view and its header with synthetic mouse and key events and compares the selected
 * rows, the current cell and the signals sent. A selected row counts as a ticked one: a press in
 * the tick column toggles that row by itself, while clicks elsewhere follow ordinary extended
 * selection. Keys are looked up in the grid's key_actions map, unless an editor is open, and
 * without an entry get the view's own handling. The fixture shows a sorted grid of eight rows, so
 * row numbers in the tests mean positions after sorting.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "app/rows/columns.h"
#include "app/widgets/register_grid.h"

namespace w = app::widgets;
using app::rows::C_LEDGER;
using app::rows::C_SEL;

namespace {

constexpr int NARRATION = 3;

// The grid with its editing state in view.
struct Probe : w::Grid {
  // state() is protected in QAbstractItemView, so it takes a subclass to read it.
  bool editing() const { return state() == EditingState; }
};

// A shown register of eight lines with the statement page's selection setup.
class Register : public ::testing::Test {
 protected:
  void SetUp() override {
    model.setColumnCount(10);
    model.setHorizontalHeaderLabels({"", "Date", "", "Narration", "", "", "", "Tally ledger", "Voucher", "Status"});
    for (int r = 0; r < 8; ++r) {
      QList<QStandardItem*> row;
      // Texts are numbered backwards: the first row appended holds r8c3 and the last r1c3, so the
      // ascending sort below puts the last one at row 0.
      for (int c = 0; c < 10; ++c) row << new QStandardItem(QString("r%1c%2").arg(8 - r).arg(c));
      model.appendRow(row);
    }
    // The grid becomes the header's parent and deletes it.
    grid.setHorizontalHeader(header);
    grid.setModel(&model);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.setEditTriggers(QAbstractItemView::DoubleClicked);
    grid.setSortingEnabled(true);
    grid.sortByColumn(NARRATION, Qt::AscendingOrder);
    grid.resize(900, 400);
    grid.show();
    // Pending show and layout events have to run before at() can ask for cell positions.
    QCoreApplication::processEvents();
  }
  // The events a window delivers for a double-click: press, release, double-click, release.
  void double_click(QPoint pos, Qt::KeyboardModifiers mods = {}) {
    const QPointF global = grid.viewport()->mapToGlobal(QPointF(pos));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      // buttons() describes the state after the event, so a release reports no button held even
      // though button() still names the left one.
      const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent e(type, QPointF(pos), global, Qt::LeftButton, held, mods);
      QCoreApplication::sendEvent(grid.viewport(), &e);
    }
  }
  QPoint at(int row, int col) const { return grid.visualRect(model.index(row, col)).center(); }
  void click(int row, int col, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(grid.viewport(), button, mods, at(row, col));
  }
  QList<int> ticked() const {
    QList<int> rows;
    // selectedRows() promises no order, hence the sort; it lists a row when the whole of it is
    // selected.
    for (const QModelIndex& i : grid.selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Declared before the grid so that it is destroyed after it.
  QStandardItemModel model;
  Probe grid;
  w::CheckHeader* header = new w::CheckHeader;
};

TEST_F(Register, TickColumnTogglesOneRowAndKeepsTheOthers) {
  click(1, NARRATION);
  click(2, NARRATION, Qt::ControlModifier);
  click(3, NARRATION, Qt::ControlModifier);
  ASSERT_EQ(ticked(), (QList<int>{1, 2, 3}));
  // The last Ctrl+click left this at row 3; ticking row 5 must not move it.
  const QModelIndex current = grid.currentIndex();

  click(5, C_SEL);
  EXPECT_EQ(ticked(), (QList<int>{1, 2, 3, 5}));
  EXPECT_EQ(grid.currentIndex(), current);
  click(5, C_SEL);
  EXPECT_EQ(ticked(), (QList<int>{1, 2, 3}));

  // Any button but the right one toggles there.
  click(6, C_SEL, {}, Qt::MiddleButton);
  EXPECT_EQ(ticked(), (QList<int>{1, 2, 3, 6}));
}

TEST_F(Register, ClicksElsewhereSelectAsInAnyTable) {
  click(1, C_SEL);
  click(2, C_SEL);
  click(4, NARRATION);
  EXPECT_EQ(ticked(), (QList<int>{4}));
  click(6, NARRATION, Qt::ControlModifier);
  EXPECT_EQ(ticked(), (QList<int>{4, 6}));
  click(4, NARRATION, Qt::ControlModifier);
  EXPECT_EQ(ticked(), (QList<int>{6}));
}

TEST_F(Register, RightPressLeavesTheTicksAndStillAsksForTheMenu) {
  grid.setContextMenuPolicy(Qt::CustomContextMenu);
  QSignalSpy menu(&grid, &QWidget::customContextMenuRequested);
  click(1, C_SEL);
  click(2, C_SEL);
  const QModelIndex current = grid.currentIndex();
  // One right press falls on an unticked row and one on a ticked row's tick cell; neither may
  // change the ticks or the current cell.
  click(5, NARRATION, {}, Qt::RightButton);
  click(1, C_SEL, {}, Qt::RightButton);
  EXPECT_EQ(ticked(), (QList<int>{1, 2}));
  EXPECT_EQ(grid.currentIndex(), current);
  const QPoint where = at(5, NARRATION);
  // QTest's mouse click brings no context menu event with it, so the request is sent by hand to
  // the viewport, and the grid emits the signal.
  QContextMenuEvent request(QContextMenuEvent::Mouse, where, grid.viewport()->mapToGlobal(where));
  QCoreApplication::sendEvent(grid.viewport(), &request);
  EXPECT_EQ(menu.count(), 1);
}

TEST_F(Register, PressBelowTheRowsIsOrdinaryHandling) {
  click(1, C_SEL);
  click(2, C_SEL);
  // The point lies in the tick column but under row 7, so there is no index to toggle. The check
  // below fails if the eight rows ever fill the height of the view.
  const QPoint below(at(7, C_SEL).x(), grid.viewport()->height() - 3);
  ASSERT_FALSE(grid.indexAt(below).isValid());
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, below);
  EXPECT_TRUE(ticked().isEmpty());  // a plain click on nothing clears, as in any table
}

TEST_F(Register, ShiftDoubleClickIsItsOwnGesture) {
  QSignalSpy shifted(&grid, &w::Grid::shiftDoubleClicked);
  QSignalSpy plain(&grid, &QAbstractItemView::doubleClicked);
  // Shift replaces the usual outcome: no doubleClicked and no editor, though DoubleClicked is an
  // edit trigger. The plain double-click afterwards gets both, and the shifted count stays at 1.
  double_click(at(2, C_LEDGER), Qt::ShiftModifier);
  ASSERT_EQ(shifted.count(), 1);
  EXPECT_EQ(shifted[0][0].value<QModelIndex>(), model.index(2, C_LEDGER));
  EXPECT_EQ(plain.count(), 0);
  EXPECT_FALSE(grid.editing());

  double_click(at(2, C_LEDGER));
  EXPECT_EQ(plain.count(), 1);
  EXPECT_TRUE(grid.editing());
  EXPECT_EQ(shifted.count(), 1);
}

TEST_F(Register, ShiftDoubleClickBelowTheRowsEmitsNothingOfItsOwn) {
  QSignalSpy shifted(&grid, &w::Grid::shiftDoubleClicked);
  double_click(QPoint(at(7, C_LEDGER).x(), grid.viewport()->height() - 3), Qt::ShiftModifier);
  EXPECT_EQ(shifted.count(), 0);
}

TEST_F(Register, KeysLookUpTheMapByKeyAndControlShiftAlt) {
  QStringList ran;
  const auto note = [&ran](const char* what) { return [&ran, what] { ran << what; }; };
  grid.key_actions = {
      {{Qt::Key_A, int(Qt::ControlModifier)}, note("ctrl+a")},
      {{Qt::Key_A, int(Qt::ControlModifier | Qt::ShiftModifier)}, note("ctrl+shift+a")},
      {{Qt::Key_Space, 0}, note("space")},
      {{Qt::Key_Enter, 0}, note("enter")},
      {{Qt::Key_L, int(Qt::AltModifier)}, note("alt+l")},
  };
  QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  // Meta and keypad are left out of the lookup: Space with Meta matches {Key_Space, 0}, and Enter
  // from the keypad matches {Key_Enter, 0}.
  QTest::keyClick(&grid, Qt::Key_Space, Qt::MetaModifier);
  QTest::keyClick(&grid, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(&grid, Qt::Key_L, Qt::AltModifier);
  EXPECT_EQ(ran, (QStringList{"ctrl+a", "ctrl+shift+a", "space", "enter", "alt+l"}));
  // Ctrl+A was taken by the map, not by the view's select-all.
  EXPECT_TRUE(ticked().isEmpty());
}

TEST_F(Register, KeysWithoutAnEntryBehaveAsInAPlainTable) {
  bool ran = false;
  grid.key_actions = {{{Qt::Key_Space, 0}, [&ran] { ran = true; }}};
  grid.setCurrentIndex(model.index(1, NARRATION));
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.currentIndex().row(), 2);
  // With no Ctrl+A entry in the map, the view's select-all runs and takes the eight rows.
  QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(ticked().size(), 8);
  EXPECT_FALSE(ran);
}

TEST_F(Register, AnOpenEditorKeepsRowShortcutsAway) {
  bool ran = false;
  grid.key_actions = {{{Qt::Key_Space, 0}, [&ran] { ran = true; }},
                      {{Qt::Key_Delete, 0}, [&ran] { ran = true; }},
                      {{Qt::Key_Escape, 0}, [&ran] { ran = true; }}};
  grid.edit(model.index(2, C_LEDGER));
  ASSERT_TRUE(grid.editing());
  // The keys go to the grid itself, where the map has entries for them; the open editor is what
  // holds the actions back.
  QTest::keyClick(&grid, Qt::Key_Space);
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_FALSE(ran);
  auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(model.index(2, C_LEDGER)));
  if (editor) QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_FALSE(ran);
}

TEST_F(Register, HeaderReportsAnyPressOnTheTickSectionAndNeverSortsByIt) {
  QSignalSpy toggled(header, &w::CheckHeader::toggled);
  const auto section_centre = [this](int col) {
    return QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
  };
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section_centre(C_SEL));
  QTest::mouseClick(header->viewport(), Qt::RightButton, {}, section_centre(C_SEL));
  EXPECT_EQ(toggled.count(), 2);
  EXPECT_EQ(header->sortIndicatorSection(), NARRATION);
  EXPECT_EQ(header->state, 0);  // the owner decides

  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section_centre(1));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(toggled.count(), 2);
}

// Counts the paints of a widget.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // False lets the event through; true would swallow the paint.
    return false;
  }
};

TEST_F(Register, HeaderRepaintsOnlyWhenTheStateChanges) {
  PaintCounter counter;
  header->viewport()->installEventFilter(&counter);
  header->set_state(1);
  // A repaint request is posted, so it is counted once events are processed.
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  counter.paints = 0;
  header->set_state(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(header->state, 1);
}

}  // namespace

TEST_F(Register, GridKeysMoveTheCurrentRowAndNeverTick) {
  click(2, C_SEL);
  ASSERT_EQ(grid.selectionModel()->selectedRows().size(), 1);
  grid.setFocus();
  // NoUpdate moves the current cell and leaves the selection, so row 2 stays ticked while the keys
  // start from row 0.
  grid.selectionModel()->setCurrentIndex(model.index(0, NARRATION), QItemSelectionModel::NoUpdate);
  ASSERT_EQ(ticked(), QList<int>{2});
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int row;
  } moves[] = {{Qt::Key_Down, {}, 1},       {Qt::Key_Down, {}, 2},         {Qt::Key_Up, {}, 1},
               {Qt::Key_PageDown, {}, 7},   {Qt::Key_Home, Qt::ControlModifier, 0},
               {Qt::Key_Down, Qt::ShiftModifier, 1}, {Qt::Key_End, Qt::ControlModifier, 7}};
  // The moves build on one another: from row 0, Down, Down, Up give 1, 2, 1; PageDown stops at the
  // last row, 7; Ctrl+Home returns to 0; Shift+Down gives 1 without extending the selection;
  // Ctrl+End gives 7.
  for (const auto& m : moves) {
    QTest::keyClick(&grid, m.key, m.mods);
    EXPECT_EQ(grid.currentIndex().row(), m.row) << QKeySequence(m.key | m.mods).toString().toStdString();
    EXPECT_EQ(ticked(), QList<int>{2}) << QKeySequence(m.key | m.mods).toString().toStdString();
  }
}
