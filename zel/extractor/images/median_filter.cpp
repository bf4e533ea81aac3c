#include "zel/extractor/images/median_filter.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "zel/errors.h"
#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/pix.h"
#include "zel/extractor/images/wide_loops.h"

namespace zel::extractor {

namespace {

inline uchar median_of_three(uchar a, uchar b, uchar c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The 3 x 3 median of every pixel, the edges mirrored as the image library
// mirrors them, the most common size done without its general rank filter:
// each column's three pixels sorted, then the median of nine is the median of
// the largest low, the middle middle and the smallest high.
WIDE_LOOPS QImage median3(const QImage& grey) {
  const int w = grey.width(), h = grey.height();
  QImage out(w, h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const std::vector<const uchar*> rows = rows_of(grey);
  std::vector<uchar> padded(3 * size_t(w + 2)), lo(size_t(w + 2)), mid(size_t(w + 2)), hi(size_t(w + 2));
  for (int y = 0; y < h; ++y) {
    const int above = std::max(0, y - 1), below = std::min(h - 1, y + 1);
    uchar* r[3] = {padded.data(), padded.data() + (w + 2), padded.data() + 2 * (w + 2)};
    int k = 0;
    for (const int src : {above, y, below}) {
      std::copy_n(rows[size_t(src)], w, r[k] + 1);
      r[k][0] = r[k][1];
      r[k][w + 1] = r[k][w];
      ++k;
    }
    for (int x = 0; x < w + 2; ++x) {
      const uchar a = r[0][x], b = r[1][x], c = r[2][x];
      const uchar small = std::min(a, b), large = std::max(a, b);
      lo[size_t(x)] = std::min(small, c);
      hi[size_t(x)] = std::max(large, c);
      mid[size_t(x)] = std::max(small, std::min(large, c));
    }
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const uchar low = std::max(std::max(lo[size_t(x)], lo[size_t(x) + 1]), lo[size_t(x) + 2]);
      const uchar high = std::min(std::min(hi[size_t(x)], hi[size_t(x) + 1]), hi[size_t(x) + 2]);
      const uchar middle = median_of_three(mid[size_t(x)], mid[size_t(x) + 1], mid[size_t(x) + 2]);
      dst[x] = median_of_three(low, middle, high);
    }
  }
  return out;
}

// A fixed network of 99 exchanges (the smaller value to the first place)
// that leaves the median of 25 values in place 12, whatever the values.
constexpr int MEDIAN_OF_25[][2] = {
    {0, 1},   {3, 4},   {2, 4},   {2, 3},   {6, 7},   {5, 7},   {5, 6},   {9, 10},  {8, 10},  {8, 9},
    {12, 13}, {11, 13}, {11, 12}, {15, 16}, {14, 16}, {14, 15}, {18, 19}, {17, 19}, {17, 18}, {21, 22},
    {20, 22}, {20, 21}, {23, 24}, {2, 5},   {3, 6},   {0, 6},   {0, 3},   {4, 7},   {1, 7},   {1, 4},
    {11, 14}, {8, 14},  {8, 11},  {12, 15}, {9, 15},  {9, 12},  {13, 16}, {10, 16}, {10, 13}, {20, 23},
    {17, 23}, {17, 20}, {21, 24}, {18, 24}, {18, 21}, {19, 22}, {8, 17},  {9, 18},  {0, 18},  {0, 9},
    {10, 19}, {1, 19},  {1, 10},  {11, 20}, {2, 20},  {2, 11},  {12, 21}, {3, 21},  {3, 12},  {13, 22},
    {4, 22},  {4, 13},  {14, 23}, {5, 23},  {5, 14},  {15, 24}, {6, 24},  {6, 15},  {7, 16},  {7, 19},
    {13, 21}, {15, 23}, {7, 13},  {7, 15},  {1, 9},   {3, 11},  {5, 17},  {11, 17}, {9, 17},  {4, 10},
    {6, 12},  {7, 14},  {4, 6},   {4, 7},   {12, 14}, {10, 14}, {6, 7},   {10, 12}, {6, 10},  {6, 17},
    {12, 17}, {7, 17},  {7, 10},  {12, 18}, {7, 12},  {10, 18}, {12, 20}, {10, 20}, {10, 12}};

inline void exchange(uchar& a, uchar& b) {
  const uchar low = std::min(a, b);
  b = std::max(a, b);
  a = low;
}

#if defined(__SSE2__) || defined(_M_X64)
#define SIXTEEN_PIXELS
inline void exchange(__m128i& a, __m128i& b) {
  const __m128i low = _mm_min_epu8(a, b);
  b = _mm_max_epu8(a, b);
  a = low;
}
#endif

// Every exchange written out, so that the 25 values stay in registers.
template <class Value, std::size_t... I>
Value median_of_25(Value* v, std::index_sequence<I...>) {
  (exchange(v[MEDIAN_OF_25[I][0]], v[MEDIAN_OF_25[I][1]]), ...);
  return v[12];
}

template <class Value>
Value median_of_25(Value* v) {
  return median_of_25(v, std::make_index_sequence<std::size(MEDIAN_OF_25)>());
}

// The 5 x 5 median of every pixel of an image at least 5 pixels wide and 4
// high, the edges mirrored as the image library mirrors them (the two pixels
// beyond an edge are the two inside it, nearest first), sixteen pixels at a
// time where the processor can: the library's general rank filter, and the
// copies into its raster and back, cost several times more.
QImage median5(const QImage& grey) {
  const int w = grey.width(), h = grey.height();
  QImage out(w, h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const std::size_t padded = std::size_t(w) + 4;
  std::vector<uchar> window(5 * padded);
  for (int y = 0; y < h; ++y) {
    const uchar* rows[5];
    for (int k = 0; k < 5; ++k) {
      int from = y - 2 + k;
      if (from < 0) from = -from - 1;
      if (from >= h) from = 2 * h - from - 1;
      uchar* row = window.data() + std::size_t(k) * padded;
      std::copy_n(grey.constScanLine(from), w, row + 2);
      row[0] = row[3];
      row[1] = row[2];
      row[w + 2] = row[w + 1];
      row[w + 3] = row[w];
      rows[k] = row;
    }
    uchar* dst = out.scanLine(y);
    int x = 0;
#ifdef SIXTEEN_PIXELS
    for (; x + 16 <= w; x += 16) {
      __m128i v[25];
      for (int k = 0; k < 5; ++k)
        for (int dx = 0; dx < 5; ++dx)
          v[5 * k + dx] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x + dx));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), median_of_25(v));
    }
#endif
    for (; x < w; ++x) {
      uchar v[25];
      for (int k = 0; k < 5; ++k)
        for (int dx = 0; dx < 5; ++dx) v[5 * k + dx] = rows[k][x + dx];
      dst[x] = median_of_25(v);
    }
  }
  return out;
}

}  // namespace

QImage _median(const QImage& img, int size) {
  quiet_leptonica();
  if (size <= 1) return _to_grey(img);
  if (size == 3) return median3(_to_grey(img));
  if (size == 5 && img.width() >= 5 && img.height() >= 4) return median5(_to_grey(img));
  PixPtr pix = to_pix(_to_grey(img));
  return from_pix(checked(pixMedianFilter(pix.get(), size, size)).get());
}

}  // namespace zel::extractor
