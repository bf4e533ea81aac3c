/*
 * Finds vertical table borders as long dark runs down single pixel columns, and whites out rules
 * in a grey image. Detection yields one candidate per column, multiplies it by the caller's scale
 * and merges neighbours into one border. Erasure works in pixels and in two steps: one scan marks
 * the rows near horizontal rules, then each row is made on its own from those marks and the
 * vertical rules.
 */
#include "zel/extractor/ocr/vrules.h"

#include <algorithm>
#include <cmath>

#include "zel/extractor/images/grey_image.h"


namespace zel::extractor {

namespace {

constexpr int DARK = 140;
constexpr double MERGE_DISTANCE = 1.5;
constexpr double VRULE_SHARE = 0.12;
constexpr double HROW_SHARE = 0.45;
constexpr double HRULE_SHARE = 0.4;
constexpr int STRIP_HALF = 3;
// Higher than DARK, so the paler fringe of a vertical border goes along with its core.
constexpr int STRIP_ERASE_BELOW = 170;
constexpr uchar WHITE = 255;

struct Run {
  int start = 0, length = 0;
};

// The longest run of dark pixels along a line of n pixels (the first of
// equally long runs); length 0 when there is none.
template <class Dark>
Run longest_run(int n, Dark dark) {
  Run best, cur;
  // The extra step at i == n closes a run that reaches the last pixel: with n = 5 and pixels 3 and
  // 4 dark, it records start 3, length 2.
  for (int i = 0; i <= n; ++i) {
    if (i < n && dark(i)) {
      if (cur.length == 0) cur.start = i;
      cur.length++;
    } else {
      if (cur.length > best.length) best = cur;
      cur.length = 0;
    }
  }
  return best;
}

}  // namespace

std::vector<VRule> _merge_rules(const std::vector<VRule>& rules) {
  std::vector<VRule> sorted = rules;
  std::sort(sorted.begin(), sorted.end(), [](const VRule& a, const VRule& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.top != b.top) return a.top < b.top;
    return a.bottom < b.bottom;
  });
  std::vector<VRule> out;
  for (const VRule& r : sorted) {
    if (!out.empty() && std::abs(r.x - out.back().x) <= MERGE_DISTANCE) {
      VRule& last = out.back();
      // The mean moves with each join, so a wide border can split: x = 10, 11, 12 become 10.5,
      // then 11.25, and 13 is 1.75 away and starts a new rule.
      last = VRule{(last.x + r.x) / 2, std::min(last.top, r.top), std::max(last.bottom, r.bottom)};
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<VRule> _image_vrules(const QImage& img, double scale) {
  try {
    const QImage grey = _to_grey(img);
    const int w = grey.width(), h = grey.height();
    std::vector<int> dark_in_column(size_t(std::max(0, w)), 0);
    for (int y = 0; y < h; ++y) {
      const uchar* row = grey.constScanLine(y);
      for (int x = 0; x < w; ++x) dark_in_column[size_t(x)] += row[x] < DARK;
    }
    const double least = VRULE_SHARE * h;
    std::vector<VRule> found;
    for (int x = 0; x < w; ++x) {
      // A run cannot be longer than its column's dark count, so this cheap test spares most
      // columns the slower search.
      if (!(dark_in_column[size_t(x)] > least)) continue;
      const Run run = longest_run(h, [&](int y) { return grey.constScanLine(y)[x] < DARK; });
      if (run.length == 0 || run.length < least) continue;
      found.push_back(VRule{x * scale, run.start * scale, (run.start + run.length) * scale});
    }
    return _merge_rules(found);
  } catch (...) {
    return {};
  }
}

std::vector<VRule> _rules_in_pixels(const std::vector<VRule>& rules, int dpi) {
  std::vector<VRule> out;
  out.reserve(rules.size());
  for (const VRule& r : rules) out.push_back(VRule{r.x * dpi / 72.0, r.top * dpi / 72.0, r.bottom * dpi / 72.0});
  return out;
}

RuleErasure _rule_erasure(const QImage& grey, const std::vector<VRule>& vrules_px) {
  RuleErasure erasure{{}, vrules_px};
  if (vrules_px.empty()) return erasure;
  const int w = grey.width(), h = grey.height();
  erasure.near_rule.assign(std::size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    int count = 0;
    for (int x = 0; x < w; ++x) count += row[x] < DARK;
    // Both tests must pass: a row 1000 pixels wide needs more than 450 dark pixels and an unbroken
    // run of at least 400.
    if (!(count > HROW_SHARE * w)) continue;
    const Run run = longest_run(w, [&](int x) { return row[x] < DARK; });
    if (run.length >= HRULE_SHARE * w)
      for (int b = std::max(0, y - 1); b <= std::min(h - 1, y + 1); ++b) erasure.near_rule[std::size_t(b)] = 1;
  }
  return erasure;
}

void _erased_row(const QImage& grey, const RuleErasure& erasure, int y, uchar* out) {
  const int w = grey.width();
  const uchar* row = grey.constScanLine(y);
  // Beside a horizontal rule, what was dark (the rule and what touches it) goes.
  if (!erasure.near_rule.empty() && erasure.near_rule[std::size_t(y)])
    for (int x = 0; x < w; ++x) out[x] = row[x] < DARK ? WHITE : row[x];
  else
    std::copy_n(row, w, out);
  // Works on out, so the row must already be copied there.
  for (const VRule& r : erasure.vrules_px) {
    const long x = long(std::trunc(r.x)), top = long(std::trunc(r.top)), bottom = long(std::trunc(r.bottom));
    if (y < top || y > bottom) continue;
    // Clipped to the image; a rule at x = 100 clears columns 97 to 103.
    const long x_from = std::max(0L, x - STRIP_HALF), x_to = std::min(long(w), x + STRIP_HALF + 1);
    for (long cx = x_from; cx < x_to; ++cx)
      if (out[cx] < STRIP_ERASE_BELOW) out[cx] = WHITE;
  }
}

QImage _erase_rules(const QImage& img, const std::vector<VRule>& vrules_px) {
  if (vrules_px.empty()) return img;
  try {
    const QImage grey = _to_grey(img);
    QImage out(grey.size(), QImage::Format_Grayscale8);
    if (out.isNull()) return img;
    const RuleErasure erasure = _rule_erasure(grey, vrules_px);
    for (int y = 0; y < grey.height(); ++y) _erased_row(grey, erasure, y, out.scanLine(y));
    return out;
  } catch (...) {
    return img;
  }
}

}  // namespace zel::extractor
