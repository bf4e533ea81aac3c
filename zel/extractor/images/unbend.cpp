#include "zel/extractor/images/unbend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace zel::extractor {

namespace {

constexpr int DARK = 140;
// A dark run shorter than this share of the page's width belongs to no rule:
// letters are narrower.
constexpr double RUN_SHARE = 0.01;
// A rule runs across at least this share of the page's width.
constexpr double RULE_SHARE = 0.45;
// A rule is a thin line: its runs cover each column it crosses this share of
// the page's height deep at most, on the mean (a filled bar is no rule).
constexpr double THICKNESS_SHARE = 0.005;
// A rule whose middle rises or falls across the page by less than this share
// of the page's height leaves the page as it is.
constexpr double LEAST_BEND_SHARE = 0.015;
// A paper's curl bends every rule across it, if the ones further from the
// curl by less: one curved line among straight ones is drawn so (a
// letterhead's flourish), and straightening the page to it would bend the
// table instead. Another rule must bend by this share of the page's height.
constexpr double SECOND_BEND_SHARE = 0.004;
// A column whose middle lies further than this (pixels) from the rule's
// curve is left out of it; a rule keeps at least this share of its columns.
constexpr double OFF_LINE = 2.5;
constexpr double KEPT_SHARE = 0.8;
constexpr uchar WHITE = 255;

// A dark run of one row of the page, from start to end (past its last pixel).
struct Run {
  int y = 0, start = 0, end = 0;
};

// The long dark runs of every row (y ascending, then start), row y's from
// first[y] to first[y + 1].
struct Runs {
  std::vector<Run> runs;
  std::vector<std::size_t> first;
};

Runs long_runs(const QImage& grey, int least) {
  Runs out;
  const int w = grey.width(), h = grey.height();
  out.first.reserve(std::size_t(h) + 1);
  for (int y = 0; y < h; ++y) {
    out.first.push_back(out.runs.size());
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w;) {
      if (!(row[x] < DARK)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && row[x] < DARK) ++x;
      if (x - start >= least) out.runs.push_back(Run{y, start, x});
    }
  }
  out.first.push_back(out.runs.size());
  return out;
}

std::size_t root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// The runs joined into the lines they draw: a run goes on in the runs of the
// next row that touch it (the corners counting). Each run's line, by the
// index of one of its runs.
std::vector<std::size_t> drawn_lines(const Runs& r) {
  std::vector<std::size_t> parent(r.runs.size());
  std::iota(parent.begin(), parent.end(), std::size_t(0));
  for (std::size_t y = 0; y + 2 < r.first.size(); ++y) {
    std::size_t j = r.first[y + 1];
    for (std::size_t i = r.first[y]; i < r.first[y + 1]; ++i) {
      while (j < r.first[y + 2] && r.runs[j].end < r.runs[i].start) ++j;
      for (std::size_t k = j; k < r.first[y + 2] && r.runs[k].start <= r.runs[i].end; ++k)
        parent[root(parent, i)] = root(parent, k);
    }
  }
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = root(parent, i);
  return parent;
}

// The middle of a rule in one column.
struct Point {
  int x = 0;
  double y = 0;
};

// y = a + b u + c u^2 + d u^3, u the column from the page's middle in half
// widths: a paper's curl bends its rules smoothly.
struct Cubic {
  std::array<double, 4> k{};
  double at(double x, double w) const {
    const double u = (2.0 * x - w) / w;
    return k[0] + u * (k[1] + u * (k[2] + u * k[3]));
  }
};

// The least-squares cubic through the points; none when they do not fix one.
std::optional<Cubic> least_squares(const std::vector<Point>& points, int w) {
  std::array<std::array<double, 5>, 4> m{};
  for (const Point& p : points) {
    const double u = (2.0 * p.x - w) / w;
    const std::array<double, 4> powers{1, u, u * u, u * u * u};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) m[i][j] += powers[i] * powers[j];
      m[i][4] += powers[i] * p.y;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
    if (std::abs(m[pivot][c]) < 1e-9) return std::nullopt;
    std::swap(m[c], m[pivot]);
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      for (int j = c; j < 5; ++j) m[r][j] -= f * m[c][j];
    }
  }
  Cubic out;
  for (int i = 0; i < 4; ++i) out.k[i] = m[i][4] / m[i][i];
  return out;
}

// The rule's middle as a smooth curve: fitted, the columns where print
// touching the rule pulled its middle away left out, fitted again. None when
// too few columns are left for a rule (what was followed was no line).
std::optional<Cubic> smooth_fit(std::vector<Point> middles, int w, int extent) {
  std::optional<Cubic> fit = least_squares(middles, w);
  if (!fit) return std::nullopt;
  std::erase_if(middles, [&](const Point& p) { return std::abs(p.y - fit->at(p.x, w)) > OFF_LINE; });
  if (!(double(middles.size()) > KEPT_SHARE * extent)) return std::nullopt;
  return least_squares(middles, w);
}

std::vector<models::BentRule> rules_across(const QImage& grey) {
  const int w = grey.width(), h = grey.height();
  const Runs r = long_runs(grey, std::max(2, int(RUN_SHARE * w)));
  const std::vector<std::size_t> line = drawn_lines(r);
  std::vector<std::size_t> order(r.runs.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return line[a] < line[b]; });
  std::vector<models::BentRule> rules;
  std::vector<double> sum(static_cast<std::size_t>(w)), depth(static_cast<std::size_t>(w));
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from;
    int left = w, right = 0;
    long long dark = 0;
    while (to < order.size() && line[order[to]] == line[order[from]]) {
      const Run& run = r.runs[order[to++]];
      left = std::min(left, run.start), right = std::max(right, run.end);
      dark += run.end - run.start;
    }
    const std::size_t begin = from;
    from = to;
    if (!(right - left > RULE_SHARE * w) || double(dark) / (right - left) > THICKNESS_SHARE * h) continue;
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(depth.begin(), depth.end(), 0.0);
    for (std::size_t k = begin; k < to; ++k) {
      const Run& run = r.runs[order[k]];
      for (int x = run.start; x < run.end; ++x) sum[std::size_t(x)] += run.y, depth[std::size_t(x)] += 1;
    }
    std::vector<Point> middles;
    for (int x = left; x < right; ++x)
      if (depth[std::size_t(x)] > 0) middles.push_back(Point{x, sum[std::size_t(x)] / depth[std::size_t(x)]});
    const std::optional<Cubic> fit = smooth_fit(middles, w, right - left);
    if (!fit) continue;
    models::BentRule rule{0, double(left), double(right - 1), fit->k};
    double total = 0;
    for (int x = 0; x < w; ++x) total += fit->at(std::clamp(x, left, right - 1), w);
    rule.level = total / w;
    rules.push_back(rule);
  }
  std::sort(rules.begin(), rules.end(),
            [](const models::BentRule& a, const models::BentRule& b) { return a.level < b.level; });
  return rules;
}

// For every column x of a page width w, how far the rule's middle lies below
// its level (at the rule's ends as beyond them).
std::vector<float> below_level(const models::BentRule& rule, int w, double width) {
  const Cubic fit{rule.k};
  std::vector<float> below(std::size_t(std::max(w, 0)));
  for (int x = 0; x < w; ++x)
    below[std::size_t(x)] = float(float(fit.at(std::clamp(double(x), rule.left, rule.right), width)) - rule.level);
  return below;
}

bool bends(const std::vector<float>& below, double least) {
  const auto [low, high] = std::minmax_element(below.begin(), below.end());
  return *high - *low > least;
}

// The image with every column moved up or down as the bend's rules say, the
// rows between two rules as the two are; white where nothing comes in.
QImage moved_columns(const QImage& image, const models::PageBend& bend,
                     const std::vector<std::vector<float>>& belows) {
  const int w = image.width(), h = image.height(), bytes = image.depth() / 8;
  QImage out(image.size(), image.format());
  if (out.isNull()) return image;
  out.setDotsPerMeterX(image.dotsPerMeterX());
  out.setDotsPerMeterY(image.dotsPerMeterY());
  const std::vector<models::BentRule>& rules = bend.rules;
  std::size_t next = 0;  // the first rule below the row
  for (int y = 0; y < h; ++y) {
    while (next < rules.size() && rules[next].level <= y) ++next;
    const std::vector<float>* above = next > 0 ? &belows[next - 1] : nullptr;
    const std::vector<float>* below = next < rules.size() ? &belows[next] : nullptr;
    const double t = above && below ? (y - rules[next - 1].level) / (rules[next].level - rules[next - 1].level) : 0;
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t c = std::size_t(x);
      const double shift = !above ? (*below)[c] : !below ? (*above)[c] : (1 - t) * (*above)[c] + t * (*below)[c];
      const int sy = int(std::lround(y + shift));
      if (sy >= 0 && sy < h)
        std::copy_n(image.constScanLine(sy) + x * bytes, bytes, dst + x * bytes);
      else
        std::fill_n(dst + x * bytes, bytes, WHITE);
    }
  }
  return out;
}

std::vector<std::vector<float>> belows_of(const models::PageBend& bend, int w) {
  std::vector<std::vector<float>> belows;
  for (const models::BentRule& rule : bend.rules) belows.push_back(below_level(rule, w, bend.width));
  return belows;
}

}  // namespace

QImage _unbent(const QImage& grey, models::PageBend* found) {
  if (grey.isNull() || grey.format() != QImage::Format_Grayscale8) return grey;
  const int w = grey.width(), h = grey.height();
  const models::PageBend bend{double(w), rules_across(grey)};
  const std::vector<std::vector<float>> belows = belows_of(bend, w);
  const double least = LEAST_BEND_SHARE * h;
  const auto bent = std::find_if(belows.begin(), belows.end(), [&](const auto& b) { return bends(b, least); });
  if (bent == belows.end()) return grey;
  const double second = SECOND_BEND_SHARE * h;
  if (std::none_of(belows.begin(), belows.end(), [&](const auto& b) { return &b != &*bent && bends(b, second); }))
    return grey;
  QImage out = moved_columns(grey, bend, belows);
  if (found && out.constBits() != grey.constBits()) *found = bend;
  return out;
}

QImage _unbent_by(const QImage& image, const models::PageBend& bend) {
  if (image.isNull() || bend.rules.empty() || image.depth() % 8 != 0 || bend.width <= 0) return image;
  return moved_columns(image, bend, belows_of(bend, image.width()));
}

models::PageBend _bend_scaled(const models::PageBend& bend, double factor) {
  models::PageBend out{bend.width * factor, bend.rules};
  for (models::BentRule& r : out.rules) {
    r.level *= factor, r.left *= factor, r.right *= factor;
    for (double& k : r.k) k *= factor;
  }
  return out;
}

}  // namespace zel::extractor
