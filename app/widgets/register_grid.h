#pragma once
#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <map>
#include <utility>

// The register: the statement page's table of lines, where a line's tick is
// its row selection, and its header with the select-all box.
namespace app::widgets {

// The register's table view. A press in the tick column ticks or unticks that
// one row; a right press never changes the ticks (the row menu works from the
// ticks as they were); moving with the keys moves the current row and never
// ticks; Shift+double-click is its own gesture; row shortcuts come from
// `key_actions` and never fire while a cell is being edited.
class Grid : public QTableView {
  Q_OBJECT
 public:
  // (Qt key code, keyboard modifiers masked to Control, Shift and Alt).
  using Key = std::pair<int, int>;
  using KeyMap = std::map<Key, std::function<void()>>;

  using QTableView::QTableView;

  KeyMap key_actions;

  // As tall as the rows it keeps at the least: the page's stretch gives it the
  // rest. A page that sizes itself by what its parts would like (as it does
  // while the filter panel's lines wrap) then never scrolls for the register.
  QSize sizeHint() const override;

 signals:
  void shiftDoubleClicked(const QModelIndex& index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
};

// The register's horizontal header. Over the tick column it draws a select-all
// box (0: none ticked, 1: some, 2: all) and reports any press there through
// `toggled` without deciding anything itself: the owner changes the ticks and
// then calls `set_state`.
class CheckHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit CheckHeader(QWidget* parent = nullptr);

  int state = 0;
  void set_state(int st);

 signals:
  void toggled();

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace app::widgets
