#include <QBoxLayout>
#include <QGridLayout>
#include <QSpacerItem>

#include "app/main/main_window.h"

// Where the register bar's two halves and the quick-range row stand: side by
// side in wide windows, stacked in narrow ones.
namespace app::main {

namespace {

constexpr int QUICK_WIDE_MIN = 1760;
constexpr int QUICK_GAP = 16;

void place_register_bar(MainWindow& w, bool wide) {
  w.fgrid->removeWidget(w.chips_w);
  w.fgrid->removeWidget(w.search_w);
  auto* row = static_cast<QHBoxLayout*>(w.search_w->layout());
  if (wide) {
    w.fgrid->addWidget(w.chips_w, 0, 0);
    w.fgrid->addWidget(w.search_w, 0, 1);
    row->setContentsMargins(0, 6, 16, 4);
    w.fgrid->setColumnStretch(1, 1);
  } else {
    w.fgrid->addWidget(w.chips_w, 0, 0, 1, 2);
    w.fgrid->addWidget(w.search_w, 1, 0, 1, 2);
    row->setContentsMargins(16, 0, 16, 10);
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

}  // namespace

void MainWindow::_place_filters(bool wide) {
  if (f_quick_w) {
    const bool quick_wide = wide && width() >= QUICK_WIDE_MIN;
    if (quick_wide != _qwide) {
      _qwide = quick_wide;
      place_quick_row(*this, quick_wide);
    }
  }
  if (_fwide == wide) return;
  _fwide = wide;
  place_register_bar(*this, wide);
}

}  // namespace app::main
