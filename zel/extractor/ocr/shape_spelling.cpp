#include "zel/extractor/ocr/shape_spelling.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include "zel/extractor/images/page_images.h"

namespace zel::extractor {

namespace {

// Outlines are compared among shapes whose boxes round to one size in these steps (points).
constexpr double SIZE_STEP = 0.25;
// Two drawings of one letter agree point by point within this (points): the
// rounding of the file's numbers, far below what tells two letters apart.
constexpr float SAME_POINT = 0.12f;
// A shape is confirmed as a character when that character has this share of
// its readings, weighed by their confidence, and more weight than one sure
// reading alone gives.
constexpr double CONFIRMED_SHARE = 0.75;
constexpr double CONFIRMED_WEIGHT = 1.5;
// A shape standing alone that OCR read as a mark in at least this share of
// its readings' weight is no letter or digit, wherever OCR read one.
constexpr double MARK_READ_SHARE = 0.25;
// A shape standing alone lower than this share of the page's digits is no
// letter or digit, whatever OCR reads it as (a letter's body is about three
// quarters of a digit's height; a mark or an icon, half or less).
constexpr double PICTURE_HEIGHT = 0.6;
// No letter or digit is drawn with more separate outlines than this (a % has
// five); a shape standing alone drawn with more is a picture (an icon: a
// sun's disc and its rays), whatever OCR reads it as.
constexpr std::ptrdiff_t LETTER_OUTLINES = 5;
// The gap between neighbouring shapes of a line, as a share of the taller
// one's height: up to JOINED_GAP they stand in one word, past APART_GAP in
// two; between, OCR's words tell which, and where OCR read neither shape,
// LONE_GAP.
constexpr double JOINED_GAP = 0.25;
constexpr double APART_GAP = 0.6;
constexpr double LONE_GAP = 0.4;
// Digits after a figure's grouping comma stand on in it within this share of a digit's height.
constexpr double FIGURE_GAP = 1.0;
// A shape stands on a word's line when their heights overlap by this share
// of the lower one's; a mark (a shape lower than MARK_SHARE of the word's
// tallest: a comma, a point, a dash, a quote) when it hangs from within the
// word's height.
constexpr double SAME_LINE = 0.5;
constexpr double MARK_SHARE = 0.5;
// A letter drawn as a bare rectangle is at most this thick (points), and at
// most this share longer than the page's letters are high.
constexpr double LETTER_STROKE = 2.0;
constexpr double STROKE_REACH = 1.5;
// A stroke stands on the foot of the letter beside it within this share of its height.
constexpr double STROKE_FOOT = 0.15;
// A shape that holds the middle of another less than this share of its size
// is a patch drawn behind letters (a cell's shading, a band), not a letter.
constexpr double PATCH_SHARE = 0.5;
// A font's capitals and digits stand this share of its size high, and its
// letters reach this share of it below their foot: the box a text layer
// gives a letter (its size high, hanging from the font's descender).
constexpr double CAP_SHARE = 0.716;
constexpr double DESCENT_SHARE = 0.207;

struct Kind {
  std::size_t first = 0;  // the shape that stands for the kind
  std::map<char32_t, double> votes;
  double weight = 0;
  double mark_weight = 0;  // of readings as a character with no letter or digit
  std::optional<char32_t> confirmed;
};

// A shape as read: its kind, the OCR word whose box holds it, and what that
// word read it as where the word read one character for each of its shapes.
struct Letter {
  std::size_t kind = 0;
  std::optional<std::size_t> word;
  std::optional<char32_t> read;
};

// Shapes joined into a word, left to right; tallest: its tallest shape, whose height the line is told by.
struct Run {
  std::vector<std::size_t> shapes;
  std::size_t tallest = 0;
};

bool same_outline(const textlayer::Shape& a, const textlayer::Shape& b) {
  if (a.points.size() != b.points.size()) return false;
  for (std::size_t i = 0; i < a.points.size(); ++i)
    if (std::abs(a.points[i] - b.points[i]) > SAME_POINT) return false;
  return true;
}

double height(const textlayer::Box& b) { return b.bottom - b.top; }
double centre_x(const textlayer::Box& b) { return (b.x0 + b.x1) / 2; }
double centre_y(const textlayer::Box& b) { return (b.top + b.bottom) / 2; }

std::vector<char32_t> code_points(const QString& text) {
  const QList<uint> ucs4 = text.toUcs4();
  return {ucs4.begin(), ucs4.end()};
}

// The kind of every shape: shapes of one kind are drawings of one letter.
std::vector<Letter> shape_kinds(const std::vector<textlayer::Shape>& shapes, std::vector<Kind>& kinds) {
  std::unordered_map<std::string, std::vector<std::size_t>> by_size;
  std::vector<Letter> out(shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const textlayer::Shape& s = shapes[i];
    const std::string key = s.steps + '|' + std::to_string(std::lround((s.box.x1 - s.box.x0) / SIZE_STEP)) + ',' +
                            std::to_string(std::lround(height(s.box) / SIZE_STEP));
    std::vector<std::size_t>& candidates = by_size[key];
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](std::size_t k) { return same_outline(shapes[kinds[k].first], s); });
    if (found != candidates.end()) {
      out[i].kind = *found;
      continue;
    }
    out[i].kind = kinds.size();
    candidates.push_back(kinds.size());
    kinds.push_back(Kind{i, {}, 0, 0, std::nullopt});
  }
  return out;
}

// Each shape's OCR word: the smallest word box that holds its centre, a
// mark's (those from first_mark on) only where no other word's does. The
// shapes of each word, left to right.
std::vector<std::vector<std::size_t>> place_in_words(const std::vector<const Word*>& words,
                                                     const std::vector<textlayer::Shape>& shapes,
                                                     std::vector<Letter>& letters, std::size_t first_mark) {
  std::vector<std::vector<std::size_t>> out(words.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const double x = centre_x(shapes[i].box), y = centre_y(shapes[i].box);
    double best_area = std::numeric_limits<double>::max();
    for (std::size_t w = 0; w < words.size(); ++w) {
      const Word& word = *words[w];
      if (x < word.x0 || x > word.x1 || y < word.top || y > word.bottom) continue;
      if (w >= first_mark && letters[i].word && *letters[i].word < first_mark) break;
      const double area = (word.x1 - word.x0) * (word.bottom - word.top);
      if (area < best_area) letters[i].word = w, best_area = area;
    }
    if (letters[i].word) out[*letters[i].word].push_back(i);
  }
  for (std::vector<std::size_t>& in : out)
    std::stable_sort(in.begin(), in.end(),
                     [&](std::size_t a, std::size_t b) { return centre_x(shapes[a].box) < centre_x(shapes[b].box); });
  return out;
}

bool letter_or_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

// Each word read with as many characters as it holds shapes tells what each
// of them is here, and votes for what its kind is everywhere.
void take_readings(const std::vector<const Word*>& words, const std::vector<std::vector<std::size_t>>& in,
                   std::vector<Letter>& letters, std::vector<Kind>& kinds) {
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::vector<char32_t> read = code_points(words[w]->text);
    if (in[w].empty() || read.size() != in[w].size()) continue;
    const double weight = std::clamp(words[w]->conf / 100.0, 0.05, 1.0);
    for (std::size_t k = 0; k < read.size(); ++k) {
      Letter& letter = letters[in[w][k]];
      letter.read = read[k];
      Kind& kind = kinds[letter.kind];
      kind.votes[read[k]] += weight;
      kind.weight += weight;
      if (!letter_or_digit(read[k])) kind.mark_weight += weight;
    }
  }
  for (Kind& kind : kinds) {
    if (kind.weight < CONFIRMED_WEIGHT) continue;
    const auto best = std::max_element(kind.votes.begin(), kind.votes.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best->second >= CONFIRMED_SHARE * kind.weight) kind.confirmed = best->first;
  }
}

// Whether shape b, after shape a on its line, goes on a's word.
bool joins(const textlayer::Box& a, const textlayer::Box& b, const Letter& la, const Letter& lb) {
  const double gap = (b.x0 - a.x1) / std::max({height(a), height(b), 1e-6});
  if (gap <= JOINED_GAP) return true;
  if (gap > APART_GAP) return false;
  if (la.word && lb.word) return *la.word == *lb.word;
  return gap <= LONE_GAP;
}

// How well shape b stands on the line of the word whose tallest shape is
// tall: the share of the lower one's height they overlap by; 0 when b does
// not stand on it.
double on_line(const textlayer::Box& tall, const textlayer::Box& b) {
  if (height(b) < MARK_SHARE * height(tall)) return b.top >= tall.top && b.top < tall.bottom ? SAME_LINE : 0;
  const double overlap = (std::min(tall.bottom, b.bottom) - std::max(tall.top, b.top)) /
                         std::max(std::min(height(tall), height(b)), 1e-6);
  return overlap >= SAME_LINE ? overlap : 0;
}

bool is_digit(const std::optional<char32_t>& c) { return c && *c >= U'0' && *c <= U'9'; }

// Whether shape s goes on after the grouping comma that ends run, a digit
// before it, as a figure's next digits: in a font whose letters all take the
// same width, the blank around a comma is as wide as a gap between words.
bool continues_figure(const Run& run, std::size_t s, const std::vector<textlayer::Shape>& shapes,
                      const std::vector<Letter>& letters, const std::vector<Kind>& kinds) {
  if (run.shapes.size() < 2) return false;
  const std::size_t comma = run.shapes.back(), before = run.shapes[run.shapes.size() - 2];
  const auto told = [&](std::size_t i) { return kinds[letters[i].kind].confirmed; };
  if (told(comma) != std::optional<char32_t>(U',') || !is_digit(told(before)) || !is_digit(told(s))) return false;
  const textlayer::Box& digit = shapes[before].box;
  return shapes[s].box.x0 - shapes[comma].box.x1 <= FIGURE_GAP * height(digit);
}

// The shapes joined into words: each shape, left to right, goes on the word
// whose line it stands on best and whose last shape it joins (see joins and
// continues_figure; kinds: none when the shapes are not read yet).
std::vector<Run> shape_runs(const std::vector<textlayer::Shape>& shapes, const std::vector<Letter>& letters,
                            const std::vector<Kind>* kinds = nullptr) {
  std::vector<std::size_t> order(shapes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return shapes[a].box.x0 < shapes[b].box.x0; });
  std::vector<Run> runs;
  for (std::size_t s : order) {
    const textlayer::Box& b = shapes[s].box;
    Run* best = nullptr;
    double best_fit = 0;
    for (Run& run : runs) {
      const double fit = on_line(shapes[run.tallest].box, b);
      if (fit <= best_fit) continue;
      const std::size_t last = run.shapes.back();
      if (joins(shapes[last].box, b, letters[last], letters[s]) ||
          (kinds && continues_figure(run, s, shapes, letters, *kinds)))
        best = &run, best_fit = fit;
    }
    if (!best) {
      runs.push_back(Run{{s}, s});
      continue;
    }
    best->shapes.push_back(s);
    if (height(b) > height(shapes[best->tallest].box)) best->tallest = s;
  }
  return runs;
}

textlayer::Box box_of(const std::vector<std::size_t>& in, const std::vector<textlayer::Shape>& shapes) {
  textlayer::Box box = shapes[in.front()].box;
  for (std::size_t i : in) {
    const textlayer::Box& b = shapes[i].box;
    box = {std::min(box.x0, b.x0), std::max(box.x1, b.x1), std::min(box.top, b.top), std::max(box.bottom, b.bottom)};
  }
  return box;
}

// A run as a word, when each of its shapes can be told: confirmed, or read here.
struct RunWord {
  std::optional<QString> text;
  std::vector<char32_t> chars;  // one a shape
  bool confirmed = false;
};

// What OCR read a shape as here, unless it stands alone and read a letter or
// digit where its other readings often found none: a picture drawn among
// the letters (an icon beside an amount), which OCR reads as whatever it
// looks most like in each place, is its most read mark.
std::optional<char32_t> read_here(const Letter& letter, const Kind& kind, bool alone) {
  if (!letter.read || !alone || !letter_or_digit(*letter.read) || kind.mark_weight < MARK_READ_SHARE * kind.weight)
    return letter.read;
  std::optional<char32_t> mark;
  double most = 0;
  for (const auto& [c, weight] : kind.votes)
    if (!letter_or_digit(c) && weight > most) mark = c, most = weight;
  return mark;
}

bool basic_plane(char32_t c) { return c < 0x10000; }

// Characters that reach below the foot of their line.
bool hangs_below(char32_t c) {
  return basic_plane(c) && QStringView(u"gjpqy,;()[]{}|_$@/\\Q").contains(QChar(char16_t(c)));
}

// Characters as high as the line's capitals: digits, capitals, letters that rise above the others.
bool cap_high(char32_t c) {
  if (!basic_plane(c)) return false;
  const QChar q{char16_t(c)};
  return q.isDigit() || q.isUpper() || QStringView(u"bdfhkl").contains(q);
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The height of the page's digits, most of its text's size; none without a confirmed digit.
std::optional<double> digit_height(const std::vector<textlayer::Shape>& shapes, const std::vector<Letter>& letters,
                                   const std::vector<Kind>& kinds) {
  std::vector<double> heights;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const std::optional<char32_t>& c = kinds[letters[i].kind].confirmed;
    if (c && basic_plane(*c) && QChar(char16_t(*c)).isDigit()) heights.push_back(height(shapes[i].box));
  }
  if (heights.empty()) return std::nullopt;
  return median_of(std::move(heights));
}

// What stands for a picture drawn among the letters: no letter or digit.
constexpr char32_t PICTURE = U'\uFFFC';

RunWord run_word(const Run& run, const std::vector<Letter>& letters, const std::vector<Kind>& kinds,
                 const std::vector<textlayer::Shape>& shapes, const std::optional<double>& page_cap) {
  RunWord out{QString(), {}, true};
  const bool alone = run.shapes.size() == 1;
  for (std::size_t s : run.shapes) {
    const Letter& letter = letters[s];
    std::optional<char32_t> kind = kinds[letter.kind].confirmed;
    std::optional<char32_t> read = read_here(letter, kinds[letter.kind], alone);
    // A letter or a digit standing alone is near as high as the page's
    // digits, or higher: a lower shape read as one is a picture (an icon).
    const std::optional<char32_t> told = kind ? kind : read;
    const bool low = page_cap && height(shapes[s].box) < PICTURE_HEIGHT * *page_cap;
    const bool many_outlined = std::count(shapes[s].steps.begin(), shapes[s].steps.end(), 'm') > LETTER_OUTLINES;
    if (alone && (low || many_outlined) && (!told || letter_or_digit(*told))) kind.reset(), read = PICTURE;
    if (!kind && !read) return {};
    out.confirmed = out.confirmed && kind;
    out.chars.push_back(kind ? *kind : *read);
    *out.text += QString::fromUcs4(&out.chars.back(), 1);
  }
  return out;
}

// The box a text layer gives the word, whose later stages measure lines by
// such boxes: as wide as its shapes, its font's size high, hanging from the
// font's descender below the foot its letters stand on. The size is told by
// its capitals, digits and tall letters, or, for a word of none, by the
// page's digits; without either, the shapes' own box.
textlayer::Box layer_box(const Run& run, const std::vector<char32_t>& chars,
                         const std::vector<textlayer::Shape>& shapes, const std::optional<double>& page_cap) {
  const textlayer::Box ink = box_of(run.shapes, shapes);
  const double tallest = height(shapes[run.tallest].box);
  std::vector<double> feet;
  double cap = 0;
  for (std::size_t k = 0; k < run.shapes.size(); ++k) {
    const textlayer::Box& b = shapes[run.shapes[k]].box;
    if (height(b) >= MARK_SHARE * tallest && !hangs_below(chars[k])) feet.push_back(b.bottom);
    if (cap_high(chars[k])) cap = std::max(cap, height(b));
  }
  if (cap == 0 && page_cap) cap = *page_cap;
  if (feet.empty() || cap == 0) return ink;
  const double size = cap / CAP_SHARE;
  const double bottom = median_of(std::move(feet)) + DESCENT_SHARE * size;
  return {ink.x0, ink.x1, bottom - size, bottom};
}

// Runs and the OCR words over them, joined where a word holds a shape of a
// run: each group is read either wholly from its shapes or wholly as OCR read it.
struct Groups {
  std::vector<std::size_t> parent;
  std::size_t find(std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) { parent[find(a)] = find(b); }
};

// OCR keeps only words with a letter or a digit: most others it reads are borders.
bool has_letter_or_digit(const QString& text) {
  static const QRegularExpression alnum(QStringLiteral("[A-Za-z0-9]"));
  return alnum.match(text).hasMatch();
}

// Whether text is a mark a table prints alone: a serial column's heading.
bool printed_alone(const QString& text) {
  return text == QLatin1String("#");
}

// Whether a run spelt as text may stand as a word: a single shape with no
// letter or digit is a word only as a mark a table prints alone (a dash in an
// empty cell or between two dates, a serial column's #); any other is mostly
// a picture drawn among the letters (an icon beside an amount, read as the
// mark it looks most like), which a text layer would not hold.
bool may_stand(const Run& run, const QString& text) {
  static const QRegularExpression alone(QStringLiteral("^[#\\-\u2013\u2014]$"));
  return run.shapes.size() > 1 || has_letter_or_digit(text) || alone.match(text).hasMatch();
}

// A shape of four straight sides.
bool four_sided(const textlayer::Shape& s) {
  return s.steps == "mlllh" || s.steps == "mllllh" || s.steps == "mllll" || s.steps == "mlll";
}

// A shape drawn as a plain rectangle: four corners, level and upright.
bool bare_rectangle(const textlayer::Shape& s) {
  if (!four_sided(s)) return false;
  for (std::size_t i = 0; i + 1 < s.points.size(); i += 2) {
    const float x = s.points[i], y = s.points[i + 1];
    const bool at_side = std::abs(x) < SAME_POINT || std::abs(x - float(s.box.x1 - s.box.x0)) < SAME_POINT;
    const bool at_end = std::abs(y) < SAME_POINT || std::abs(y - float(height(s.box))) < SAME_POINT;
    if (!at_side || !at_end) return false;
  }
  return true;
}

// The shape a word OCR read on a piece of, where that word holds the middle
// of no shape and the shape's middle is held by a mark alone: OCR read a
// picture drawn among the letters (an icon beside a line) as a mark over
// most of it and as a letter or digit along its foot. Such a word goes with
// the shape, read as the shape is, rather than standing as OCR read it.
std::optional<std::size_t> under_a_mark(const Word& word, const std::vector<textlayer::Shape>& shapes,
                                        const std::vector<Letter>& letters, std::size_t first_mark) {
  const double x = (word.x0 + word.x1) / 2, y = (word.top + word.bottom) / 2;
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const textlayer::Box& b = shapes[s].box;
    if (b.x0 <= x && x <= b.x1 && b.top <= y && y <= b.bottom && letters[s].word && *letters[s].word >= first_mark)
      return s;
  }
  return std::nullopt;
}

}  // namespace

double _pictures_cover(textlayer::Document& doc, int page_no, bool pale_too) {
  // Counted on a grid, so that pictures drawn over one another count once.
  constexpr int GRID = 64;
  const auto [width, height] = doc.page_size(page_no);
  if (width <= 0 || height <= 0) return 0;
  std::vector<textlayer::Box> pictures = doc.images(page_no);
  if (!pale_too) {
    const std::vector<textlayer::Box> pale = doc.pale_images(page_no);
    std::erase_if(pictures, [&](const textlayer::Box& b) { return std::find(pale.begin(), pale.end(), b) != pale.end(); });
  }
  int covered = 0;
  for (int row = 0; row < GRID; ++row)
    for (int col = 0; col < GRID; ++col) {
      const double x = (col + 0.5) * width / GRID, y = (row + 0.5) * height / GRID;
      covered += std::any_of(pictures.begin(), pictures.end(), [&](const textlayer::Box& b) {
        return std::min(b.x0, b.x1) <= x && x <= std::max(b.x0, b.x1) && std::min(b.top, b.bottom) <= y &&
               y <= std::max(b.top, b.bottom);
      });
    }
  return double(covered) / (GRID * GRID);
}

std::vector<textlayer::Shape> _letters_of(const std::vector<textlayer::Shape>& shapes) {
  // The shapes by the middle of their boxes, left to right.
  std::vector<std::size_t> by_middle(shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) by_middle[i] = i;
  std::sort(by_middle.begin(), by_middle.end(),
            [&](std::size_t a, std::size_t b) { return centre_x(shapes[a].box) < centre_x(shapes[b].box); });
  const auto area = [](const textlayer::Box& b) { return (b.x1 - b.x0) * height(b); };
  // A patch behind letters holds the middle of a shape less than half its
  // size. A shape of no extent (a space some prints draw as a bare move, at
  // the edge of the letter beside it) is none.
  const auto behind_letters = [&](const textlayer::Shape& s) {
    auto it = std::lower_bound(by_middle.begin(), by_middle.end(), s.box.x0,
                               [&](std::size_t i, double x) { return centre_x(shapes[i].box) < x; });
    for (; it != by_middle.end() && centre_x(shapes[*it].box) <= s.box.x1; ++it) {
      const textlayer::Box& other = shapes[*it].box;
      const double y = centre_y(other);
      if (s.box.top <= y && y <= s.box.bottom && area(other) > 0 && area(other) < PATCH_SHARE * area(s.box))
        return true;
    }
    return false;
  };
  std::vector<double> heights;
  for (const textlayer::Shape& s : shapes)
    if (!bare_rectangle(s)) heights.push_back(height(s.box));
  const double letter_height = heights.empty() ? 0 : median_of(std::move(heights));
  // An upright stroke taller than most letters (an l or I of a heading set
  // larger than the page's text) stands in a word: on the foot of a letter
  // beside it, within a letter's gap, and not much taller than it.
  const auto stands_in_a_word = [&](const textlayer::Shape& s) {
    const double h = height(s.box);
    if (h < s.box.x1 - s.box.x0) return false;
    auto it = std::lower_bound(by_middle.begin(), by_middle.end(), s.box.x0 - 1.5 * h,
                               [&](std::size_t i, double x) { return centre_x(shapes[i].box) < x; });
    for (; it != by_middle.end() && centre_x(shapes[*it].box) <= s.box.x1 + 1.5 * h; ++it) {
      const textlayer::Shape& other = shapes[*it];
      const double gap = std::max(other.box.x0 - s.box.x1, s.box.x0 - other.box.x1);
      if (four_sided(other) || gap > h || std::abs(other.box.bottom - s.box.bottom) > STROKE_FOOT * h) continue;
      if (h <= STROKE_REACH * height(other.box)) return true;
    }
    return false;
  };
  std::vector<textlayer::Shape> out;
  for (const textlayer::Shape& s : shapes) {
    // A rectangle is a stroke of a letter (I, l, a dash, a point) where it
    // is thin and no longer than a letter is high, or stands in a word; else
    // a patch, or a piece of a table's rule. So is any other shape of four
    // sides as long that stands in no word: a side of a cell's box, its ends
    // cut aslant where it meets the next side.
    const double length = std::max(s.box.x1 - s.box.x0, height(s.box));
    if ((bare_rectangle(s) && std::min(s.box.x1 - s.box.x0, height(s.box)) > LETTER_STROKE) ||
        (four_sided(s) && length > STROKE_REACH * letter_height && !stands_in_a_word(s)))
      continue;
    if (!behind_letters(s)) out.push_back(s);
  }
  return out;
}

namespace {

// A few letters at the edges of a page's stretch of letters (a page number
// printed in a letterhead's foot) are left out of it.
constexpr double STRAY_LETTERS = 0.02;

// Where the page's letters stand, but for the strays at its edges; none
// without letters.
std::optional<textlayer::Box> letters_stretch(const std::vector<textlayer::Box>& boxes) {
  if (boxes.empty()) return std::nullopt;
  std::vector<double> x0, x1, top, bottom;
  for (const textlayer::Box& b : boxes) {
    x0.push_back(b.x0);
    x1.push_back(b.x1);
    top.push_back(b.top);
    bottom.push_back(b.bottom);
  }
  const std::size_t low = std::size_t(STRAY_LETTERS * double(boxes.size()));
  const std::size_t high = boxes.size() - 1 - low;
  const auto at = [](std::vector<double>& v, std::size_t k) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
  };
  return textlayer::Box{at(x0, low), at(x1, high), at(top, low), at(bottom, high)};
}

// Whether the page's pictures are a letterhead to its letters (see
// LETTERHEAD_LETTERS).
bool on_a_letterhead(textlayer::Document& doc, int page_no) {
  const std::vector<textlayer::Box> letters = doc.letter_boxes(page_no);
  if (letters.size() < LETTERHEAD_LETTERS) return false;
  return doc.picture_ink_within(page_no, *letters_stretch(letters)) <= LETTERHEAD_INK;
}

}  // namespace

bool _drawn_as_shapes(textlayer::Document& doc, int page_no) {
  const bool pictured = _pictures_cover(doc, page_no) >= DRAWN_PAGE_PICTURE_SHARE;
  const std::size_t shapes = doc.letter_count(page_no);
  if (shapes < DRAWN_PAGE_LETTERS) return false;
  const std::vector<textlayer::Char>& chars = doc.chars(page_no);
  const auto printed = std::count_if(chars.begin(), chars.end(), [](const textlayer::Char& c) {
    return !QChar::isSpace(c.code);
  });
  if (double(printed) >= DRAWN_PAGE_CHAR_SHARE * double(shapes)) return false;
  // Pale pictures (a watermark, a tinted background) lie behind the print,
  // and a letterhead's print around it: the letters drawn over them are all
  // the page prints.
  return !pictured || _pictures_cover(doc, page_no, false) < DRAWN_PAGE_PICTURE_SHARE ||
         on_a_letterhead(doc, page_no);
}

bool _drawn_as_shapes(textlayer::Document& doc, int page_no, StretchedPages* stretched) {
  if (!stretched) return _drawn_as_shapes(doc, page_no);
  return stretched->drawn_as_shapes(page_no, [&] { return _drawn_as_shapes(doc, page_no); });
}

std::vector<textlayer::Shape> _drawn_letters(const QString& pdf_path, const std::optional<QString>& password,
                                             int page_no, StretchedPages* stretched, bool keep) {
  if (stretched)
    if (std::optional<std::vector<textlayer::Shape>> kept = stretched->take_letters(page_no)) return std::move(*kept);
  std::vector<textlayer::Shape> letters;
  try {
    auto doc = textlayer::Document::open(pdf_path, password.value_or(QString()));
    if (_drawn_as_shapes(*doc, page_no, stretched)) letters = _letters_of(doc->shapes(page_no));
  } catch (const std::exception&) {
    // the page is read as OCR reads it
  }
  if (keep && stretched) stretched->keep_letters(page_no, letters);
  return letters;
}

std::vector<Word> _shape_words(const std::vector<textlayer::Shape>& letters) {
  std::vector<Word> out;
  for (const Run& run : shape_runs(letters, std::vector<Letter>(letters.size()))) {
    const textlayer::Box box = box_of(run.shapes, letters);
    out.push_back(Word{QString(), box.x0, box.x1, box.top, box.bottom});
  }
  return out;
}

void _spell_by_shapes(std::vector<Word>& words, std::vector<Word>& dropped,
                      const std::vector<textlayer::Shape>& shapes, const std::vector<Word>& marks) {
  if (shapes.empty()) return;
  std::vector<Kind> kinds;
  std::vector<Letter> letters = shape_kinds(shapes, kinds);
  // OCR's words, those it kept first, then those it dropped, then its marks.
  std::vector<const Word*> read;
  for (const Word& w : words) read.push_back(&w);
  for (const Word& w : dropped) read.push_back(&w);
  for (const Word& w : marks) read.push_back(&w);
  const std::size_t first_mark = words.size() + dropped.size();
  const std::vector<std::vector<std::size_t>> in = place_in_words(read, shapes, letters, first_mark);
  take_readings(read, in, letters, kinds);
  const std::vector<Run> runs = shape_runs(shapes, letters, &kinds);

  Groups groups{std::vector<std::size_t>(runs.size() + read.size())};
  for (std::size_t i = 0; i < groups.parent.size(); ++i) groups.parent[i] = i;
  std::vector<std::size_t> run_of(shapes.size());
  for (std::size_t r = 0; r < runs.size(); ++r)
    for (std::size_t s : runs[r].shapes) {
      run_of[s] = r;
      if (letters[s].word) groups.join(r, runs.size() + *letters[s].word);
    }
  for (std::size_t w = 0; w < first_mark; ++w)
    if (in[w].empty())
      if (const std::optional<std::size_t> s = under_a_mark(*read[w], shapes, letters, first_mark))
        groups.join(run_of[*s], runs.size() + w);
  std::map<std::size_t, std::vector<std::size_t>> runs_of, words_of;  // by group
  for (std::size_t r = 0; r < runs.size(); ++r) runs_of[groups.find(r)].push_back(r);
  for (std::size_t w = 0; w < read.size(); ++w) words_of[groups.find(runs.size() + w)].push_back(w);
  const std::optional<double> page_cap = digit_height(shapes, letters, kinds);
  std::vector<RunWord> spelt;
  for (const Run& run : runs) spelt.push_back(run_word(run, letters, kinds, shapes, page_cap));

  std::vector<Word> kept, still_dropped;
  const std::size_t first_dropped = words.size();
  const auto as_read = [&](std::size_t w) {
    if (w < first_mark) (w < first_dropped ? kept : still_dropped).push_back(*read[w]);
  };
  for (const auto& [group, members] : words_of) {
    const std::vector<std::size_t>& group_runs = runs_of[group];
    if (members.front() >= first_mark) {
      // A mark a table prints alone (a serial column's #) that OCR read
      // where only letters are drawn is the page's, unless its shapes are
      // bare rectangles: points where rules cross, pieces of a rule. Other
      // marks read alone are mostly pictures' (icons), or dashes whose
      // reading alone is no surer than a border's.
      for (std::size_t r : group_runs) {
        if (!spelt[r].text) continue;
        const bool drawn_mark = printed_alone(*spelt[r].text) &&
                                !std::all_of(runs[r].shapes.begin(), runs[r].shapes.end(),
                                             [&](std::size_t i) { return bare_rectangle(shapes[i]); });
        if ((!spelt[r].confirmed && !drawn_mark) || !may_stand(runs[r], *spelt[r].text)) continue;
        const textlayer::Box box = layer_box(runs[r], spelt[r].chars, shapes, page_cap);
        double conf = 100;
        for (std::size_t w : members) conf = std::min(conf, read[w]->conf);
        kept.push_back(Word{*spelt[r].text, box.x0, box.x1, box.top, box.bottom,
                            spelt[r].confirmed ? std::max(conf, SHAPE_CONFIRMED_CONF) : conf, spelt[r].confirmed});
      }
      continue;
    }
    // Pieces of a rule where rules cross, short enough to pass for a
    // letter's stroke, that stand within a word's box are no part of it: the
    // word is still spelt from its letters, as a text layer holds no rule.
    const auto rule_piece = [&](std::size_t r) {
      return !spelt[r].text && std::all_of(runs[r].shapes.begin(), runs[r].shapes.end(),
                                           [&](std::size_t i) { return bare_rectangle(shapes[i]); });
    };
    const bool told =
        std::any_of(group_runs.begin(), group_runs.end(), [&](std::size_t r) { return spelt[r].text.has_value(); }) &&
        std::all_of(group_runs.begin(), group_runs.end(),
                    [&](std::size_t r) { return spelt[r].text.has_value() || rule_piece(r); });
    const bool only_dropped = members.front() >= first_dropped;
    const bool all_confirmed = std::all_of(group_runs.begin(), group_runs.end(), [&](std::size_t r) { return spelt[r].confirmed; });
    if (group_runs.empty() || !told || (only_dropped && !all_confirmed)) {
      for (std::size_t w : members) as_read(w);
      continue;
    }
    double conf = 100;
    for (std::size_t w : members)
      if (only_dropped || w < first_dropped) conf = std::min(conf, read[w]->conf);
    for (std::size_t r : group_runs) {
      if (!spelt[r].text) continue;  // a rule's piece
      // A mark standing alone (a dash between two dates) is kept where its shape is confirmed, as a
      // text layer keeps it; OCR's reading of it alone may be a border's.
      if ((!spelt[r].confirmed && !has_letter_or_digit(*spelt[r].text)) || !may_stand(runs[r], *spelt[r].text)) continue;
      const textlayer::Box box = layer_box(runs[r], spelt[r].chars, shapes, page_cap);
      kept.push_back(Word{*spelt[r].text, box.x0, box.x1, box.top, box.bottom,
                          spelt[r].confirmed ? std::max(conf, SHAPE_CONFIRMED_CONF) : conf, spelt[r].confirmed});
    }
  }
  // Runs no OCR word holds are the confirmed words OCR passed over.
  for (const auto& [group, group_runs] : runs_of) {
    if (words_of.count(group)) continue;
    for (std::size_t r : group_runs) {
      if (!spelt[r].confirmed || !may_stand(runs[r], *spelt[r].text)) continue;
      const textlayer::Box box = layer_box(runs[r], spelt[r].chars, shapes, page_cap);
      kept.push_back(Word{*spelt[r].text, box.x0, box.x1, box.top, box.bottom, SHAPE_CONFIRMED_CONF, true});
    }
  }
  words = std::move(kept);
  dropped = std::move(still_dropped);
}

}  // namespace zel::extractor
