#include "zel/extractor/images/grey_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zel/errors.h"
#include "zel/extractor/images/wide_loops.h"

namespace zel::extractor {

namespace {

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

// The overlaps across, four source pixels at a time: target pixel t covers
// source pixels first[t] + k, k = 0 .. 4 * groups - 1, with weight[k * n + t]
// each (n target pixels), 0 for a source pixel it does not cover. A term of
// weight 0 adds exactly nothing to a sum of terms that are not negative, so
// every pixel's sums come out as its own overlaps alone make them.
struct Across {
  std::size_t n = 0, groups = 0;
  std::vector<int> first;
  std::vector<double> weight;
};

Across across_of(const Overlaps& o) {
  Across a;
  a.n = o.spans.size();
  std::size_t most = 0;
  for (const Span& s : o.spans) most = std::max(most, s.count);
  a.groups = (most + 3) / 4;
  a.first.assign(a.n, 0);
  a.weight.assign(4 * a.groups * a.n, 0.0);
  for (std::size_t t = 0; t < a.n; ++t) {
    const Span s = o.spans[t];
    if (!s.count) continue;
    a.first[t] = o.source[s.offset];
    for (std::size_t c = 0; c < s.count; ++c)
      a.weight[std::size_t(o.source[s.offset + c] - a.first[t]) * a.n + t] = o.weight[s.offset + c];
  }
  return a;
}

// The source rows of one target row, as doubles with room for the reads of
// the last pixel's group past the row's end, and their overlaps with it.
struct SourceRows {
  std::vector<const double*> levels;
  std::vector<double> weight;
};

// Target pixels t0 .. n - 1 of one row, each from its own sums, term by term
// in the order of its rows, then its columns.
void row_averages(const SourceRows& rows, const Across& across, std::size_t t0, float* target) {
  const std::size_t n = across.n;
  for (std::size_t t = t0; t < n; ++t) {
    double sum = 0, area = 0;
    for (std::size_t r = 0; r < rows.levels.size(); ++r) {
      const double* level = rows.levels[r] + across.first[t];
      for (std::size_t k = 0; k < 4 * across.groups; ++k) {
        const double wx = across.weight[k * n + t];
        sum += level[k] * wx * rows.weight[r];
        area += wx * rows.weight[r];
      }
    }
    target[t] = float(area > 0 ? sum / area : 255.0);
  }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define WIDE_AVERAGES

// The processor can average four target pixels at once.
bool wide_averages() { return __builtin_cpu_supports("avx2"); }

// row_averages four target pixels at a time, each lane with the very terms
// in the very order of the plain loop. Each pixel's four source pixels of a
// group are read side by side, and the four pixels' reads turned so that a
// lane holds one pixel's: a gather would cost more. Returns the first pixel
// not done.
__attribute__((target("avx2"))) std::size_t row_averages_wide(const SourceRows& rows, const Across& across,
                                                             float* target) {
  const std::size_t n = across.n;
  std::size_t t = 0;
  for (; t + 4 <= n; t += 4) {
    __m256d sum = _mm256_setzero_pd(), area = _mm256_setzero_pd();
    for (std::size_t r = 0; r < rows.levels.size(); ++r) {
      const __m256d wy = _mm256_set1_pd(rows.weight[r]);
      for (std::size_t g = 0; g < across.groups; ++g) {
        const double* level = rows.levels[r] + 4 * g;
        const int* first = across.first.data() + t;
        const __m256d a0 = _mm256_loadu_pd(level + first[0]), a1 = _mm256_loadu_pd(level + first[1]);
        const __m256d a2 = _mm256_loadu_pd(level + first[2]), a3 = _mm256_loadu_pd(level + first[3]);
        const __m256d low01 = _mm256_unpacklo_pd(a0, a1), high01 = _mm256_unpackhi_pd(a0, a1);
        const __m256d low23 = _mm256_unpacklo_pd(a2, a3), high23 = _mm256_unpackhi_pd(a2, a3);
        const __m256d terms[4] = {
            _mm256_permute2f128_pd(low01, low23, 0x20), _mm256_permute2f128_pd(high01, high23, 0x20),
            _mm256_permute2f128_pd(low01, low23, 0x31), _mm256_permute2f128_pd(high01, high23, 0x31)};
        for (std::size_t k = 0; k < 4; ++k) {
          const __m256d wx = _mm256_loadu_pd(across.weight.data() + (4 * g + k) * n + t);
          sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(terms[k], wx), wy));
          area = _mm256_add_pd(area, _mm256_mul_pd(wx, wy));
        }
      }
    }
    const __m256d covered = _mm256_cmp_pd(area, _mm256_setzero_pd(), _CMP_GT_OQ);
    const __m256d average = _mm256_blendv_pd(_mm256_set1_pd(255.0), _mm256_div_pd(sum, area), covered);
    _mm_storeu_ps(target + t, _mm256_cvtpd_ps(average));
  }
  return t;
}
#endif

// Area-averaging reduction to an exact size: every source pixel contributes
// in proportion to its overlap with the target pixel. The overlaps are the
// same along every row and every column, so they are found once.
Plane reduce(const QImage& grey, int tw, int th) {
  Plane out{tw, th, std::vector<float>(size_t(tw) * size_t(th))};
  const int w = grey.width();
  const Overlaps down = overlaps(grey.height(), th);
  const Across across = across_of(overlaps(w, tw));
  std::size_t most_rows = 0;
  for (const Span& rows : down.spans) most_rows = std::max(most_rows, rows.count);
  // Source rows as doubles, each made once: a target row's rows follow on
  // from the last one's, so source row s is kept in slot s % kept_rows.
  const std::size_t kept_rows = most_rows + 1, length = std::size_t(w) + 4 * across.groups;
  std::vector<double> held(kept_rows * length, 0.0);
  std::vector<int> held_row(kept_rows, -1);
  SourceRows rows;
#ifdef WIDE_AVERAGES
  const bool wide = wide_averages();
#endif
  for (int ty = 0; ty < th; ++ty) {
    const Span span = down.spans[size_t(ty)];
    rows.levels.clear();
    rows.weight.clear();
    for (std::size_t r = span.offset; r < span.offset + span.count; ++r) {
      const int sy = down.source[r];
      const std::size_t slot = std::size_t(sy) % kept_rows;
      double* row = held.data() + slot * length;
      if (held_row[slot] != sy) {
        std::copy_n(grey.constScanLine(sy), w, row);
        held_row[slot] = sy;
      }
      rows.levels.push_back(row);
      rows.weight.push_back(down.weight[r]);
    }
    float* target = out.v.data() + std::size_t(ty) * std::size_t(tw);
    std::size_t t = 0;
#ifdef WIDE_AVERAGES
    if (wide) t = row_averages_wide(rows, across, target);
#endif
    row_averages(rows, across, t, target);
  }
  return out;
}

}  // namespace

std::vector<const uchar*> rows_of(const QImage& img) {
  std::vector<const uchar*> rows(size_t(img.height()));
  const uchar* bits = img.constBits();
  for (int y = 0; y < img.height(); ++y) rows[size_t(y)] = bits + qsizetype(y) * img.bytesPerLine();
  return rows;
}

Plane reduced_plane(const QImage& grey, int w, int h) { return reduce(grey, w, h); }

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

namespace {

// The nearest grey level, halves rounded up, as std::lround rounds an average
// of levels, which is never negative; in a form the compiler makes wide. The
// fraction left after the whole part is exact.
inline uchar nearest_level(float v) {
  const int whole = int(v);
  return uchar(whole + int(v - float(whole) >= 0.5f));
}

}  // namespace

WIDE_LOOPS QImage _reduced(const QImage& grey, int w, int h) {
  const Plane small = reduced_plane(grey, w, h);
  QImage out(small.w, small.h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  for (int y = 0; y < small.h; ++y) {
    uchar* dst = out.scanLine(y);
    const float* levels = small.v.data() + std::size_t(y) * std::size_t(small.w);
    for (int x = 0; x < small.w; ++x) dst[x] = nearest_level(levels[x]);
  }
  return out;
}

QImage _apply_lut(QImage grey, const std::array<uchar, 256>& lut) {
  uchar* bits = grey.bits();
  if (!bits) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    uchar* row = bits + qsizetype(y) * grey.bytesPerLine();
    for (int x = 0; x < w; ++x) row[x] = lut[row[x]];
  }
  return grey;
}

}  // namespace zel::extractor
