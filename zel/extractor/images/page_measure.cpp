#include "zel/extractor/images/page_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/wide_loops.h"

namespace zel::extractor {

namespace {

// Grey levels after the contrast stretch: ink is below DARK_INK, light print
// lies between it and LIGHT_INK, paper above.
constexpr int DARK_INK = 90;
constexpr int LIGHT_INK = 200;
constexpr int NEAR_DARK = 2;  // pixels: the soft edge of dark print is not light print
constexpr double GREY_PRINT_SHARE = 0.055;
constexpr int GREY_PRINT_PIXELS = 3000;
// No stroke of a letter runs longer than the highest text line is high. A
// longer run of light pixels no wider than a rule across it is a rule of a
// grid printed in a light colour, and a longer run from the page's border
// is the scan's edge. A scan of low resolution, drawn up to the reading's,
// draws both several pixels wide, and blurs its dark print: its soft edges
// (mid-grey pixels within the reach of dark ones) hold well over half as
// many pixels as its dark cores, where sharp print's hold about half or
// less. There the rules and the edge would pass for light print, whose
// darkening turns those soft edges into ink and closes the loops of the
// figures, so they are no print. On a page of sharp print the
// darkened rules do no harm, and are the rules its columns are found by.
constexpr double LONGEST_STROKE_POINTS = 16;
constexpr double WIDEST_RULE_POINTS = 3;
constexpr double BLURRED_EDGE_SHARE = 0.6;  // of the dark pixels

// The darkening of light print: at or below DARKEN_FROM it becomes as dark as
// ink, from there to PAPER_FROM it fades to white.
constexpr int DARKEN_FROM = 175;
constexpr int DARKENED = 40;
constexpr int PAPER_FROM = 228;

constexpr double A4_WIDTH_POINTS = 595;
constexpr double STRIP_POINTS = 38;  // a word or an amount wide
constexpr int TEXT_INK = 128;
constexpr double LOWEST_LINE_POINTS = 4;
constexpr double HIGHEST_LINE_POINTS = 16;
constexpr double CORE_SHARE = 0.5;
constexpr double MOST_CORE = 0.75;
constexpr double MARK_SHARE = 0.35;  // of the line's height, across and up
constexpr double MARK_END = 0.3;     // the top or foot share of the line a mark sits in
constexpr int MIN_VOTES = 20;
// How many times the votes for upright the votes for upside down must be to
// turn a page scanned upright.
constexpr int UPRIGHT_PAGE_VOTES = 3;

// The line runs are counted on the page brought down to about RUN_PER_POINT
// blocks a point, a block ink where it is darker on average than RUN_INK
// (blocks of at most MOST_BLOCK pixels a side, so that a column of a block
// sums in 16 bits); in strips RUN_STRIP_POINTS wide, a row (or column) holds
// a line where a rule across the strip does not: it has an eighth of the
// strip's width in ink, two blocks at least.
constexpr double RUN_PER_POINT = 1.2;
constexpr int RUN_INK = 170;
constexpr int MOST_BLOCK = 16;
constexpr double RUN_STRIP_POINTS = 24;
constexpr double RUN_LOWEST_POINTS = 3;
constexpr double RUN_HIGHEST_POINTS = 28;
constexpr int RUN_ROW_SHARE = 8;
// A page is sideways when a good share of its ink runs in lines down it,
// clearly more than runs across it, in enough lines to tell.
constexpr double SIDEWAYS_SHARE = 0.2;
constexpr double SIDEWAYS_RATIO = 1.3;
constexpr int SIDEWAYS_LINES = 20;

// Pixels within NEAR_DARK of a dark pixel, by a row pass and a column pass,
// made a row at a time in order: only the rows the column pass spans are
// held, not two page-sized masks.
class NearDarkRows {
 public:
  explicit NearDarkRows(const QImage& grey)
      : grey_(grey),
        w_(grey.width()),
        h_(grey.height()),
        window_(WINDOW * std::size_t(w_), 0),
        out_(std::size_t(w_)),
        dark_(std::size_t(w_) + 2 * NEAR_DARK, 0) {}

  // The next row of the mask (the first call gives row 0).
  const uchar* next() {
    const int y = next_++;
    // The window holds rows y - NEAR_DARK .. y + NEAR_DARK: those before the
    // first row are clear from the start, and those past the last are
    // cleared, so that every row of the mask is the same sum of them all.
    for (; dilated_ <= y + NEAR_DARK; ++dilated_)
      if (dilated_ < h_) dilate(dilated_);
      else std::fill_n(slot(dilated_), w_, uchar(0));
    uchar* out = out_.data();
    const uchar* window = window_.data();
    const int w = w_;
    for (int x = 0; x < w; ++x) {
      uchar near = 0;
      for (std::size_t k = 0; k < WINDOW; ++k) near |= window[k * std::size_t(w) + std::size_t(x)];
      out[x] = near;
    }
    return out;
  }

 private:
  static constexpr std::size_t WINDOW = 2 * NEAR_DARK + 1;

  uchar* slot(int y) { return window_.data() + std::size_t(y) % WINDOW * std::size_t(w_); }

  // In plain loops without branches, which the compiler does many pixels at a time.
  void dilate(int y) {
    const uchar* src = grey_.constScanLine(y);
    uchar* dark = dark_.data() + NEAR_DARK;
    const int w = w_;
    for (int x = 0; x < w; ++x) dark[x] = src[x] < DARK_INK;
    uchar* dst = slot(y);
    for (int x = 0; x < w; ++x) {
      uchar near = 0;
      for (int k = -NEAR_DARK; k <= NEAR_DARK; ++k) near |= dark[x + k];
      dst[x] = near;
    }
  }

  const QImage& grey_;
  int w_, h_;
  int next_ = 0, dilated_ = 0;
  std::vector<uchar> window_, out_;
  // The dark pixels of the row being dilated, with NEAR_DARK clear pixels on either side.
  std::vector<uchar> dark_;
};

struct GreyCount {
  long long light = 0;       // pixels inside light print
  long long light_runs = 0;  // of those, the pixels outside rules and the page's edge (when counted)
  long long inked = 0;       // pixels darker than paper
  long long dark = 0;        // pixels of dark print
  long long soft = 0;        // pixels of its soft edges
};

// What a light pixel's run across the page makes it, before its run down
// the page is known: no print (a run from the page's border, longer than a
// stroke), or print unless the run down makes it a rule or the edge.
enum Across : uchar {
  NO_PRINT,
  THIN,    // thinner than a rule: a long run down makes it a rule
  STROKE,  // neither thin nor long: only the scan's edge down is no print
  LONG,    // longer than a stroke: print only where the run down is thicker than a rule, and no edge
};

// Most of a page is paper: its rows are passed over a block of pixels at a time.
constexpr int BLOCK = 16;

// Whether any of the n (at most BLOCK) bytes from p is set.
inline bool any_set(const uchar* p, int n) {
  if (n < BLOCK) return std::any_of(p, p + n, [](uchar v) { return v != 0; });
  std::uint64_t any = 0;
  for (int k = 0; k < BLOCK; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + k, sizeof word);
    any |= word;
  }
  return any != 0;
}

// Per light pixel of a row of light pixels (1 or 0), what its run across
// makes it (the others are left as they are).
void runs_across(const uchar* light, int w, int thin, int longest, uchar* out) {
  int x = 0;
  while (x < w) {
    if (x % BLOCK == 0 && !any_set(light + x, std::min(BLOCK, w - x))) {
      x += BLOCK;
      continue;
    }
    if (!light[x]) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < w && light[x]) ++x;
    const int run = x - start;
    const bool edge = start == 0 || x == w;
    const uchar kind = run < thin ? THIN : run < longest ? STROKE : edge ? NO_PRINT : LONG;
    std::fill(out + start, out + x, kind);
  }
}

// Down each column, the run of light pixels the row is in, and the light
// print counted in it so far by what the pixels' runs across make them: a
// run's print counts once its length is known.
class RunsDown {
 public:
  RunsDown(int w, int thin, int longest)
      : w_(w),
        thin_(thin),
        longest_(longest),
        run_(std::size_t(w), 0),
        thin_print_(std::size_t(w), 0),
        stroke_print_(std::size_t(w), 0),
        long_print_(std::size_t(w), 0),
        open_(std::size_t(w), 0),
        from_top_(std::size_t(w), 0) {}

  // Row y of light pixels: the runs it does not go on are ended.
  void add_row(int y, const uchar* light, long long& print) {
    for (int from = 0; from < w_; from += BLOCK) {
      const int n = std::min(BLOCK, w_ - from);
      if (!any_set(light + from, n) && !any_set(open_.data() + from, n)) continue;
      for (std::size_t x = std::size_t(from); x < std::size_t(from + n); ++x) {
        if (light[x]) {
          if (!open_[x]) from_top_[x] = y == 0;
          open_[x] = 1;
          ++run_[x];
        } else if (open_[x]) {
          end(x, false, print);
        }
      }
    }
  }
  // The light print of a row (counted: 1 for each pixel of it), each pixel's
  // kind by its run across.
  void add_print(const uchar* counted, const uchar* kind) {
    for (int from = 0; from < w_; from += BLOCK) {
      const int n = std::min(BLOCK, w_ - from);
      if (!any_set(counted + from, n)) continue;
      for (std::size_t x = std::size_t(from); x < std::size_t(from + n); ++x) {
        thin_print_[x] += counted[x] & uchar(kind[x] == THIN);
        stroke_print_[x] += counted[x] & uchar(kind[x] == STROKE);
        long_print_[x] += counted[x] & uchar(kind[x] == LONG);
      }
    }
  }
  // The page's last row was added: the runs still open end at its border.
  void end_all(long long& print) {
    for (std::size_t x = 0; x < std::size_t(w_); ++x)
      if (open_[x]) end(x, true, print);
  }

 private:
  void end(std::size_t x, bool at_foot, long long& print) {
    const int run = run_[x];
    const bool edge = run >= longest_ && (from_top_[x] || at_foot);
    if (run < longest_) print += thin_print_[x];
    if (!edge) print += stroke_print_[x];
    if (!edge && run >= thin_) print += long_print_[x];
    run_[x] = thin_print_[x] = stroke_print_[x] = long_print_[x] = 0;
    open_[x] = 0;
  }

  int w_, thin_, longest_;
  std::vector<int> run_, thin_print_, stroke_print_, long_print_;
  std::vector<uchar> open_, from_top_;
};

// with_runs: light_runs counted too (it costs more than the rest).
WIDE_LOOPS GreyCount count_grey_print(const QImage& grey, bool with_runs) {
  const int w = grey.width(), h = grey.height();
  GreyCount count;
  if (w < 2 || h < 2) return count;
  // The short side stands for the width of a page of print, whichever way it lies.
  const double per_point = std::min(w, h) / A4_WIDTH_POINTS;
  const int thin = std::max(1, int(std::lround(WIDEST_RULE_POINTS * per_point)));
  const int longest = std::max(thin + 1, int(std::lround(LONGEST_STROKE_POINTS * per_point)));
  NearDarkRows near_dark(grey);
  // Per pixel of a row, 1 where it is light print: between ink and paper, and
  // not near dark print (where it is, it is the print's soft edge).
  auto light_print = [&](int y, uchar* out) {
    const uchar* row = grey.constScanLine(y);
    const uchar* near = near_dark.next();
    int dark = 0, soft = 0;
    for (int x = 0; x < w; ++x) {
      const uchar between = uchar(row[x] >= DARK_INK) & uchar(row[x] < LIGHT_INK);
      out[x] = between & uchar(!near[x]);
      soft += between & near[x];
      dark += row[x] < DARK_INK;
    }
    count.dark += dark;
    count.soft += soft;
  };
  std::vector<uchar> light_here(static_cast<std::size_t>(w)), light_below(static_cast<std::size_t>(w));
  std::vector<uchar> kind(static_cast<std::size_t>(w)), counted(static_cast<std::size_t>(w), 0);
  RunsDown runs_down(w, thin, longest);
  light_print(0, light_here.data());
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    int inked = 0;
    for (int x = 0; x < w; ++x) inked += row[x] < LIGHT_INK;
    count.inked += inked;
    const uchar* here = light_here.data();
    if (with_runs) runs_down.add_row(y, here, count.light_runs);
    if (y + 1 == h) break;
    light_print(y + 1, light_below.data());
    // A lone speck is not print: a stroke goes on to the right and below.
    const uchar* below = light_below.data();
    int light = 0;
    for (int x = 0; x + 1 < w; ++x) {
      counted[std::size_t(x)] = here[x] & here[x + 1] & below[x];
      light += counted[std::size_t(x)];
    }
    count.light += light;
    if (with_runs) {
      runs_across(here, w, thin, longest, kind.data());
      runs_down.add_print(counted.data(), kind.data());
    }
    std::swap(light_here, light_below);
  }
  if (with_runs) runs_down.end_all(count.light_runs);
  return count;
}

// Pixels of text ink among the n from row on.
WIDE_LOOPS int text_ink(const uchar* row, int n) {
  int count = 0;
  for (int x = 0; x < n; ++x) count += row[x] < TEXT_INK;
  return count;
}

struct LineShape {
  int top = 0, bottom = 0;  // rows, both included
};

// Votes of the small marks of one text line (rows top to bottom, columns
// left to right): full stops and commas sit at the foot of upright print.
void vote_marks(const std::vector<const uchar*>& rows, int left, int right, const LineShape& line,
                OrientationVotes& votes) {
  const int height = line.bottom - line.top + 1;
  int x = left;
  while (x < right) {
    int ymin = line.bottom + 1, ymax = line.top - 1, start = x;
    for (; x < right; ++x) {
      int col_min = -1, col_max = -1;
      for (int y = line.top; y <= line.bottom; ++y)
        if (rows[std::size_t(y)][x] < TEXT_INK) {
          if (col_min < 0) col_min = y;
          col_max = y;
        }
      if (col_min < 0) break;
      ymin = std::min(ymin, col_min);
      ymax = std::max(ymax, col_max);
    }
    const int width = x - start;
    ++x;
    if (width == 0 || width > MARK_SHARE * height || ymax - ymin + 1 > MARK_SHARE * height) continue;
    const double centre = (0.5 * (ymin + ymax) - line.top) / height;
    if (centre > 1 - MARK_END) ++votes.upright;
    else if (centre < MARK_END) ++votes.upside_down;
  }
}

// Votes of one strip: its text lines, each line's dense band against the
// ink above and below it, and its small marks.
void vote_strip(const std::vector<const uchar*>& rows, int left, int right, const std::vector<int>& counts,
                int lowest, int highest, OrientationVotes& votes) {
  const int h = int(counts.size());
  int y = 0;
  while (y < h) {
    while (y < h && counts[std::size_t(y)] == 0) ++y;
    if (y >= h) break;
    LineShape line{y, y};
    while (y < h && (counts[std::size_t(y)] > 0 || (y + 1 < h && counts[std::size_t(y) + 1] > 0))) line.bottom = y++;
    const int height = line.bottom - line.top + 1;
    if (height < lowest || height > highest) continue;
    int most = 0, ink = 0;
    for (int r = line.top; r <= line.bottom; ++r) {
      most = std::max(most, counts[std::size_t(r)]);
      ink += counts[std::size_t(r)];
    }
    if (ink < 3 * height) continue;
    vote_marks(rows, left, right, line, votes);
    int core_top = line.bottom, core_bottom = line.top;
    for (int r = line.top; r <= line.bottom; ++r)
      if (counts[std::size_t(r)] >= CORE_SHARE * most) {
        core_top = std::min(core_top, r);
        core_bottom = std::max(core_bottom, r);
      }
    // Capitals and figures fill the line evenly and tell nothing.
    if (core_bottom - core_top + 1 > MOST_CORE * height) continue;
    const int above = core_top - line.top, below = line.bottom - core_bottom;
    const int margin = std::max(2, height / 10);
    if (above - below >= margin) ++votes.upright;
    else if (below - above >= margin) ++votes.upside_down;
  }
}

// The runs of rows (or columns) of the strips, each holding at least least
// pixels of ink, by their height: ink[h] is the ink of the runs h rows high.
struct RunHeights {
  std::vector<long long> ink;
  long long all = 0;
  int lines = 0;  // runs between lowest and highest
};

void add_runs(const std::vector<int>& counts, int least, int lowest, int highest, RunHeights& out) {
  const std::size_t n = counts.size();
  std::size_t i = 0;
  while (i < n) {
    if (counts[i] < least) {
      out.all += counts[i++];
      continue;
    }
    const std::size_t start = i;
    long long ink = 0;
    while (i < n && counts[i] >= least) ink += counts[i++];
    out.all += ink;
    const int height = int(i - start);
    if (height >= lowest && height <= highest) {
      out.ink[std::size_t(height)] += ink;
      ++out.lines;
    }
  }
}

// The share of all ink in runs near the commonest height: the lines of a
// page of print are much of a height, the words and cells across them are not.
double share(const RunHeights& runs) {
  if (!runs.all) return 0.0;
  std::size_t mode = 0;
  for (std::size_t h = 0; h < runs.ink.size(); ++h)
    if (runs.ink[h] > runs.ink[mode]) mode = h;
  long long near = 0;
  for (std::size_t h = 0; h < runs.ink.size(); ++h)
    if (4 * h >= 3 * mode && 3 * h <= 4 * mode) near += runs.ink[h];
  return double(near) / double(runs.all);
}

bool blurred(const GreyCount& count) { return double(count.soft) >= BLURRED_EDGE_SHARE * double(count.dark); }

bool enough(long long light, const GreyCount& count) {
  return light >= GREY_PRINT_PIXELS && double(light) >= GREY_PRINT_SHARE * double(count.inked);
}

}  // namespace

double _grey_print_share(const QImage& img) {
  const QImage grey = _to_grey(img);
  GreyCount count = count_grey_print(grey, false);
  if (blurred(count)) count.light = count_grey_print(grey, true).light_runs;
  return count.inked ? double(count.light) / double(count.inked) : 0.0;
}

bool _has_grey_print(const QImage& img) {
  const QImage grey = _to_grey(img);
  const GreyCount count = count_grey_print(grey, false);
  // Leaving the rules and the edge out only lessens the print: they are
  // looked for where they decide.
  if (!enough(count.light, count)) return false;
  return !blurred(count) || enough(count_grey_print(grey, true).light_runs, count);
}

QImage _darkened_grey_print(QImage img) {
  QImage grey = _to_grey(img);
  img = QImage();  // the levels are mapped in the page's own pixels
  std::array<uchar, 256> lut{};
  for (int v = 0; v < 256; ++v) {
    if (v <= DARKEN_FROM) lut[std::size_t(v)] = uchar(v * DARKENED / DARKEN_FROM);
    else if (v >= PAPER_FROM) lut[std::size_t(v)] = 255;
    else lut[std::size_t(v)] = uchar(DARKENED + (v - DARKEN_FROM) * (255 - DARKENED) / (PAPER_FROM - DARKEN_FROM));
  }
  return _apply_lut(std::move(grey), lut);
}

OrientationVotes _orientation_votes(const QImage& img) {
  const QImage grey = _to_grey(img);
  OrientationVotes votes;
  const int w = grey.width(), h = grey.height();
  if (w < 1 || h < 1) return votes;
  const double per_point = w / A4_WIDTH_POINTS;
  const int strip = std::max(8, int(STRIP_POINTS * per_point));
  const int lowest = std::max(4, int(LOWEST_LINE_POINTS * per_point));
  const int highest = std::max(lowest + 1, int(HIGHEST_LINE_POINTS * per_point));
  std::vector<std::vector<int>> counts(std::size_t((w + strip - 1) / strip), std::vector<int>(std::size_t(h), 0));
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (std::size_t k = 0; k < counts.size(); ++k) {
      const int from = int(k) * strip;
      counts[k][std::size_t(y)] = text_ink(row + from, std::min(w, from + strip) - from);
    }
  }
  const std::vector<const uchar*> rows = rows_of(grey);
  for (std::size_t k = 0; k < counts.size(); ++k)
    vote_strip(rows, int(k) * strip, std::min(w, int(k + 1) * strip), counts[k], lowest, highest, votes);
  return votes;
}

LineRuns _line_runs(const QImage& img) {
  const QImage grey = _to_grey(img);
  const int w = grey.width(), h = grey.height();
  if (w < 1 || h < 1) return {};
  // The short side stands for the width of a page of print, whichever way it lies.
  const double per_point = std::min(w, h) / A4_WIDTH_POINTS;
  const int block = std::clamp(int(per_point / RUN_PER_POINT), 1, MOST_BLOCK);
  const int bw = w / block, bh = h / block;
  if (bw < 1 || bh < 1) return {};
  const double look = per_point / block;
  const int strip = std::max(4, int(std::lround(RUN_STRIP_POINTS * look)));
  const int lowest = std::max(2, int(std::lround(RUN_LOWEST_POINTS * look)));
  const int highest = std::max(lowest + 1, int(std::lround(RUN_HIGHEST_POINTS * look)));
  const int least = std::max(2, strip / RUN_ROW_SHARE);
  // across[k][y]: ink in row y of the k-th upright strip; down[k][x]: in
  // column x of the k-th level band.
  std::vector<std::vector<int>> across(std::size_t((bw + strip - 1) / strip), std::vector<int>(std::size_t(bh), 0));
  std::vector<std::vector<int>> down(std::size_t((bh + strip - 1) / strip), std::vector<int>(std::size_t(bw), 0));
  // Each block's grey levels summed: the rows of a band of blocks added
  // column by column first, in a loop the compiler makes wide.
  const int dark = RUN_INK * block * block;
  std::vector<std::uint16_t> columns(static_cast<std::size_t>(bw) * std::size_t(block));
  std::vector<int> sums(static_cast<std::size_t>(bw));
  for (int by = 0; by < bh; ++by) {
    std::fill(columns.begin(), columns.end(), std::uint16_t(0));
    std::uint16_t* column = columns.data();
    const int used = bw * block;
    for (int y = by * block; y < (by + 1) * block; ++y) {
      const uchar* row = grey.constScanLine(y);
      for (int x = 0; x < used; ++x) column[x] = std::uint16_t(column[x] + row[x]);
    }
    for (int bx = 0; bx < bw; ++bx) {
      int sum = 0;
      for (int k = 0; k < block; ++k) sum += column[bx * block + k];
      sums[std::size_t(bx)] = sum;
    }
    int* band = down[std::size_t(by / strip)].data();
    for (std::size_t k = 0; k < across.size(); ++k) {
      const int from = int(k) * strip, to = std::min(bw, from + strip);
      int inked = 0;
      for (int bx = from; bx < to; ++bx) {
        const int ink = sums[std::size_t(bx)] < dark;
        inked += ink;
        band[bx] += ink;
      }
      across[k][std::size_t(by)] = inked;
    }
  }
  RunHeights runs_across{std::vector<long long>(std::size_t(highest) + 1, 0)};
  RunHeights runs_down{std::vector<long long>(std::size_t(highest) + 1, 0)};
  for (const auto& counts : across) add_runs(counts, least, lowest, highest, runs_across);
  for (const auto& counts : down) add_runs(counts, least, lowest, highest, runs_down);
  return {share(runs_across), share(runs_down), runs_down.lines};
}

bool _sideways(const QImage& img) {
  const LineRuns runs = _line_runs(img);
  return runs.lines_down >= SIDEWAYS_LINES && runs.down >= SIDEWAYS_SHARE && runs.down >= SIDEWAYS_RATIO * runs.across;
}

bool _upside_down(const QImage& img, bool sideways) {
  const OrientationVotes v = _orientation_votes(img);
  // A page scanned upright is seldom turned over, so only plain votes turn
  // it; a page that lay sideways is as likely turned one way as the other.
  const int over = sideways ? 1 : UPRIGHT_PAGE_VOTES;
  return v.upside_down >= MIN_VOTES && v.upside_down > over * v.upright;
}

}  // namespace zel::extractor
