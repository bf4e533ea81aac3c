#include "zel/extractor/images/grey_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// The overlaps across, laid out for a whole target row at once: the k-th
// overlap of every target pixel side by side (k-major), each pixel's list
// filled up to the longest with overlaps of weight 0. A term of weight 0
// adds exactly nothing to a sum of terms that are not negative, so every
// pixel's sums come out as its own list alone makes them.
struct RowOverlaps {
  int most = 0;
  std::vector<int> source;
  std::vector<double> weight;
};

RowOverlaps row_overlaps(const Overlaps& o) {
  const std::size_t n = o.spans.size();
  RowOverlaps r;
  for (const Span& s : o.spans) r.most = std::max(r.most, int(s.count));
  r.source.assign(std::size_t(r.most) * n, 0);
  r.weight.assign(std::size_t(r.most) * n, 0.0);
  for (std::size_t t = 0; t < n; ++t) {
    const Span s = o.spans[t];
    for (std::size_t k = 0; k < std::size_t(r.most); ++k) {
      const bool own = k < s.count;
      r.source[k * n + t] = own ? o.source[s.offset + k] : (s.count ? o.source[s.offset] : 0);
      r.weight[k * n + t] = own ? o.weight[s.offset + k] : 0.0;
    }
  }
  return r;
}

// One term of each target pixel's sums: the level of its source pixel by the
// overlaps across and down, and the overlaps alone.
inline void add_terms(const int* __restrict levels, const int* __restrict source, const double* __restrict weight,
                      double wy, std::size_t n, double* __restrict sum, double* __restrict area) {
  for (std::size_t t = 0; t < n; ++t) {
    sum[t] += double(levels[source[t]]) * weight[t] * wy;
    area[t] += weight[t] * wy;
  }
}

// Area-averaging reduction to an exact size: every source pixel contributes
// in proportion to its overlap with the target pixel. The overlaps are the
// same along every row and every column, so they are found once. Each target
// pixel's sums are made term by term in the order of its rows, then its
// columns, as a plain double loop over its own overlaps makes them; a whole
// target row is summed at once, in loops the compiler makes wide.
WIDE_LOOPS Plane reduce(const QImage& grey, int tw, int th) {
  Plane out{tw, th, std::vector<float>(size_t(tw) * size_t(th))};
  const int w = grey.width();
  const Overlaps down = overlaps(grey.height(), th);
  const RowOverlaps across = row_overlaps(overlaps(w, tw));
  const std::size_t n = std::size_t(tw);
  std::vector<double> sum(n), area(n);
  std::vector<int> levels(static_cast<std::size_t>(w));
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(area.begin(), area.end(), 0.0);
    const Span rows = down.spans[size_t(ty)];
    for (std::size_t r = rows.offset; r < rows.offset + rows.count; ++r) {
      const uchar* line = grey.constScanLine(down.source[r]);
      for (int x = 0; x < w; ++x) levels[size_t(x)] = line[x];
      const double wy = down.weight[r];
      for (std::size_t k = 0; k < std::size_t(across.most); ++k)
        add_terms(levels.data(), across.source.data() + k * n, across.weight.data() + k * n, wy, n, sum.data(),
                  area.data());
    }
    float* target = out.v.data() + std::size_t(ty) * n;
    for (std::size_t t = 0; t < n; ++t) target[t] = float(area[t] > 0 ? sum[t] / area[t] : 255.0);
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
