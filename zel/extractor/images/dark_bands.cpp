#include "zel/extractor/images/dark_bands.h"

#include <algorithm>
#include <vector>

#include "zel/extractor/images/grey_image.h"

namespace zel::extractor {

namespace {

// A band's pixels are darker than this; print on paper is lighter around it.
constexpr int BAND_DARK = 160;
// A band row is at least this share of the page's width dark.
constexpr double BAND_ROW_SHARE = 0.35;
// A band is at least a thick rule's height and at most a few lines of print
// high, as shares of the page's height (about 5 and 48 points of an A4 page).
constexpr double LOWEST_BAND = 0.006;
constexpr double HIGHEST_BAND = 0.06;
// Print on the band is this much lighter than the band around it.
constexpr int LIGHTER_PRINT = 40;
// A band holds print when at least this share of its pixels is such print.
constexpr double LEAST_PRINT = 0.02;

struct Band {
  int top = 0, bottom = 0;  // rows, bottom exclusive
};

std::vector<Band> bands_of(const QImage& grey) {
  const int w = grey.width(), h = grey.height();
  const int lowest = std::max(2, int(LOWEST_BAND * h)), highest = int(HIGHEST_BAND * h);
  std::vector<Band> bands;
  int start = -1;
  for (int y = 0; y <= h; ++y) {
    bool dark = false;
    if (y < h) {
      const uchar* row = grey.constScanLine(y);
      const auto count = std::count_if(row, row + w, [](uchar v) { return v < BAND_DARK; });
      dark = double(count) >= BAND_ROW_SHARE * w;
    }
    if (dark && start < 0) start = y;
    if (!dark && start >= 0) {
      // A dark run at the page's edge is the scanner's border, not a band printed on the page.
      const bool at_edge = start == 0 || y == h;
      if (!at_edge && y - start >= lowest && y - start <= highest) bands.push_back(Band{start, y});
      start = -1;
    }
  }
  return bands;
}

// The band's level in each column: the median of its rows there, so that a
// band shaded from black to grey is judged by its own shade everywhere.
std::vector<int> band_levels(const QImage& grey, const Band& band) {
  const int w = grey.width();
  std::vector<int> levels(static_cast<std::size_t>(w));
  std::vector<uchar> column(static_cast<std::size_t>(band.bottom - band.top));
  for (int x = 0; x < w; ++x) {
    for (int y = band.top; y < band.bottom; ++y) column[std::size_t(y - band.top)] = grey.constScanLine(y)[x];
    std::nth_element(column.begin(), column.begin() + std::ptrdiff_t(column.size() / 2), column.end());
    levels[std::size_t(x)] = column[column.size() / 2];
  }
  return levels;
}

void redraw(QImage& grey, const Band& band) {
  const int w = grey.width();
  const std::vector<int> levels = band_levels(grey, band);
  const auto light = [&](int x, uchar v) {
    return levels[std::size_t(x)] < BAND_DARK && v >= levels[std::size_t(x)] + LIGHTER_PRINT;
  };
  std::size_t print = 0, dark = 0;
  for (int y = band.top; y < band.bottom; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (levels[std::size_t(x)] >= BAND_DARK) continue;
      ++dark;
      print += light(x, row[x]);
    }
  }
  if (dark == 0 || double(print) < LEAST_PRINT * double(dark)) return;
  for (int y = band.top; y < band.bottom; ++y) {
    uchar* row = grey.scanLine(y);
    for (int x = 0; x < w; ++x)
      if (levels[std::size_t(x)] < BAND_DARK) row[x] = light(x, row[x]) ? 0 : 255;
  }
}

}  // namespace

QImage _light_print_on_dark_bands_redrawn(QImage grey) {
  grey = _to_grey(grey);
  const std::vector<Band> bands = bands_of(grey);
  if (bands.empty()) return grey;
  for (const Band& band : bands) redraw(grey, band);
  return grey;
}

}  // namespace zel::extractor
