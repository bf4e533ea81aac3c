#include "zel/extractor/images/deskew.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <vector>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zel/errors.h"
#include "zel/extractor/images/grey_image.h"

// The turn's arithmetic must round as the image library's does: no fused multiply-adds.
#if defined(__GNUC__) && !defined(__clang__)
#define NO_FP_CONTRACT __attribute__((optimize("fp-contract=off")))
#else
#define NO_FP_CONTRACT
#endif

namespace zel::extractor {

namespace {

constexpr int DESKEW_BOX = 1400;
constexpr int DARK = 140;
constexpr double NO_ROTATION_BELOW = 0.05;

// The image library leaves turns below this (radians) undone.
constexpr float SMALLEST_TURN = 0.001f;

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
  __m256i xpm, ypm, xp, yp, inside, at;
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
  return {xpm, ypm, xp, yp, _mm256_xor_si256(outside, _mm256_set1_epi32(-1)),
          _mm256_add_epi32(_mm256_mullo_epi32(yp, _mm256_set1_epi32(stride)), xp)};
}

// The four pixels of eight cells, one to a 32-bit lane: top left, top right,
// bottom left, bottom right.
struct EightQuads {
  __m256i top_left, top_right, bottom_left, bottom_right;
};

// The cells' pixels gathered one cell at a time, four bytes from each of its
// two rows, from rows of the given stride; cells outside are not read.
__attribute__((target("avx2"))) inline EightQuads gathered(const EightCells& c, const uchar* pixels, int stride) {
  const __m256i byte = _mm256_set1_epi32(0xff), none = _mm256_setzero_si256();
  const __m256i top = _mm256_mask_i32gather_epi32(none, reinterpret_cast<const int*>(pixels), c.at, c.inside, 1);
  const __m256i bottom =
      _mm256_mask_i32gather_epi32(none, reinterpret_cast<const int*>(pixels + stride), c.at, c.inside, 1);
  return {_mm256_and_si256(top, byte), _mm256_and_si256(_mm256_srli_epi32(top, 8), byte),
          _mm256_and_si256(bottom, byte), _mm256_and_si256(_mm256_srli_epi32(bottom, 8), byte)};
}

// The pixels of eight cells side by side in one pair of rows, the first at
// cell: nine bytes of each row, read without a gather.
__attribute__((target("avx2"))) inline __m256i eight_bytes(const uchar* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) inline EightQuads side_by_side(const uchar* cell, int stride) {
  return {eight_bytes(cell), eight_bytes(cell + 1), eight_bytes(cell + stride), eight_bytes(cell + stride + 1)};
}

// The pixels of eight cells in columns side by side, from column x, whose
// rows step down by one among them: of the three rows from y, each cell
// takes its own two (step marks the cells in row y + 1).
__attribute__((target("avx2"))) inline EightQuads stepping(const uchar* pixels, int stride, int x, int y,
                                                           __m256i step) {
  const uchar* top = pixels + qsizetype(y) * stride + x;
  const __m256i left0 = eight_bytes(top), right0 = eight_bytes(top + 1);
  const __m256i left1 = eight_bytes(top + stride), right1 = eight_bytes(top + stride + 1);
  const __m256i left2 = eight_bytes(top + 2 * stride), right2 = eight_bytes(top + 2 * stride + 1);
  return {_mm256_blendv_epi8(left0, left1, step), _mm256_blendv_epi8(right0, right1, step),
          _mm256_blendv_epi8(left1, left2, step), _mm256_blendv_epi8(right1, right2, step)};
}

// The cells' pixels: read side by side where the eight cells lie so, as at
// a small turn they mostly do, or from three rows where their rows step
// down by one among them, as at a turn of a few degrees; gathered otherwise.
// Cells outside are not read.
__attribute__((target("avx2"))) inline EightQuads quads(const EightCells& c, const uchar* pixels, int stride) {
  const int first = _mm256_cvtsi256_si32(c.at);
  // A cell's offset is its row by the stride and its column, less than the
  // stride: offsets one apart are cells side by side in one row.
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i in_line = _mm256_cmpeq_epi32(c.at, _mm256_add_epi32(_mm256_set1_epi32(first), lanes));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(in_line, c.inside))) == 0xff)
    return side_by_side(pixels + first, stride);
  // The cells' rows rise or fall steadily along a destination row, so the
  // ends' rows bound them. With every cell inside, the lower of the two rows
  // is at most the image's next to last, and the three rows lie in it.
  const int x = _mm256_cvtsi256_si32(c.xp);
  const int y_first = _mm256_cvtsi256_si32(c.yp), y_last = _mm256_extract_epi32(c.yp, 7);
  const int y = std::min(y_first, y_last);
  if (std::max(y_first, y_last) == y + 1) {
    const __m256i columns = _mm256_cmpeq_epi32(c.xp, _mm256_add_epi32(_mm256_set1_epi32(x), lanes));
    const __m256i step = _mm256_cmpeq_epi32(c.yp, _mm256_set1_epi32(y + 1));
    const __m256i rows = _mm256_or_si256(step, _mm256_cmpeq_epi32(c.yp, _mm256_set1_epi32(y)));
    const __m256i fits = _mm256_and_si256(_mm256_and_si256(columns, rows), c.inside);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(fits)) == 0xff) return stepping(pixels, stride, x, y, step);
  }
  return gathered(c, pixels, stride);
}

// The blends of the eight cells, exactly as blend makes them: the products
// (none above 16 bits) in the same integer sums, 256 times the blend before
// its rounding.
__attribute__((target("avx2"))) inline __m256i eight_blends(const EightCells& c, const uchar* pixels, int stride) {
  const __m256i sixteen = _mm256_set1_epi32(16), low4 = _mm256_set1_epi32(0x0f);
  const EightQuads q = quads(c, pixels, stride);
  const __m256i xf = _mm256_and_si256(c.xpm, low4), yf = _mm256_and_si256(c.ypm, low4);
  const __m256i xl = _mm256_sub_epi32(sixteen, xf), yl = _mm256_sub_epi32(sixteen, yf);
  // (16-xf)(16-yf)a + xf(16-yf)b + (16-xf)yf c + xf yf d, as two steps of at most 16 bits each.
  const __m256i upper = _mm256_add_epi32(_mm256_mullo_epi16(xl, q.top_left), _mm256_mullo_epi16(xf, q.top_right));
  const __m256i lower =
      _mm256_add_epi32(_mm256_mullo_epi16(xl, q.bottom_left), _mm256_mullo_epi16(xf, q.bottom_right));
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

double _deskew_angle(const QImage& img) {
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

}  // namespace zel::extractor
