/*
 * Turns the text layer's words into page words and gathers words into printed lines by the height
 * of their centres. The joining tolerance is one atomic value shared by all threads, so a change
 * affects every later page until it is set back.
 */
#include "zel/extractor/basics/words.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "zel/extractor/basics/spaced_figures.h"

namespace zel::extractor {

namespace {

constexpr double YTOL = 2.0;
constexpr double LINE_TOLERANCE = 0.55;
constexpr double HEIGHT_WITHOUT_HEIGHTS = 8.0;

std::atomic<double> text_xtol{1.5};

// Takes a copy to sort; the list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

double TEXT::xtol() { return text_xtol.load(); }
void TEXT::set_xtol(double points) { text_xtol.store(points); }

std::vector<Word> _text_page_words(const textlayer::Page& page) {
  std::vector<textlayer::TextWord> words = textlayer::words(page.doc->chars(page.index), TEXT::xtol(), YTOL);
  _join_spaced_figures(words);
  std::vector<Word> out;
  out.reserve(words.size());
  for (textlayer::TextWord& w : words) out.push_back(Word{std::move(w.text), w.box.x0, w.box.x1, w.box.top, w.box.bottom});
  return out;
}

std::vector<Line> _group_lines(const std::vector<Word>& words) {
  std::vector<Line> lines;
  if (words.empty()) return lines;
  std::vector<double> heights;
  for (const Word& w : words)
    if (w.bottom > w.top) heights.push_back(w.bottom - w.top);
  // Words 10 points high give a tolerance of 5.5 points.
  const double tol = LINE_TOLERANCE * (heights.empty() ? HEIGHT_WITHOUT_HEIGHTS : median(heights));

  std::vector<Word> sorted = words;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Word& a, const Word& b) {
    if (a.yc() != b.yc()) return a.yc() < b.yc();
    return a.x0 < b.x0;
  });
  double line_sum = 0;
  for (Word& w : sorted) {
    const double yc = w.yc();
    // Compares with the mean centre of the line so far: after centres 100 and 104 the mean is 102,
    // so at a tolerance of 5.5 a word at 107 joins and one at 108 starts a new line.
    if (!lines.empty() && std::abs(yc - line_sum / double(lines.back().size())) <= tol) {
      lines.back().push_back(std::move(w));
      line_sum += yc;
    } else {
      lines.emplace_back().push_back(std::move(w));
      line_sum = yc;
    }
  }
  // Words joined their line in order of height, so they still need sorting from left to right.
  for (Line& line : lines)
    std::stable_sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
  return lines;
}

// The line must hold at least one word, as the sum is divided by their number.
double _line_y(const Line& line) {
  double sum = 0;
  for (const Word& w : line) sum += w.yc();
  return sum / double(line.size());
}

QString _line_text(const Line& line) {
  // Every line of a page is made into text several times over: built at its
  // final size in one piece.
  if (line.empty()) return QString();
  qsizetype size = 0;
  for (const Word& w : line) size += w.text.size() + 1;
  QString text;
  text.reserve(size);
  for (const Word& w : line) {
    // Compares addresses, not contents, so a later word equal to the first still gets its blank.
    if (&w != &line.front()) text += QLatin1Char(' ');
    text += w.text;
  }
  return text;
}

}  // namespace zel::extractor
