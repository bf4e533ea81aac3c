/*
 * Stretches, measures and splits the grey levels of a page, each step working from a 256-entry
 * histogram. _autocontrast trims both ends of the histogram and remaps the pixels through a lookup
 * table. _binarised takes its threshold from _otsu and writes a new image, leaving its input
 * unchanged.
 */
#include "zel/extractor/images/contrast.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <utility>

#include "zel/extractor/images/grey_image.h"

namespace zel::extractor {

QImage _autocontrast(QImage img, int cutoff_percent) {
  QImage grey = _to_grey(img);
  img = QImage();  // the levels are mapped in the page's own pixels
  // Counted into four tables in turn and added up after: most of a page is
  // paper of one level, and counting it into one table makes each count wait
  // for the last.
  std::array<std::array<qint64, 256>, 4> counts{};
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      counts[0][row[x]]++;
      counts[1][row[x + 1]]++;
      counts[2][row[x + 2]]++;
      counts[3][row[x + 3]]++;
    }
    // Picks up the last one to three pixels of a row whose width is not a multiple of four.
    for (; x < w; ++x) counts[0][row[x]]++;
  }
  std::array<qint64, 256> hist{};
  for (std::size_t v = 0; v < 256; ++v) hist[v] = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
  const qint64 n = qint64(grey.width()) * grey.height();
  qint64 cut = n * cutoff_percent / 100;
  // Pixels are taken from the darkest level upwards: with 10 to cut, 4 at level 0 and 20 at level
  // 5, level 0 empties, level 5 keeps 14, and lo becomes 5.
  for (int lo = 0; lo < 256 && cut > 0; ++lo) {
    const qint64 take = std::min(cut, hist[size_t(lo)]);
    hist[size_t(lo)] -= take;
    cut -= take;
  }
  cut = n * cutoff_percent / 100;
  for (int hi = 255; hi >= 0 && cut > 0; --hi) {
    const qint64 take = std::min(cut, hist[size_t(hi)]);
    hist[size_t(hi)] -= take;
    cut -= take;
  }
  int lo = 0, hi = 255;
  while (lo < 256 && hist[size_t(lo)] == 0) ++lo;
  while (hi >= 0 && hist[size_t(hi)] == 0) --hi;
  // Covers a single remaining level, where hi - lo would divide by zero, and an emptied histogram,
  // where lo ends at 256 and hi at -1.
  if (hi <= lo) return grey;
  std::array<uchar, 256> lut{};
  // With lo 50 and hi 200, level 80 maps to 30 * 255 / 150 = 51; trimmed levels clamp to 0 or 255.
  for (int v = 0; v < 256; ++v) lut[size_t(v)] = uchar(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
  return _apply_lut(std::move(grey), lut);
}

int _otsu(const QImage& img) {
  const QImage grey = _to_grey(img);
  std::array<double, 256> hist{};
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) hist[row[x]] += 1;
  }
  double total = 0, sum_all = 0;
  for (int v = 0; v < 256; ++v) {
    total += hist[size_t(v)];
    sum_all += v * hist[size_t(v)];
  }
  double w0 = 0, sum0 = 0, best = -1;
  // Stays 128 when the page has fewer than two levels, as no split then has pixels on both sides.
  int threshold = 128;
  for (int t = 0; t < 255; ++t) {
    w0 += hist[size_t(t)];
    sum0 += t * hist[size_t(t)];
    const double w1 = total - w0;
    if (w0 == 0 || w1 == 0) continue;
    const double m0 = sum0 / w0, m1 = (sum_all - sum0) / w1;
    const double between = w0 * w1 * (m0 - m1) * (m0 - m1);
    // Strictly greater, so ties keep the lowest level: a page of only 10 and 200 gives 10.
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

QImage _binarised(const QImage& grey) {
  const int t = _otsu(grey);
  QImage out(grey.size(), QImage::Format_Grayscale8);
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* src = grey.constScanLine(y);
    uchar* dst = out.scanLine(y);
    // Level t itself goes to black, matching _otsu, which counts it in the dark class.
    for (int x = 0; x < w; ++x) dst[x] = src[x] > t ? 255 : 0;
  }
  return out;
}

}  // namespace zel::extractor
