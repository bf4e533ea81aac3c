// Word building from characters: independent of the PDF library behind the reader.
#include <QChar>
#include <algorithm>
#include <numeric>

#include "zel/textlayer.h"

namespace zel::textlayer {

namespace {

// A character code of 0 separates words just as a space does.
bool blank(char32_t c) { return QChar::isSpace(c) || c == 0; }

void append(QString& s, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    s.append(QChar(QChar::highSurrogate(c)));
    s.append(QChar(QChar::lowSurrogate(c)));
  } else {
    s.append(QChar(char16_t(c)));
  }
}

}  // namespace

// Words come out line by line from the top, and left to right within a line.
std::vector<TextWord> words(const std::vector<Char>& chars, double xtol, double ytol) {
  // Lines: characters sorted by top, a new line where the next top lies more
  // than ytol below the previous one (chained clustering).
  std::vector<size_t> order(chars.size());
  std::iota(order.begin(), order.end(), 0);
  // Indexes are sorted instead of the characters, so the input stays untouched and equal tops keep
  // their input order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return chars[a].box.top < chars[b].box.top; });

  std::vector<TextWord> out;
  std::vector<size_t> line;
  auto flush_line = [&] {
    std::stable_sort(line.begin(), line.end(), [&](size_t a, size_t b) { return chars[a].box.x0 < chars[b].box.x0; });
    TextWord word;
    const Char* prev = nullptr;
    auto flush_word = [&] {
      // Blanks in a row, or at a line's start, therefore yield no empty words.
      if (!word.text.isEmpty()) out.push_back(word);
      word = TextWord{};
      prev = nullptr;
    };
    for (size_t i : line) {
      const Char& c = chars[i];
      if (blank(c.code)) {
        flush_word();
        continue;
      }
      // The gap is measured from the previous character's right edge: with x1 = 10 and xtol = 3, a
      // character at 12 joins the word and one at 14 starts a new one.
      if (prev && c.box.x0 > prev->box.x1 + xtol) flush_word();
      if (word.text.isEmpty()) {
        word.box = c.box;
      } else {
        word.box.x0 = std::min(word.box.x0, c.box.x0);
        word.box.x1 = std::max(word.box.x1, c.box.x1);
        word.box.top = std::min(word.box.top, c.box.top);
        word.box.bottom = std::max(word.box.bottom, c.box.bottom);
      }
      append(word.text, c.code);
      prev = &c;
    }
    flush_word();
    line.clear();
  };
  double last_top = 0;
  for (size_t i : order) {
    // Each top is compared with the one before, not with the line's first: with ytol = 3, tops 10,
    // 12 and 14 share a line, and 18 opens the next.
    if (!line.empty() && chars[i].box.top - last_top > ytol) flush_line();
    line.push_back(i);
    last_top = chars[i].box.top;
  }
  if (!line.empty()) flush_line();
  return out;
}

}  // namespace zel::textlayer
