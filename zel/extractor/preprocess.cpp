#include "zel/extractor/preprocess.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zel/errors.h"
#include "zel/extractor/events.h"
#include "zel/extractor/page_measure.h"
#include "zel/extractor/wide_loops.h"

namespace zel::extractor {

namespace {

constexpr int REDUCTION = 6;
constexpr int MAX_FILTER = 5;
constexpr double PAPER_PERCENTILE = 90.0;
constexpr float SHADE_MARGIN = 25.0f;
constexpr double MIN_SHADED = 0.003;
constexpr double MAX_SHADED = 0.35;
constexpr float DARKEST_BACKGROUND = 40.0f;
constexpr int CONTRAST_CUTOFF = 1;
constexpr int DESKEW_BOX = 1400;
constexpr int DARK = 140;
constexpr double NO_ROTATION_BELOW = 0.05;

struct PixFree {
  void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixFree>;

PixPtr checked(PIX* p) {
  if (!p) throw RuntimeError(QStringLiteral("image operation failed (out of memory?)"));
  return PixPtr(p);
}

PixPtr to_pix(const QImage& grey) {
  PixPtr pix = checked(pixCreate(grey.width(), grey.height(), 8));
  const int wpl = pixGetWpl(pix.get());
  l_uint32* data = pixGetData(pix.get());
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* src = grey.constScanLine(y);
    l_uint32* line = data + y * wpl;
    for (int x = 0; x < w; ++x) SET_DATA_BYTE(line, x, src[x]);
  }
  return pix;
}

QImage from_pix(PIX* pix) {
  const int w = int(pixGetWidth(pix)), h = int(pixGetHeight(pix));
  QImage out(w, h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const int wpl = pixGetWpl(pix);
  const l_uint32* data = pixGetData(pix);
  for (int y = 0; y < h; ++y) {
    const l_uint32* line = data + y * wpl;
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = uchar(GET_DATA_BYTE(line, x));
  }
  return out;
}

// Row pointers of a grey image: QImage's own accessor is too slow for the
// inner loops.
std::vector<const uchar*> rows_of(const QImage& img) {
  std::vector<const uchar*> rows(size_t(img.height()));
  const uchar* bits = img.constBits();
  for (int y = 0; y < img.height(); ++y) rows[size_t(y)] = bits + qsizetype(y) * img.bytesPerLine();
  return rows;
}

// A plain float raster for the numeric steps.
struct Plane {
  int w = 0, h = 0;
  std::vector<float> v;
  float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
  float at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

// The pixels of an 8-bit grey image as the numeric steps read them, without
// first copying the page into floats.
struct GreyView {
  const QImage& img;
  int w = img.width(), h = img.height();
  const uchar* bits = img.constBits();
  qsizetype stride = img.bytesPerLine();
  float at(int x, int y) const { return bits[qsizetype(y) * stride + x]; }
};

// Along one side of a reduction, the source pixels each target pixel covers
// and the length of each overlap: target pixel t covers the count source
// pixels listed from spans[t].offset on.
struct Span {
  std::size_t offset = 0, count = 0;
};
struct Overlaps {
  std::vector<Span> spans;
  std::vector<int> source;
  std::vector<double> weight;
};

// Target pixel t covers source pixels t * f .. (t + 1) * f, f = source / target.
Overlaps overlaps(int source, int target) {
  Overlaps o;
  o.spans.resize(size_t(target));
  const double f = double(source) / target;
  for (int t = 0; t < target; ++t) {
    const double a = t * f, b = (t + 1) * f;
    o.spans[size_t(t)].offset = o.source.size();
    for (int s = int(a); s < std::min(source, int(std::ceil(b))); ++s) {
      const double w = std::min(b, s + 1.0) - std::max(a, double(s));
      if (w <= 0) continue;
      o.source.push_back(s);
      o.weight.push_back(w);
    }
    o.spans[size_t(t)].count = o.source.size() - o.spans[size_t(t)].offset;
  }
  return o;
}

// Area-averaging reduction to an exact size: every source pixel contributes
// in proportion to its overlap with the target pixel. The overlaps are the
// same along every row and every column, so they are found once.
template <class Source>
Plane reduce(const Source& src, int tw, int th) {
  Plane out{tw, th, std::vector<float>(size_t(tw) * size_t(th))};
  const Overlaps across = overlaps(src.w, tw), down = overlaps(src.h, th);
  for (int ty = 0; ty < th; ++ty) {
    const Span rows = down.spans[size_t(ty)];
    for (int tx = 0; tx < tw; ++tx) {
      const Span cols = across.spans[size_t(tx)];
      double sum = 0, area = 0;
      for (std::size_t r = rows.offset; r < rows.offset + rows.count; ++r) {
        const int sy = down.source[r];
        const double wy = down.weight[r];
        for (std::size_t c = cols.offset; c < cols.offset + cols.count; ++c) {
          const double wx = across.weight[c];
          sum += src.at(across.source[c], sy) * wx * wy;
          area += wx * wy;
        }
      }
      out.at(tx, ty) = float(area > 0 ? sum / area : 255.0);
    }
  }
  return out;
}

// Bilinear enlargement to an exact size (pixel centres aligned), made one row
// at a time: the page-sized plane of floats it would make whole costs more to
// allocate and fault in than the enlargement itself.
class Enlarged {
 public:
  Enlarged(const Plane& src, int tw, int th)
      : src_(src), fy_(double(src.h) / th), xa_(size_t(tw)), xb_(size_t(tw)), xt_(size_t(tw)) {
    const double fx = double(src.w) / tw;
    for (int x = 0; x < tw; ++x) {
      const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, double(src.w - 1));
      xa_[size_t(x)] = int(sx);
      xb_[size_t(x)] = std::min(src.w - 1, xa_[size_t(x)] + 1);
      xt_[size_t(x)] = float(sx - xa_[size_t(x)]);
    }
  }

  // Row y of the enlargement into out (tw values).
  void row(int y, float* out) {
    const double sy = std::clamp((y + 0.5) * fy_ - 0.5, 0.0, double(src_.h - 1));
    const int ya = int(sy), yb = std::min(src_.h - 1, ya + 1);
    const float t = float(sy - ya);
    const float* top = across(ya, yb);
    const float* bot = across(yb, ya);
    for (size_t x = 0; x < xa_.size(); ++x) out[x] = top[x] * (1 - t) + bot[x] * t;
  }

 private:
  // Source row sy enlarged across. Each source row serves several target
  // rows in turn, so the last two made are kept; the one kept for row
  // `keep` is not written over.
  const float* across(int sy, int keep) {
    for (int k = 0; k < 2; ++k)
      if (made_[k] == sy) return rows_[k].data();
    const int k = made_[0] == keep ? 1 : 0;
    std::vector<float>& row = rows_[k];
    row.resize(xa_.size());
    for (size_t x = 0; x < xa_.size(); ++x) row[x] = src_.at(xa_[x], sy) * (1 - xt_[x]) + src_.at(xb_[x], sy) * xt_[x];
    made_[k] = sy;
    return row.data();
  }

  const Plane& src_;
  double fy_;
  std::vector<int> xa_, xb_;
  std::vector<float> xt_;
  std::array<std::vector<float>, 2> rows_;
  std::array<int, 2> made_{-1, -1};
};

// Each pixel becomes the lightest of its size x size neighbourhood.
Plane max_filter(const Plane& src, int size) {
  const int r = size / 2;
  Plane rows{src.w, src.h, std::vector<float>(src.v.size())};
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      float m = src.at(x, y);
      for (int k = std::max(0, x - r); k <= std::min(src.w - 1, x + r); ++k) m = std::max(m, src.at(k, y));
      rows.at(x, y) = m;
    }
  Plane out{src.w, src.h, std::vector<float>(src.v.size())};
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      float m = rows.at(x, y);
      for (int k = std::max(0, y - r); k <= std::min(src.h - 1, y + r); ++k) m = std::max(m, rows.at(x, k));
      out.at(x, y) = m;
    }
  return out;
}

// Percentile with linear interpolation between neighbouring ranks. Only the
// two ranks are put in place: the rest of the order is not needed.
double percentile(std::vector<float> values, double pct) {
  const double rank = pct / 100.0 * double(values.size() - 1);
  const size_t lo = size_t(std::floor(rank));
  const size_t hi = std::min(values.size() - 1, lo + 1);
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(lo), values.end());
  const float at_lo = values[lo];
  const float at_hi = hi == lo ? at_lo : *std::min_element(values.begin() + std::ptrdiff_t(hi), values.end());
  return at_lo + (at_hi - at_lo) * (rank - double(lo));
}

QImage flatten(const QImage& grey) {
  const int w = grey.width(), h = grey.height();
  const Plane small =
      max_filter(reduce(GreyView{grey}, std::max(1, w / REDUCTION), std::max(1, h / REDUCTION)), MAX_FILTER);
  const float paper = float(percentile(small.v, PAPER_PERCENTILE));
  const auto shaded_count =
      std::count_if(small.v.begin(), small.v.end(), [&](float v) { return v < paper - SHADE_MARGIN; });
  const double shaded = double(shaded_count) / double(small.v.size());
  if (shaded < MIN_SHADED || shaded > MAX_SHADED) return grey;
  Enlarged bg(small, w, h);
  std::vector<float> bg_row(static_cast<size_t>(w));
  QImage out(w, h, QImage::Format_Grayscale8);
  if (out.isNull()) return grey;
  for (int y = 0; y < h; ++y) {
    bg.row(y, bg_row.data());
    const uchar* src = grey.constScanLine(y);
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const float v = float(src[x]) * 255.0f / std::max(bg_row[size_t(x)], DARKEST_BACKGROUND);
      dst[x] = uchar(std::clamp(v, 0.0f, 255.0f));
    }
  }
  return out;
}

// The image library leaves turns below this (radians) undone.
constexpr float SMALLEST_TURN = 0.001f;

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

struct QuietLeptonica {
  QuietLeptonica() { setMsgSeverity(L_SEVERITY_NONE); }
};

void quiet_leptonica() { static const QuietLeptonica once; }

}  // namespace

// The turn's arithmetic must round as the image library's does: no fused multiply-adds.
#if defined(__GNUC__) && !defined(__clang__)
#define NO_FP_CONTRACT __attribute__((optimize("fp-contract=off")))
#else
#define NO_FP_CONTRACT
#endif

namespace {

// The image library's area-mapped turn counter-clockwise about the centre
// (sixteenth-pixel steps in single precision, its edge test, white beyond the
// edges, no turn below SMALLEST_TURN), done here on the grey pixels directly so
// that neither the trial turns nor the final one copy the page into the
// library's raster and back.
struct AreaTurn {
  int w, h, xcen, ycen, wm2, hm2;
  bool turned;
  float sina, cosa;

  AreaTurn(const QImage& img, double angle) : w(img.width()), h(img.height()) {
    const float turn = float(-angle * std::numbers::pi / 180.0);
    turned = std::abs(turn) >= SMALLEST_TURN;
    xcen = w / 2;
    ycen = h / 2;
    wm2 = w - 2;
    hm2 = h - 2;
    sina = float(16. * std::sin(double(turn)));
    cosa = float(16. * std::cos(double(turn)));
  }
};

// Where the turn samples destination pixel (j, i): the source cell (xp, yp) and
// the sixteenths (xf, yf) into it; false where white comes in.
NO_FP_CONTRACT inline bool sample_at(const AreaTurn& t, int i, int j, int& xp, int& yp, int& xf, int& yf,
                                     bool edge_test = true) {
  const int ydif = t.ycen - i, xdif = t.xcen - j;
  const float y_cos = float(-ydif) * t.cosa, y_sin = float(ydif) * t.sina;
  const float x_cos = float(-xdif) * t.cosa, x_sin = float(xdif) * t.sina;
  const int xpm = int(x_cos - y_sin);
  const int ypm = int(y_cos + x_sin);
  xp = t.xcen + (xpm >> 4);
  yp = t.ycen + (ypm >> 4);
  if (edge_test && (xp < 0 || yp < 0 || xp > t.wm2 || yp > t.hm2)) return false;
  xf = xpm & 0x0f;
  yf = ypm & 0x0f;
  return true;
}

// The sampling's column terms of a turn, the same in every row, worked out
// once with the very roundings sample_at makes.
struct ColumnTerms {
  std::vector<float> x_cos, x_sin;
};

NO_FP_CONTRACT ColumnTerms column_terms(const AreaTurn& t) {
  ColumnTerms terms{std::vector<float>(size_t(t.w)), std::vector<float>(size_t(t.w))};
  for (int j = 0; j < t.w; ++j) {
    const int xdif = t.xcen - j;
    terms.x_cos[size_t(j)] = float(-xdif) * t.cosa;
    terms.x_sin[size_t(j)] = float(xdif) * t.sina;
  }
  return terms;
}

inline int blend(const uchar* top, const uchar* bottom, int xp, int xf, int yf) {
  const int sum = (16 - xf) * (16 - yf) * top[xp] + xf * (16 - yf) * top[xp + 1] + (16 - xf) * yf * bottom[xp] +
                  xf * yf * bottom[xp + 1];
  return (sum + 128) / 256;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define WIDE_BLENDS

// The processor can blend eight pixels at once.
bool wide_blends() { return __builtin_cpu_supports("avx2"); }

// Where destination pixels j .. j + 7 of one row are sampled, each exactly as
// sample_at finds it: the same single-precision terms truncated the same
// way. inside marks the pixels whose cell lies in the image.
struct EightCells {
  __m256i xpm, ypm, yp, inside, at;
};

__attribute__((target("avx2"))) NO_FP_CONTRACT inline EightCells eight_cells(const AreaTurn& t, __m256 y_cos,
                                                                                __m256 y_sin, const float* x_cos,
                                                                                const float* x_sin, int stride, int j) {
  const __m256i xpm = _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_loadu_ps(x_cos + j), y_sin));
  const __m256i ypm = _mm256_cvttps_epi32(_mm256_add_ps(y_cos, _mm256_loadu_ps(x_sin + j)));
  const __m256i xp = _mm256_add_epi32(_mm256_set1_epi32(t.xcen), _mm256_srai_epi32(xpm, 4));
  const __m256i yp = _mm256_add_epi32(_mm256_set1_epi32(t.ycen), _mm256_srai_epi32(ypm, 4));
  const __m256i outside =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(xp, _mm256_set1_epi32(t.wm2)),
                                      _mm256_cmpgt_epi32(yp, _mm256_set1_epi32(t.hm2))),
                      _mm256_cmpgt_epi32(_mm256_setzero_si256(), _mm256_or_si256(xp, yp)));
  return {xpm, ypm, yp, _mm256_xor_si256(outside, _mm256_set1_epi32(-1)),
          _mm256_add_epi32(_mm256_mullo_epi32(yp, _mm256_set1_epi32(stride)), xp)};
}

// The blends of the eight cells, exactly as blend makes them: the products
// (none above 16 bits) in the same integer sums, 256 times the blend before
// its rounding. A cell's pixels are read four bytes at a time, from rows of
// the given stride; cells outside are not read.
__attribute__((target("avx2"))) inline __m256i eight_blends(const EightCells& c, const uchar* pixels, int stride) {
  const __m256i sixteen = _mm256_set1_epi32(16), low4 = _mm256_set1_epi32(0x0f), byte = _mm256_set1_epi32(0xff);
  const __m256i none = _mm256_setzero_si256();
  const __m256i top = _mm256_mask_i32gather_epi32(none, reinterpret_cast<const int*>(pixels), c.at, c.inside, 1);
  const __m256i bottom =
      _mm256_mask_i32gather_epi32(none, reinterpret_cast<const int*>(pixels + stride), c.at, c.inside, 1);
  const __m256i xf = _mm256_and_si256(c.xpm, low4), yf = _mm256_and_si256(c.ypm, low4);
  const __m256i xl = _mm256_sub_epi32(sixteen, xf), yl = _mm256_sub_epi32(sixteen, yf);
  // (16-xf)(16-yf)a + xf(16-yf)b + (16-xf)yf c + xf yf d, as two steps of at most 16 bits each.
  const __m256i upper = _mm256_add_epi32(_mm256_mullo_epi16(xl, _mm256_and_si256(top, byte)),
                                         _mm256_mullo_epi16(xf, _mm256_and_si256(_mm256_srli_epi32(top, 8), byte)));
  const __m256i lower = _mm256_add_epi32(_mm256_mullo_epi16(xl, _mm256_and_si256(bottom, byte)),
                                         _mm256_mullo_epi16(xf, _mm256_and_si256(_mm256_srli_epi32(bottom, 8), byte)));
  return _mm256_add_epi32(_mm256_mullo_epi16(yl, upper), _mm256_mullo_epi16(yf, lower));
}

// Dark pixels among destination pixels j0 .. j0 + 8k - 1 (the most whole
// eights before j1) of one row, eight at a time. The rows must hold two spare
// bytes after the last cell.
__attribute__((target("avx2"))) NO_FP_CONTRACT int dark_blends_wide(const AreaTurn& t, float y_cos, float y_sin,
                                                                    const float* x_cos, const float* x_sin,
                                                                    const uchar* pixels, int stride, int j0, int j1) {
  const __m256 ycos = _mm256_set1_ps(y_cos), ysin = _mm256_set1_ps(y_sin);
  // blend < DARK exactly when the weighted sum + 128 < 256 * DARK.
  const __m256i below = _mm256_set1_epi32(256 * DARK - 128);
  int count = 0;
  for (int j = j0; j + 8 <= j1; j += 8) {
    const EightCells cells = eight_cells(t, ycos, ysin, x_cos, x_sin, stride, j);
    const __m256i dark = _mm256_and_si256(cells.inside, _mm256_cmpgt_epi32(below, eight_blends(cells, pixels, stride)));
    count += __builtin_popcount(unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(dark))));
  }
  return count;
}

// Destination pixels 0 .. 8k - 1 (the most whole eights in the row) of row i
// of the turn, eight at a time, into dst; white where no cell lies. Returns
// the first pixel not done: a pixel whose cell is in the image's last two
// rows stops it, as the last row holds no spare bytes to read past its end.
__attribute__((target("avx2"))) NO_FP_CONTRACT int turned_row_wide(const AreaTurn& t, int i, const float* x_cos,
                                                                   const float* x_sin, const uchar* pixels,
                                                                   int stride, uchar* dst) {
  const int ydif = t.ycen - i;
  const __m256 ycos = _mm256_set1_ps(float(-ydif) * t.cosa), ysin = _mm256_set1_ps(float(ydif) * t.sina);
  const __m256i rounding = _mm256_set1_epi32(128), white = _mm256_set1_epi32(255);
  const __m256i last_cells = _mm256_set1_epi32(t.hm2);
  // Byte 0 of each 32-bit value, gathered into the low 8 bytes.
  const __m256i low_bytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                             12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i halves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
  int j = 0;
  for (; j + 8 <= t.w; j += 8) {
    const EightCells cells = eight_cells(t, ycos, ysin, x_cos, x_sin, stride, j);
    const __m256i in_last_cells = _mm256_and_si256(cells.inside, _mm256_cmpeq_epi32(cells.yp, last_cells));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(in_last_cells))) break;
    const __m256i blended = _mm256_srli_epi32(_mm256_add_epi32(eight_blends(cells, pixels, stride), rounding), 8);
    const __m256i v = _mm256_blendv_epi8(white, blended, cells.inside);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, low_bytes), halves);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm256_castsi256_si128(packed));
  }
  return j;
}
#else
bool wide_blends() { return false; }
#endif

// Scores trial turns of one working copy. A turned pixel is a blend of one
// 2 x 2 source cell, and a blend of four light pixels is light: so a run of
// pixels whose cells all lie in blocks without ink (looked up in a small map
// of inked blocks) is skipped whole. Most of a page is paper, so most of each
// trial turn is skipped.
class TurnScorer {
 public:
  explicit TurnScorer(const QImage& work)
      : work_(work),
        stride_(work.width() + PAD),
        pixels_(size_t(stride_) * size_t(work.height())),
        block_words_((work.width() + BLOCK * 64 - 1) / (BLOCK * 64)),
        blocks_(size_t(block_words_) * size_t((work.height() + BLOCK - 1) / BLOCK)),
        wide_(wide_blends()) {
    const int w = work.width(), h = work.height();
    for (int y = 0; y < h; ++y) std::copy_n(work.constScanLine(y), w, row(y));
    for (int y = 0; y + 1 < h; ++y) {
      const uchar* a = row(y);
      const uchar* b = row(y + 1);
      std::uint64_t* blocks = blocks_.data() + size_t(y / BLOCK) * size_t(block_words_);
      for (int x = 0; x + 1 < w; ++x)
        if (std::min(std::min(a[x], a[x + 1]), std::min(b[x], b[x + 1])) < DARK)
          blocks[x / BLOCK / 64] |= std::uint64_t(1) << (x / BLOCK % 64);
    }
  }

  NO_FP_CONTRACT double score(double angle) const {
    const AreaTurn t(work_, angle);
    const ColumnTerms terms = t.turned ? column_terms(t) : ColumnTerms{};
    double prev = 0, total = 0;
    for (int i = 0; i < t.h; ++i) {
      int count = 0;
      if (!t.turned) {
        const uchar* line = row(i);
        for (int j = 0; j < t.w; ++j) count += line[j] < DARK;
      } else {
        const int ydif = t.ycen - i;
        const Row row{float(-ydif) * t.cosa, float(ydif) * t.sina};
        for (int j0 = 0; j0 < t.w; j0 += RUN)
          count += run_count(t, row, terms.x_cos.data(), terms.x_sin.data(), i, j0, std::min(t.w, j0 + RUN));
      }
      if (i > 0) total += double(count - prev) * double(count - prev);
      prev = count;
    }
    return total;
  }

 private:
  static constexpr int RUN = 64;
  static constexpr int BLOCK = 4;
  static constexpr int PAD = 4;

  // The sampling's terms of one destination row.
  struct Row {
    float y_cos, y_sin;
  };

  // Dark pixels among destination pixels j0..j1-1 of row i.
  NO_FP_CONTRACT int run_count(const AreaTurn& t, const Row& row, const float* x_cos, const float* x_sin, int i,
                               int j0, int j1) const {
    // The sampled cells lie on a line, each off it by less than a pixel of
    // rounding: the box of the run's two ends, two pixels wider on every side,
    // holds all of them.
    int xa, ya, xb, yb, unused;
    sample_at(t, i, j0, xa, ya, unused, unused, false);
    sample_at(t, i, j1 - 1, xb, yb, unused, unused, false);
    const int x0 = std::max(0, std::min(xa, xb) - 2), x1 = std::min(t.wm2, std::max(xa, xb) + 2);
    const int y0 = std::max(0, std::min(ya, yb) - 2), y1 = std::min(t.hm2, std::max(ya, yb) + 2);
    if (x0 > x1 || y0 > y1 || !ink_near(x0, y0, x1, y1)) return 0;
    // Every pixel blended, without first asking whether its cell holds ink:
    // a light cell blends light anyway, and the question costs more than the blend.
    int count = 0;
    int j = j0;
#ifdef WIDE_BLENDS
    if (wide_) {
      count = dark_blends_wide(t, row.y_cos, row.y_sin, x_cos, x_sin, pixels_.data(), stride_, j0, j1);
      j = j0 + (j1 - j0) / 8 * 8;
    }
#endif
    for (; j < j1; ++j) {
      // As sample_at, with the terms worked out before.
      const int xpm = int(x_cos[j] - row.y_sin), ypm = int(row.y_cos + x_sin[j]);
      const int xp = t.xcen + (xpm >> 4), yp = t.ycen + (ypm >> 4);
      if (xp < 0 || yp < 0 || xp > t.wm2 || yp > t.hm2) continue;
      count += blend(this->row(yp), this->row(yp + 1), xp, xpm & 0x0f, ypm & 0x0f) < DARK;
    }
    return count;
  }

  const uchar* row(int y) const { return pixels_.data() + qsizetype(y) * stride_; }
  uchar* row(int y) { return pixels_.data() + qsizetype(y) * stride_; }

  // Whether a cell holding ink lies in the blocks that cover the box of
  // cells x0..x1, y0..y1 (all included).
  bool ink_near(int x0, int y0, int x1, int y1) const {
    const int b0 = x0 / BLOCK, b1 = x1 / BLOCK;
    for (int by = y0 / BLOCK; by <= y1 / BLOCK; ++by) {
      const std::uint64_t* row = blocks_.data() + size_t(by) * size_t(block_words_);
      for (int k = b0 / 64; k <= b1 / 64; ++k) {
        std::uint64_t bits = row[k];
        if (k == b0 / 64) bits &= ~std::uint64_t(0) << (b0 % 64);
        if (k == b1 / 64) bits &= ~std::uint64_t(0) >> (63 - b1 % 64);
        if (bits) return true;
      }
    }
    return false;
  }

  const QImage& work_;
  // The work's pixels with PAD spare bytes after each row: the wide blends
  // read four bytes from the last cell of a row.
  int stride_;
  std::vector<uchar> pixels_;
  // One bit per BLOCK x BLOCK cells, set where any of them holds a pixel
  // darker than DARK: small enough to stay in the processor's cache while
  // every run of every trial turn looks it up.
  int block_words_;
  std::vector<std::uint64_t> blocks_;
  bool wide_;
};

// The angle of the best score among start + k * step, k = 0 .. 20, the first
// of equal ones. scored holds the angles scored before: the fine search's
// ends and middle are angles of the coarse one.
double best_angle(const TurnScorer& scorer, double start, double step, std::map<double, double>& scored) {
  double best = start, best_score = -1;
  for (int k = 0; k <= 20; ++k) {
    const double angle = start + k * step;
    const auto [it, fresh] = scored.try_emplace(angle, 0.0);
    if (fresh) it->second = scorer.score(angle);
    const double s = it->second;
    if (s > best_score) {
      best_score = s;
      best = angle;
    }
  }
  return best;
}

}  // namespace

double _deskew_score(const QImage& work, double angle) { return TurnScorer(work).score(angle); }

NO_FP_CONTRACT QImage _turned(const QImage& grey, double angle) {
  const AreaTurn t(grey, angle);
  if (!t.turned) return grey;
  QImage out(t.w, t.h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const std::vector<const uchar*> rows = rows_of(grey);
#ifdef WIDE_BLENDS
  const bool wide = wide_blends();
  const ColumnTerms terms = wide ? column_terms(t) : ColumnTerms{};
#endif
  for (int i = 0; i < t.h; ++i) {
    uchar* dst = out.scanLine(i);
    int j = 0;
#ifdef WIDE_BLENDS
    if (wide)
      j = turned_row_wide(t, i, terms.x_cos.data(), terms.x_sin.data(), grey.constBits(), int(grey.bytesPerLine()),
                          dst);
#endif
    for (; j < t.w; ++j) {
      int xp, yp, xf, yf;
      dst[j] = sample_at(t, i, j, xp, yp, xf, yf)
                   ? uchar(blend(rows[size_t(yp)], rows[size_t(yp) + 1], xp, xf, yf))
                   : uchar(255);
    }
  }
  return out;
}

QImage _to_grey(const QImage& img) {
  if (img.format() == QImage::Format_Grayscale8) return img;
  const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
  QImage out(rgb.width(), rgb.height(), QImage::Format_Grayscale8);
  if (out.isNull() && !rgb.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const int w = rgb.width();
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* src = rgb.constScanLine(y);
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x)
      dst[x] = _luma(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
  }
  return out;
}

QImage _reduced(const QImage& grey, int w, int h) {
  const Plane small = reduce(GreyView{grey}, w, h);
  QImage out(small.w, small.h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  for (int y = 0; y < small.h; ++y) {
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < small.w; ++x) dst[x] = uchar(std::lround(small.at(x, y)));
  }
  return out;
}

QImage _flatten_background(const QImage& img) {
  try {
    return flatten(_to_grey(img));
  } catch (...) {
    return img;
  }
}

QImage _autocontrast(const QImage& img, int cutoff_percent) {
  const QImage grey = _to_grey(img);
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
    for (; x < w; ++x) counts[0][row[x]]++;
  }
  std::array<qint64, 256> hist{};
  for (std::size_t v = 0; v < 256; ++v) hist[v] = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
  const qint64 n = qint64(grey.width()) * grey.height();
  qint64 cut = n * cutoff_percent / 100;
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
  if (hi <= lo) return grey;
  std::array<uchar, 256> lut{};
  for (int v = 0; v < 256; ++v) lut[size_t(v)] = uchar(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
  return _apply_lut(grey, lut);
}

QImage _apply_lut(const QImage& grey, const std::array<uchar, 256>& lut) {
  QImage out(grey.size(), QImage::Format_Grayscale8);
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* src = grey.constScanLine(y);
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = lut[src[x]];
  }
  return out;
}

QImage _median(const QImage& img, int size) {
  quiet_leptonica();
  if (size <= 1) return _to_grey(img);
  if (size == 3) return median3(_to_grey(img));
  if (size == 5 && img.width() >= 5 && img.height() >= 4) return median5(_to_grey(img));
  PixPtr pix = to_pix(_to_grey(img));
  return from_pix(checked(pixMedianFilter(pix.get(), size, size)).get());
}

double _deskew_angle(const QImage& img) {
  quiet_leptonica();
  const QImage grey = _to_grey(img);
  const double factor = std::min({1.0, double(DESKEW_BOX) / grey.width(), double(DESKEW_BOX) / grey.height()});
  const QImage work = factor < 1.0 ? _reduced(grey, std::max(1, int(grey.width() * factor)),
                                              std::max(1, int(grey.height() * factor)))
                                    : grey;
  const TurnScorer scorer(work);
  std::map<double, double> scored;
  const double coarse = best_angle(scorer, -5.0, 0.5, scored);
  const double fine = best_angle(scorer, coarse - 0.5, 0.05, scored);
  return std::abs(fine) < NO_ROTATION_BELOW ? 0.0 : fine;
}

QImage _deskew(const QImage& img) {
  const double angle = _deskew_angle(img);
  if (angle == 0.0) return img;
  return _turned(_to_grey(img), angle);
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
  int threshold = 128;
  for (int t = 0; t < 255; ++t) {
    w0 += hist[size_t(t)];
    sum0 += t * hist[size_t(t)];
    const double w1 = total - w0;
    if (w0 == 0 || w1 == 0) continue;
    const double m0 = sum0 / w0, m1 = (sum_all - sum0) / w1;
    const double between = w0 * w1 * (m0 - m1) * (m0 - m1);
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

QImage _stretched(const QImage& img) {
  QImage grey = _to_grey(img);
  grey = _flatten_background(grey);
  grey = _autocontrast(grey, CONTRAST_CUTOFF);
  // The engine thresholds a page as a whole, between black print and paper:
  // amounts printed in light grey or colour would fall on the paper's side.
  if (_has_grey_print(grey)) grey = _darkened_grey_print(grey);
  return grey;
}

int _median_size(std::optional<int> median_size) {
  return median_size.value_or(0) != 0 ? *median_size : OCR_PASS::median();
}

QImage _cleaned(const QImage& stretched, bool strong, std::optional<int> median_size, std::optional<PageTurn>& turn) {
  QImage grey = _median(stretched, _median_size(median_size));
  if (!turn) {
    PageTurn found{_deskew_angle(grey), false};
    grey = _turned(_to_grey(grey), found.angle);
    // Turned after straightening, when its lines are level enough to tell.
    found.upside_down = _upside_down(grey);
    if (found.upside_down) grey = grey.mirrored(true, true);
    turn = found;
  } else {
    grey = _turned(_to_grey(grey), turn->angle);
    if (turn->upside_down) grey = grey.mirrored(true, true);
  }
  if (strong) {
    const int t = _otsu(grey);
    QImage out(grey.size(), QImage::Format_Grayscale8);
    const int w = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
      const uchar* src = grey.constScanLine(y);
      uchar* dst = out.scanLine(y);
      for (int x = 0; x < w; ++x) dst[x] = src[x] > t ? 255 : 0;
    }
    grey = out;
  }
  return grey;
}

QImage _cleaned(const QImage& stretched, bool strong, std::optional<int> median_size) {
  std::optional<PageTurn> turn;
  return _cleaned(stretched, strong, median_size, turn);
}

QImage preprocess(const QImage& img, bool strong, std::optional<int> median_size, double* turn) {
  std::optional<PageTurn> found;
  QImage out = _cleaned(_stretched(img), strong, median_size, found);
  if (turn) *turn = turn_degrees(*found);
  return out;
}

}  // namespace zel::extractor
