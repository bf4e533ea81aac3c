#include "zel/extractor/images/preprocess.h"

#include <QTransform>

#include "zel/extractor/images/background.h"
#include "zel/extractor/images/contrast.h"
#include "zel/extractor/images/dark_bands.h"
#include "zel/extractor/images/deskew.h"
#include "zel/extractor/images/unbend.h"
#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/median_filter.h"
#include "zel/extractor/images/page_measure.h"

namespace zel::extractor {

namespace {

constexpr int CONTRAST_CUTOFF = 1;

}  // namespace

QImage _stretched(QImage img, std::optional<bool>& light_print) {
  // Each step works in the page's own pixels: the page is handed on, never kept.
  QImage grey =
      _autocontrast(_flatten_background(_light_print_on_dark_bands_redrawn(std::move(img))), CONTRAST_CUTOFF);
  // The engine thresholds a page as a whole, between black print and paper:
  // amounts printed in light grey or colour would fall on the paper's side.
  if (!light_print) light_print = _has_grey_print(grey);
  if (*light_print) grey = _darkened_grey_print(std::move(grey));
  return grey;
}

QImage _stretched(QImage img) {
  std::optional<bool> light_print;
  return _stretched(std::move(img), light_print);
}

QImage _upright(const QImage& stretched, std::optional<int>& quarters) {
  if (!quarters) quarters = _sideways(stretched) ? 1 : 0;
  // Whole quarter turns move pixels without blending them.
  return *quarters ? stretched.transformed(QTransform().rotate(-90.0 * *quarters)) : stretched;
}

bool _drawn_sideways(const QImage& drawn) {
  // The palest tone still taken for print: three quarters of paper's lightness.
  constexpr int PALEST_PRINT = 191;
  QImage print = drawn.convertToFormat(QImage::Format_Grayscale8);
  const int w = print.width();
  for (int y = 0; y < print.height(); ++y) {
    uchar* row = print.scanLine(y);
    for (int x = 0; x < w; ++x)
      if (row[x] > PALEST_PRINT) row[x] = 255;
  }
  return _sideways(print);
}

QImage _cleaned(const QImage& stretched, bool strong, int median_size, std::optional<PageTurn>& turn,
                models::PageBend* bend, bool sideways) {
  QImage grey = _median(stretched, median_size);
  if (!turn) {
    PageTurn found{.angle = _deskew_angle(grey)};
    grey = _turned(_to_grey(grey), found.angle);
    // Turned after straightening, when its lines are level enough to tell.
    found.upside_down = _upside_down(grey, sideways);
    if (found.upside_down) grey = grey.mirrored(true, true);
    turn = found;
  } else {
    grey = _turned(_to_grey(grey), turn->angle);
    if (turn->upside_down) grey = grey.mirrored(true, true);
  }
  grey = _unbent(grey, bend);
  if (strong) grey = _binarised(grey);
  return grey;
}

QImage _cleaned(const QImage& stretched, bool strong, int median_size) {
  std::optional<PageTurn> turn;
  return _cleaned(stretched, strong, median_size, turn);
}

QImage preprocess(const QImage& img, bool strong, int median_size, double* turn, bool as_drawn) {
  std::optional<int> quarters;
  if (as_drawn) quarters = _drawn_sideways(img) ? 1 : 0;
  const QImage upright = _upright(_stretched(img), quarters);
  std::optional<PageTurn> found;
  if (as_drawn) found = PageTurn{};
  QImage out = _cleaned(upright, strong, median_size, found, nullptr, *quarters != 0);
  found->quarters = *quarters;
  if (turn) *turn = turn_degrees(*found);
  return out;
}

}  // namespace zel::extractor
