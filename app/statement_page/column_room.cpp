#include "app/statement_page/column_room.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <numeric>

#include "app/rows/columns.h"
#include "app/widgets/money_columns.h"

namespace app::statement_page {

namespace {

using rows::C_DATE;
using rows::C_LEDGER;
using rows::C_NARR;
using rows::C_VTYPE;

// The columns that give up width, in column order. The narration stretches
// over what the others leave, so its share is what they leave it.
constexpr int SHARING[] = {C_DATE, C_NARR, C_LEDGER, C_VTYPE};
// What the narration asks for before it stretches over the rest, and the
// letters it keeps at the least, enough to tell one line from the next.
constexpr int NARRATION_WANT = 300;
constexpr int NARRATION_LEAST_LETTERS = 16;
// A cell's text stands this far inside its edges; less in the tight look.
constexpr int CELL_PADDING = 16;
constexpr int CELL_PADDING_TIGHT = 10;

bool shares(int column) { return std::find(std::begin(SHARING), std::end(SHARING), column) != std::end(SHARING); }

}  // namespace

std::map<int, int> shared_widths(const std::vector<ColumnWish>& wishes, int room) {
  std::map<int, int> widths;
  int want = 0;
  int can_give = 0;
  for (const ColumnWish& w : wishes) {
    want += w.want;
    can_give += std::max(0, w.want - w.least);
  }
  const int give = std::clamp(want - room, 0, can_give);
  // Each gives its part of what must be given, in proportion to what it can
  // give; what the rounding leaves is given by the first that can.
  int given = 0;
  for (const ColumnWish& w : wishes) {
    const int can = std::max(0, w.want - w.least);
    const int part = can_give > 0 ? static_cast<int>(static_cast<long long>(give) * can / can_give) : 0;
    widths[w.column] = w.want - part;
    given += part;
  }
  for (const ColumnWish& w : wishes) {
    if (given >= give) break;
    if (widths[w.column] > w.least) {
      --widths[w.column];
      ++given;
    }
  }
  return widths;
}

ColumnRoom::ColumnRoom(QTableView* grid) : QObject(grid), _grid(grid), _header(grid->horizontalHeader()) {
  grid->viewport()->installEventFilter(this);
  connect(_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) { resized(column, size); });
}

std::optional<int> ColumnRoom::wanted(int column) const {
  const auto it = _wanted.find(column);
  if (it == _wanted.end()) return std::nullopt;
  return it->second;
}

bool ColumnRoom::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _grid->viewport() && event->type() == QEvent::Resize) share_soon();
  return false;
}

void ColumnRoom::resized(int column, int size) {
  if (_sharing || column == C_NARR) return;
  // A width set by the user, the saved layout or the amounts' fit is the one wanted now.
  if (shares(column) && size > 0) _wanted.erase(column);
  share_soon();
}

// The heading is still laying out its sections when it reports a resize: the
// widths are shared once it is done, once for every change reported till then.
void ColumnRoom::share_soon() {
  if (_asked) return;
  _asked = true;
  QMetaObject::invokeMethod(this, [this] {
    _asked = false;
    share();
  }, Qt::QueuedConnection);
}

int ColumnRoom::least(int column) const {
  const QFontMetrics metrics(_grid->font());
  const int padding = _grid->property("tight").toBool() ? CELL_PADDING_TIGHT : CELL_PADDING;
  switch (column) {
    case C_DATE: return widgets::money_column_need(*_grid, C_DATE);
    case C_NARR: return metrics.averageCharWidth() * NARRATION_LEAST_LETTERS + padding;
    case C_LEDGER: return metrics.averageCharWidth() * 10 + padding;
    case C_VTYPE: return metrics.horizontalAdvance(QStringLiteral("Payment")) + CELL_PADDING + 8;
    default: return _header->sectionSize(column);
  }
}

void ColumnRoom::share() {
  const int room = _grid->viewport()->width();
  if (_sharing || room <= 0 || _header->count() <= C_VTYPE) return;
  _sharing = true;
  int kept = 0;
  for (int c = 0; c < _header->count(); ++c)
    if (!shares(c) && !_header->isSectionHidden(c)) kept += _header->sectionSize(c);
  const auto wishes_now = [&] {
    std::vector<ColumnWish> wishes;
    for (int c : SHARING) {
      if (_header->isSectionHidden(c)) continue;
      const int want = wanted(c).value_or(c == C_NARR ? NARRATION_WANT : _header->sectionSize(c));
      wishes.push_back({c, want, std::min(want, least(c))});
    }
    return wishes;
  };
  const auto least_of = [](const std::vector<ColumnWish>& wishes) {
    return std::accumulate(wishes.begin(), wishes.end(), 0, [](int sum, const ColumnWish& w) { return sum + w.least; });
  };
  std::vector<ColumnWish> wishes = wishes_now();
  if (!_header->isSectionHidden(C_VTYPE) && kept + least_of(wishes) > room) {
    _header->setSectionHidden(C_VTYPE, true);
    _voucher_gave_way = true;
    wishes = wishes_now();
  } else if (_voucher_gave_way && _header->isSectionHidden(C_VTYPE) &&
             kept + least_of(wishes) + least(C_VTYPE) <= room) {
    _header->setSectionHidden(C_VTYPE, false);
    _voucher_gave_way = false;
    wishes = wishes_now();
  }
  const std::map<int, int> widths = shared_widths(wishes, room - kept);
  int narration_room = room - kept;
  for (const ColumnWish& w : wishes) {
    if (w.column == C_NARR) continue;
    const int width = widths.at(w.column);
    narration_room -= width;
    if (width < w.want) _wanted[w.column] = w.want;
    else _wanted.erase(w.column);
    if (_header->sectionSize(w.column) != width) _header->resizeSection(w.column, width);
  }
  // Too little room even so: the narration keeps its least and the grid scrolls sideways.
  if (narration_room < least(C_NARR)) {
    _header->setSectionResizeMode(C_NARR, QHeaderView::Interactive);
    _header->resizeSection(C_NARR, least(C_NARR));
  } else {
    _header->setSectionResizeMode(C_NARR, QHeaderView::Stretch);
  }
  _sharing = false;
}

}  // namespace app::statement_page
