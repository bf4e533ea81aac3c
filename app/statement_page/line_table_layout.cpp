#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QScrollArea>
#include <QSpacerItem>

#include "app/review/source_strip.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/box_moves.h"
#include "app/widgets/buttons.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/register_grid.h"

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
const QMargins SEARCH_ONE_ROW_TIGHT(0, 1, 16, 1);
const QMargins SEARCH_TWO_ROWS(16, 0, 16, 10);
const QMargins SEARCH_TWO_ROWS_TIGHT(16, 0, 16, 2);
const QMargins CHIPS_ROW(16, 6, 16, 4);
const QMargins CHIPS_ROW_TIGHT(16, 0, 16, 0);
const QMargins FILTERS(16, 4, 16, 12);
const QMargins FILTERS_TIGHT(16, 2, 16, 4);
constexpr int FILTER_LINES_APART = 8;
constexpr int FILTER_LINES_APART_TIGHT = 4;
constexpr int FILTER_GROUPS_APART = 30;
constexpr int FILTER_GROUPS_APART_TIGHT = 16;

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

// The filter panel's second row with the whole quick-range row in it, on one
// line: the choices and buttons may give up width, the quick ranges may not.
bool LineTable::_quick_row_fits() const {
  const std::optional<int> room = panel_room();
  if (!room) return true;
  int row = _f_row2->least_line_width() + _f_quick_row->least_line_width();
  // Beside the choices the quick row holds its width as last placed; its chips may have changed since.
  row += _qwide ? -_f_quick_w->minimumWidth() : QUICK_GAP + _f_row2->spacing();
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
    row->setContentsMargins(_tight ? SEARCH_ONE_ROW_TIGHT : SEARCH_ONE_ROW);
    _fgrid->setColumnStretch(1, 1);
  } else {
    _fgrid->addWidget(_chips_w, 0, 0, 1, 2);
    _fgrid->addWidget(_search_w, 1, 0, 1, 2);
    row->setContentsMargins(_tight ? SEARCH_TWO_ROWS_TIGHT : SEARCH_TWO_ROWS);
    _fgrid->setColumnStretch(1, 0);
  }
}

void LineTable::_place_quick_row(bool wide) {
  // Beside the choices, before the buttons that end the row.
  const int beside = _f_row2->indexOf(_f_prog) + 1;
  if (wide) {
    _f_vbox->removeWidget(_f_quick_w);
    _f_quick_row->setContentsMargins(QUICK_GAP, 0, 0, 0);
    _f_row2->insertWidget(beside, _f_quick_w);
  } else {
    _f_row2->removeWidget(_f_quick_w);
    _f_quick_row->setContentsMargins(0, 0, 0, 0);
    _f_vbox->insertWidget(2, _f_quick_w);
  }
  _hold_quick_row();
}

void LineTable::_hold_quick_row() {
  // Beside the choices the quick ranges stay on one line; the choices give way.
  _f_quick_w->setMinimumWidth(_qwide ? _f_quick_row->least_line_width() : 0);
}

void LineTable::_place_filters(bool wide) {
  _fwide_asked = wide;
  const bool one_row = wide && _one_row_fits();
  if (_f_quick_w && _fpanel) {
    const bool quick_wide = wide && _shell.window_widget().width() >= QUICK_WIDE_MIN && _quick_row_fits();
    if (quick_wide != _qwide) {
      _qwide = quick_wide;
      _place_quick_row(quick_wide);
    } else if (_qwide) {
      _hold_quick_row();
    }
  }
  if (_fwide == one_row) return;
  _fwide = one_row;
  _place_register_bar(one_row);
}

void LineTable::place_filters_again() { _place_filters(_fwide_asked); }

void LineTable::set_tight(bool on) {
  if (_tight == on || !_chips_w) return;
  _tight = on;
  _chips_w->layout()->setContentsMargins(on ? CHIPS_ROW_TIGHT : CHIPS_ROW);
  _place_register_bar(_fwide.value_or(false));
  // The bar's controls and the grid's heading take their tighter padding from the stylesheet.
  std::vector<QWidget*> restyled = {_search, _b_filters};
  for (const auto& [key, chip] : _chip_btns) restyled.push_back(chip);
  if (_dirs)
    for (QAbstractButton* dir : _dirs->buttons()) restyled.push_back(dir);
  if (_table) restyled.insert(restyled.end(), {_table, _table->horizontalHeader()});
  for (QWidget* w : restyled) widgets::set_tight(w, on);
  _tighten_filters();
}

void LineTable::_tighten_filters() {
  if (!_f_row1) return;
  _f_vbox->setContentsMargins(_tight ? FILTERS_TIGHT : FILTERS);
  const int apart = _tight ? FILTER_LINES_APART_TIGHT : FILTER_LINES_APART;
  _f_vbox->setSpacing(apart);
  for (widgets::FlowLayout* lines : {_f_row1, _f_row2}) lines->set_down(apart);
  _f_row1->setSpacing(_tight ? FILTER_GROUPS_APART_TIGHT : FILTER_GROUPS_APART);
  for (QWidget* part : _f_vbox->parentWidget()->findChildren<QWidget*>())
    if (qobject_cast<QLineEdit*>(part) || qobject_cast<QComboBox*>(part) || qobject_cast<QPushButton*>(part))
      widgets::set_tight(part, _tight);
}

void LineTable::place_bulk(QWidget* bulk, bool below_grid) {
  auto* panel = bulk && _table ? qobject_cast<QBoxLayout*>(_table->parentWidget()->layout()) : nullptr;
  if (!panel) return;
  // Under the grid a bar that comes and goes with the ticks moves no row.
  widgets::move_before(panel, bulk, below_grid ? static_cast<QWidget*>(_src) : _table);
}


}  // namespace app::statement_page
