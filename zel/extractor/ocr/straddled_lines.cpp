#include "zel/extractor/ocr/straddled_lines.h"

#include <algorithm>

#include "zel/extractor/ocr/shape_spelling.h"

namespace zel::extractor {

namespace {

// Words lower than this share of the page's usual word are marks (a dot, a
// dash, an underscore), whose boxes tell nothing of their line's.
constexpr double MARK_HEIGHT = 0.6;
// Words whose tops stand nearer than this (in usual words) stand on one line.
constexpr double SAME_LINE = 0.25;
// A word reaches into another's line by more than this share of the usual
// word: letters merely touching are not run together.
constexpr double REACH = 0.05;
// Words farther apart than this (in usual words) are on lines too far apart
// to be run together.
constexpr double NEAR = 2;

bool apart(const Word& a, const Word& b) { return a.x1 <= b.x0 || b.x1 <= a.x0; }

double overlap(const Word& a, const Word& b) { return std::min(a.bottom, b.bottom) - std::max(a.top, b.top); }

}  // namespace

double _straddled_share(const std::vector<textlayer::Shape>& letters) {
  std::vector<Word> words = _shape_words(letters);
  if (words.empty()) return 0;
  std::vector<double> heights;
  for (const Word& w : words) heights.push_back(w.bottom - w.top);
  std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
  const double usual = heights[heights.size() / 2];
  if (usual <= 0) return 0;
  std::erase_if(words, [&](const Word& w) { return w.bottom - w.top < MARK_HEIGHT * usual; });
  std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.top < b.top; });
  std::size_t across = 0;
  std::size_t first = 0;  // the first word within reach above
  std::vector<const Word*> above, below;
  for (const Word& w : words) {
    while (words[first].top <= w.top - NEAR * usual) ++first;
    above.clear();
    below.clear();
    for (std::size_t j = first; j < words.size() && words[j].top < w.top + NEAR * usual; ++j) {
      const Word& o = words[j];
      if (!apart(o, w) || overlap(o, w) <= REACH * usual) continue;
      if (o.top < w.top - SAME_LINE * usual) above.push_back(&o);
      if (o.top > w.top + SAME_LINE * usual) below.push_back(&o);
    }
    const bool straddles = std::any_of(above.begin(), above.end(), [&](const Word* a) {
      return std::any_of(below.begin(), below.end(), [&](const Word* b) { return !apart(*a, *b); });
    });
    if (straddles) ++across;
  }
  return double(across) / double(words.size());
}

}  // namespace zel::extractor
