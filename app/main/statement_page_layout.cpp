#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>

#include "app/main/main_window.h"
#include "app/main/statement_page_parts.h"
#include "app/register_commands/register_commands.h"

// Where the register bar's two halves and the quick-range row stand: side by
// side in wide windows, stacked in narrow ones. "Wide" is asked for by the
// window's width, but an arrangement is only taken when its texts fit in the
// font in use: a wider font stacks the bar rather than pushing the page past
// the window's right edge.
namespace app::main {

namespace {

constexpr int QUICK_WIDE_MIN = 1760;
// Below this window width the rarer tools of the command bar show their icons alone.
constexpr int NARROW_BELOW = 1100;
constexpr int QUICK_GAP = 16;
const QMargins SEARCH_ONE_ROW(0, 6, 16, 4);
const QMargins SEARCH_TWO_ROWS(16, 0, 16, 10);

int horizontal(const QMargins& m) { return m.left() + m.right(); }

// The width the register panel gives its rows: the statement column's
// viewport less the column's margins and the panel's frame. None while the
// panel is not yet in the column.
std::optional<int> panel_room(const MainWindow& w) {
  QWidget* panel = w.chips_w->parentWidget();
  QWidget* column = panel ? panel->parentWidget() : nullptr;
  QWidget* viewport = column ? column->parentWidget() : nullptr;
  if (!viewport || !column->layout() || !qobject_cast<QScrollArea*>(viewport->parentWidget())) return std::nullopt;
  const int frame = panel->width() - panel->contentsRect().width();
  return viewport->width() - horizontal(column->layout()->contentsMargins()) - frame;
}

// Chips and search row side by side need both their whole widths.
bool one_row_fits(const MainWindow& w) {
  const std::optional<int> room = panel_room(w);
  if (!room) return true;
  const int search = w.search_w->minimumSizeHint().width() - horizontal(w.search_w->layout()->contentsMargins()) +
                     horizontal(SEARCH_ONE_ROW);
  return w.chips_w->minimumSizeHint().width() + search <= *room;
}

// The filter panel's second row with the quick-range row in it.
bool quick_row_fits(const MainWindow& w) {
  const std::optional<int> room = panel_room(w);
  if (!room) return true;
  int row = w.f_row2->minimumSize().width();
  if (!w._qwide) row += QUICK_GAP + w.f_quick_w->minimumSizeHint().width() + 2 * w.f_row2->spacing();
  const int frame = w.fpanel->width() - w.fpanel->contentsRect().width();
  return row + horizontal(w.f_vbox->contentsMargins()) + frame <= *room;
}

void place_register_bar(MainWindow& w, bool wide) {
  w.fgrid->removeWidget(w.chips_w);
  w.fgrid->removeWidget(w.search_w);
  auto* row = static_cast<QHBoxLayout*>(w.search_w->layout());
  if (wide) {
    w.fgrid->addWidget(w.chips_w, 0, 0);
    w.fgrid->addWidget(w.search_w, 0, 1);
    row->setContentsMargins(SEARCH_ONE_ROW);
    w.fgrid->setColumnStretch(1, 1);
  } else {
    w.fgrid->addWidget(w.chips_w, 0, 0, 1, 2);
    w.fgrid->addWidget(w.search_w, 1, 0, 1, 2);
    row->setContentsMargins(SEARCH_TWO_ROWS);
    w.fgrid->setColumnStretch(1, 0);
  }
}

void place_quick_row(MainWindow& w, bool wide) {
  if (wide) {
    w.f_vbox->removeWidget(w.f_quick_w);
    w.f_row2->insertSpacing(2, QUICK_GAP);
    w.f_row2->insertWidget(3, w.f_quick_w);
  } else {
    w.f_row2->removeWidget(w.f_quick_w);
    if (QLayoutItem* item = w.f_row2->itemAt(2); item && item->spacerItem()) delete w.f_row2->takeAt(2);
    w.f_vbox->insertWidget(2, w.f_quick_w);
  }
}

// Arranges again when what has to fit changes without a window resize: the
// chips' counts and the Skipped chip, the Filters button's count, new break
// points, or the vertical scroll bar coming and going. The command bar's
// labels follow the same room.
class RoomWatch : public QObject {
 public:
  RoomWatch(MainWindow& w, QWidget* viewport) : QObject(&w), w_(w), viewport_(viewport) {
    viewport->installEventFilter(this);
    for (QWidget* part : {w.chips_w, w.search_w, w.f_quick_w})
      if (part) part->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool resized = watched == viewport_ && event->type() == QEvent::Resize;
    if (resized || (watched != viewport_ && event->type() == QEvent::LayoutRequest))
      w_._place_filters(w_._fwide_asked);
    if (resized) w_._fit_command_bar();
    return false;
  }

 private:
  MainWindow& w_;
  QWidget* viewport_;
};

}  // namespace

void watch_register_room(MainWindow& w, QScrollArea* scroll) { new RoomWatch(w, scroll->viewport()); }

void MainWindow::_place_filters(bool wide) {
  _fwide_asked = wide;
  const bool one_row = wide && one_row_fits(*this);
  if (f_quick_w && fpanel) {
    const bool quick_wide = wide && width() >= QUICK_WIDE_MIN && quick_row_fits(*this);
    if (quick_wide != _qwide) {
      _qwide = quick_wide;
      place_quick_row(*this, quick_wide);
    }
  }
  if (_fwide == one_row) return;
  _fwide = one_row;
  place_register_bar(*this, one_row);
}

void MainWindow::_fit_command_bar() {
  if (register_commands().tools().isEmpty()) return;
  const auto show_icons_only = [this](bool narrow) {
    for (QToolButton* tool : register_commands().tools()) {
      const bool keeps_text = tool == register_commands().t_map() || tool == register_commands().t_reset() ||
                              tool == register_commands().t_delete() || tool == register_commands().t_selall() ||
                              tool == register_commands().t_more();
      // The label lives in "full_text" while the button shows its icon alone.
      if (!tool->property("icon_only").toBool()) tool->setProperty("full_text", tool->text());
      const bool icon_only = narrow && !keeps_text;
      tool->setProperty("icon_only", icon_only);
      tool->setText(icon_only ? QString() : tool->property("full_text").toString());
    }
  };
  const bool narrow = width() < NARROW_BELOW;
  show_icons_only(narrow);
  // Counts in the labels and wider fonts can outgrow the panel before the
  // window is narrow: then the rarer tools give up their labels too.
  QWidget* bar = register_commands().tools().first()->parentWidget();
  const std::optional<int> room = chips_w ? panel_room(*this) : std::nullopt;
  if (narrow || !room || !bar || !bar->layout()) return;
  bar->layout()->invalidate();
  const int frame = bar->width() - bar->contentsRect().width();
  if (bar->layout()->sizeHint().width() + frame > *room) show_icons_only(true);
}

}  // namespace app::main
