/*
 * Breaks a row of items into lines and shares out each line's width. One routine, arrange, does
 * both the measuring and the placing: heightForWidth runs it without moving anything and keeps the
 * result for the last width asked, and setGeometry runs it to place the items. Lines are broken by
 * minimum widths first, and only then does line_widths settle the final ones. A change to the
 * items or to the line gap has to call invalidate, or the kept height goes stale.
 */
#include "app/widgets/flow_layout.h"

#include <QSpacerItem>
#include <QWidget>
#include <QWidgetItem>
#include <algorithm>
#include <vector>

namespace app::widgets {

namespace {

// A wrapping label grows taller as it narrows, so its height is asked for at the width it really
// gets.
int height_at(QLayoutItem* item, int width) {
  return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

bool expands(const QLayoutItem* item) { return (item->expandingDirections() & Qt::Horizontal) != 0; }

int least(QLayoutItem* item) { return item->minimumSize().width(); }
// Never below the minimum, so what an item can give up (wish less least) is never negative.
int wish(QLayoutItem* item) { return std::max(least(item), item->sizeHint().width()); }

// The items that take a place: hidden widgets do not. A stretch reports
// itself empty, yet it has work to do on its line.
std::vector<QLayoutItem*> placed(const QList<QLayoutItem*>& items) {
  std::vector<QLayoutItem*> out;
  for (QLayoutItem* item : items)
    if (!item->isEmpty() || item->spacerItem()) out.push_back(item);
  return out;
}

// The gap before item `k` of a line that starts at `start`: none at the
// line's start and none before a stretch, as in a box layout.
int gap_before(const std::vector<QLayoutItem*>& shown, std::size_t k, std::size_t start, int across) {
  return k == start || shown[k]->spacerItem() ? 0 : across;
}

// The widths of one line's items in `room`: what they would like while it
// fits, the rest shared by those that expand; else each gives up width in
// proportion to what it can give, down to its minimum.
std::vector<int> line_widths(const std::vector<QLayoutItem*>& line, int room) {
  std::vector<int> widths;
  int wished = 0;
  int least_sum = 0;
  int expanding = 0;
  for (QLayoutItem* item : line) {
    widths.push_back(wish(item));
    wished += wish(item);
    least_sum += least(item);
    if (expands(item)) ++expanding;
  }
  if (wished <= room) {
    int left = room - wished;
    for (std::size_t k = 0; k < line.size() && expanding > 0; ++k)
      if (expands(line[k])) {
        // Dividing by the expanding items still to come leaves no pixel over: 10 pixels among
        // three become 3, 3 and 4.
        const int share = left / expanding--;
        widths[k] += share;
        left -= share;
      }
    return widths;
  }
  const int give = wished - least_sum;
  // The cut ends at what the items can give, so a line whose minimums exceed the room stays wider
  // than the room.
  int cut = std::min(give, wished - room);
  for (std::size_t k = 0, can = static_cast<std::size_t>(give); k < line.size() && cut > 0; ++k) {
    const int mine = wish(line[k]) - least(line[k]);
    // Cut and slack both shrink as the loop goes, so later items make up for rounding: a cut of 10
    // over slacks of 20 and 10 takes 6, then 4. The product is formed in 64 bits to keep it from
    // overflowing.
    const int part = can == 0 ? 0 : static_cast<int>(static_cast<long long>(cut) * mine / static_cast<long long>(can));
    widths[k] -= part;
    cut -= part;
    can -= static_cast<std::size_t>(mine);
  }
  return widths;
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int across, int down) : QLayout(parent), down_(down) { setSpacing(across); }

void FlowLayout::set_down(int down) {
  if (down_ == down) return;
  down_ = down;
  invalidate();
}

// The layout owns its items but not the widgets in them: deleting a QWidgetItem leaves its widget
// alone. takeAt gives null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::insertWidget(int index, QWidget* widget) {
  // Gives the widget the layout's own parent widget; wrapping it in an item would not do that.
  addChildWidget(widget);
  // An index past the end appends, and a negative one inserts at the front, unlike in QBoxLayout,
  // where it appends.
  items_.insert(std::clamp(index, 0, static_cast<int>(items_.size())), new QWidgetItem(widget));
  invalidate();
}

void FlowLayout::addStretch() { addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)); }

void FlowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  invalidate();
}

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const {
  // The -1 set by invalidate matches no real width, so the next call measures again.
  if (width != measured_width_) {
    measured_height_ = arrange(QRect(0, 0, width, 0), false);
    measured_width_ = width;
  }
  return measured_height_;
}

// As wide as the widest single item, since the others can move to further lines. The height for a
// given width comes from heightForWidth.
QSize FlowLayout::minimumSize() const {
  QSize smallest;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) smallest = smallest.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return smallest + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The size with everything on one line at the widths the items would like.
QSize FlowLayout::sizeHint() const {
  const std::vector<QLayoutItem*> shown = placed(items_);
  int width = 0;
  int height = 0;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    width += gap_before(shown, k, 0, spacing()) + wish(shown[k]);
    height = std::max(height, shown[k]->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

int FlowLayout::least_line_width() const {
  const std::vector<QLayoutItem*> shown = placed(items_);
  int width = 0;
  for (std::size_t k = 0; k < shown.size(); ++k) width += gap_before(shown, k, 0, spacing()) + least(shown[k]);
  const QMargins m = contentsMargins();
  return width + m.left() + m.right();
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

void FlowLayout::invalidate() {
  measured_width_ = -1;
  QLayout::invalidate();
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  const int room = std::max(0, area.width());
  const int across = spacing();
  const std::vector<QLayoutItem*> shown = placed(items_);

  int y = area.top();
  for (std::size_t start = 0, end = 0; start < shown.size(); start = end) {
    // A line takes items while they fit at their minimum widths; a stretch
    // goes on only with the item after it.
    int used = 0;
    for (end = start; end < shown.size(); ++end) {
      const int gap = gap_before(shown, end, start, across);
      int need = least(shown[end]);
      // A stretch is tested together with its follower. With a room of 100 and gaps of 8, an item
      // of 60, a stretch and an item of 40 need 60 + 8 + 40 = 108, so the stretch starts the next
      // line along with the 40.
      if (shown[end]->spacerItem() && end + 1 < shown.size()) need += across + least(shown[end + 1]);
      // The first item of a line is taken even if it is too wide; without that the line would stay
      // empty and the outer loop would never move on.
      if (end > start && used + gap + need > room) break;
      used += gap + least(shown[end]);
    }
    const std::vector<QLayoutItem*> line(shown.begin() + static_cast<std::ptrdiff_t>(start),
                                         shown.begin() + static_cast<std::ptrdiff_t>(end));
    int gaps = 0;
    for (std::size_t k = start; k < end; ++k) gaps += gap_before(shown, k, start, across);
    // The gaps come off first, so the widths and gaps together fill the room.
    const std::vector<int> widths = line_widths(line, room - gaps);
    int height = 0;
    for (std::size_t k = 0; k < line.size(); ++k) height = std::max(height, height_at(line[k], widths[k]));
    if (start > 0) y += down_;
    if (place) {
      int x = area.left();
      for (std::size_t k = 0; k < line.size(); ++k) {
        x += gap_before(shown, start + k, start, across);
        // A lower item is centred in its line: one 20 high in a line of 30 sits 5 down.
        const int h = std::min(height, height_at(line[k], widths[k]));
        line[k]->setGeometry(QRect(x, y + (height - h) / 2, widths[k], h));
        x += widths[k];
      }
    }
    y += height;
  }
  // y began below the top margin, so only the bottom one is still to be added.
  return y - rect.top() + m.bottom();
}

}  // namespace app::widgets
