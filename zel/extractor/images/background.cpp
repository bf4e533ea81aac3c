#include "zel/extractor/images/background.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/wide_loops.h"

namespace zel::extractor {

namespace {

constexpr int REDUCTION = 6;
constexpr int MAX_FILTER = 5;
constexpr double PAPER_PERCENTILE = 90.0;
constexpr float SHADE_MARGIN = 25.0f;
constexpr double MIN_SHADED = 0.003;
constexpr double MAX_SHADED = 0.35;
constexpr float DARKEST_BACKGROUND = 40.0f;

// One row of a bilinear enlargement from the two source rows around it,
// enlarged across, t of the way from top to bottom.
WIDE_LOOPS void blend_rows(const float* __restrict top, const float* __restrict bottom, float t, std::size_t n,
                           float* __restrict out) {
  for (std::size_t x = 0; x < n; ++x) out[x] = top[x] * (1 - t) + bottom[x] * t;
}

// One row of the page with its background divided out, in place.
WIDE_LOOPS void divide_row(uchar* __restrict row, const float* __restrict background, int w) {
  for (int x = 0; x < w; ++x) {
    const float v = float(row[x]) * 255.0f / std::max(background[x], DARKEST_BACKGROUND);
    row[x] = uchar(std::clamp(v, 0.0f, 255.0f));
  }
}

// Bilinear enlargement to an exact size (pixel centres aligned), made one row
// at a time: the page-sized plane of floats it would make whole costs more to
// allocate and fault in than the enlargement itself.
class Enlarged {
 public:
  Enlarged(const Plane& src, int tw, int th)
      : src_(src),
        fy_(double(src.h) / th),
        xa_(size_t(tw)),
        xb_(size_t(tw)),
        xt_(size_t(tw)),
        rows_{std::vector<float>(size_t(tw)), std::vector<float>(size_t(tw))} {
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
    blend_rows(across(ya, yb), across(yb, ya), t, xa_.size(), out);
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

// Divides the background out of the grey page in place, or leaves it as it is;
// all the memory it needs is had before the first pixel is written.
void flatten(QImage& grey) {
  const int w = grey.width(), h = grey.height();
  const Plane small =
      max_filter(reduced_plane(grey, std::max(1, w / REDUCTION), std::max(1, h / REDUCTION)), MAX_FILTER);
  const float paper = float(percentile(small.v, PAPER_PERCENTILE));
  const auto shaded_count =
      std::count_if(small.v.begin(), small.v.end(), [&](float v) { return v < paper - SHADE_MARGIN; });
  const double shaded = double(shaded_count) / double(small.v.size());
  if (shaded < MIN_SHADED || shaded > MAX_SHADED) return;
  Enlarged bg(small, w, h);
  std::vector<float> bg_row(static_cast<size_t>(w));
  uchar* bits = grey.bits();
  if (!bits) return;
  for (int y = 0; y < h; ++y) {
    bg.row(y, bg_row.data());
    divide_row(bits + qsizetype(y) * grey.bytesPerLine(), bg_row.data(), w);
  }
}

}  // namespace

QImage _flatten_background(QImage img) {
  QImage grey;
  try {
    grey = _to_grey(img);
  } catch (...) {
    return img;
  }
  // Divided in the page's own pixels: a fresh page costs a page fault every 4 KiB.
  img = QImage();
  try {
    flatten(grey);
  } catch (...) {
  }
  return grey;
}

}  // namespace zel::extractor
