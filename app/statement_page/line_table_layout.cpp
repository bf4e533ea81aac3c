#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QSpacerItem>

#include "app/services/shell.h"
#include "app/statement_page/line_table.h"

// Where the register bar's two halves and the quick-range row stand: side by
// side in wide windows, stacked in narrow ones. "Wide" is asked for by the
// window's width, but an arrangement is only taken when its texts fit in the
// font in use: a wider font stacks the bar rather than pushing the page past
// the window's right edge.
namespace app::statement_page {

namespace {

constexpr int QUICK_WIDE_MIN = 1760;
constexpr int QUICK_GAP = 16;
const QMargins SEARCH_ONE_ROW(0, 6, 16, 4);
const QMargins SEARCH_TWO_ROWS(16, 0, 16, 10);

int horizontal(const QMargins& m) { return m.left() + m.right(); }

// Arranges again when what has to fit changes without a window resize: the
// chips' counts and the Skipped chip, the Filters button's count, new break
// points, or the vertical scroll bar coming and going. The command bar's
// labels follow the same room.
class RoomWatch : public QObject {
 public:
  RoomWatch(LineTable& table, services::Shell& shell, QWidget* viewport)
      : QObject(&table), table_(table), shell_(shell), viewport_(viewport) {
    viewport->installEventFilter(this);
    for (QWidget* part : {table.chips_w(), table.search_w(), table.f_quick_w()})
      if (part) part->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool resized = watched == viewport_ && event->type() == QEvent::Resize;
    if (resized || (watched != viewport_ && event->type() == QEvent::LayoutRequest)) table_.place_filters_again();
    if (resized) shell_.fit_command_bar();
    return false;
  }

 private:
  LineTable& table_;
  services::Shell& shell_;
  QWidget* viewport_;
};

}  // namespace

void LineTable::watch_room(QScrollArea* scroll) { new RoomWatch(*this, _shell, scroll->viewport()); }

// The statement column's viewport less the column's margins and the panel's frame.
std::optional<int> LineTable::panel_room() const {
  QWidget* panel = _chips_w->parentWidget();
  QWidget* column = panel ? panel->parentWidget() : nullptr;
  QWidget* viewport = column ? column->parentWidget() : nullptr;
  if (!viewport || !column->layout() || !qobject_cast<QScrollArea*>(viewport->parentWidget())) return std::nullopt;
  const int frame = panel->width() - panel->contentsRect().width();
  return viewport->width() - horizontal(column->layout()->contentsMargins()) - frame;
}

// Chips and search row side by side need both their whole widths.
bool LineTable::_one_row_fits() const {
  const std::optional<int> room = panel_room();
  if (!room) return true;
  const int search = _search_w->minimumSizeHint().width() - horizontal(_search_w->layout()->contentsMargins()) +
                     horizontal(SEARCH_ONE_ROW);
  return _chips_w->minimumSizeHint().width() + search <= *room;
}

// The filter panel's second row with the quick-range row in it.
bool LineTable::_quick_row_fits() const {
  const std::optional<int> room = panel_room();
  if (!room) return true;
  int row = _f_row2->minimumSize().width();
  if (!_qwide) row += QUICK_GAP + _f_quick_w->minimumSizeHint().width() + 2 * _f_row2->spacing();
  const int frame = _fpanel->width() - _fpanel->contentsRect().width();
  return row + horizontal(_f_vbox->contentsMargins()) + frame <= *room;
}

void LineTable::_place_register_bar(bool wide) {
  _fgrid->removeWidget(_chips_w);
  _fgrid->removeWidget(_search_w);
  auto* row = static_cast<QHBoxLayout*>(_search_w->layout());
  if (wide) {
    _fgrid->addWidget(_chips_w, 0, 0);
    _fgrid->addWidget(_search_w, 0, 1);
    row->setContentsMargins(SEARCH_ONE_ROW);
    _fgrid->setColumnStretch(1, 1);
  } else {
    _fgrid->addWidget(_chips_w, 0, 0, 1, 2);
    _fgrid->addWidget(_search_w, 1, 0, 1, 2);
    row->setContentsMargins(SEARCH_TWO_ROWS);
    _fgrid->setColumnStretch(1, 0);
  }
}

void LineTable::_place_quick_row(bool wide) {
  if (wide) {
    _f_vbox->removeWidget(_f_quick_w);
    _f_row2->insertSpacing(2, QUICK_GAP);
    _f_row2->insertWidget(3, _f_quick_w);
  } else {
    _f_row2->removeWidget(_f_quick_w);
    if (QLayoutItem* item = _f_row2->itemAt(2); item && item->spacerItem()) delete _f_row2->takeAt(2);
    _f_vbox->insertWidget(2, _f_quick_w);
  }
}

void LineTable::_place_filters(bool wide) {
  _fwide_asked = wide;
  const bool one_row = wide && _one_row_fits();
  if (_f_quick_w && _fpanel) {
    const bool quick_wide = wide && _shell.window_widget().width() >= QUICK_WIDE_MIN && _quick_row_fits();
    if (quick_wide != _qwide) {
      _qwide = quick_wide;
      _place_quick_row(quick_wide);
    }
  }
  if (_fwide == one_row) return;
  _fwide = one_row;
  _place_register_bar(one_row);
}

void LineTable::place_filters_again() { _place_filters(_fwide_asked); }

}  // namespace app::statement_page
