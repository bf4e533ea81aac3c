// Word building from characters: independent of the PDF library behind the reader.
#include <QChar>
#include <algorithm>
#include <numeric>

#include "zel/pdf/textlayer.h"
#include "zel/system/format_chars.h"

namespace zel::textlayer {

namespace {

bool blank(char32_t c) { return QChar::isSpace(c) || c == 0; }

// A glyph drawn again a fraction of a point beside itself (bold faked by
// printing twice): the same character on the line covering more than half of
// the one before it. Letters printed twice in a row ("ll", "00") only touch.
bool overprints(const Char& before, const Char& c) {
  if (c.code != before.code || blank(c.code)) return false;
  const double narrower = std::min(c.box.x1 - c.box.x0, before.box.x1 - before.box.x0);
  const double shared = std::min(c.box.x1, before.box.x1) - std::max(c.box.x0, before.box.x0);
  return narrower > 0 && 2 * shared > narrower;
}

// The text of the characters line[from .. to), made at its final size.
QString text_of(const std::vector<Char>& chars, const std::vector<size_t>& line, size_t from, size_t to) {
  qsizetype units = 0;
  for (size_t k = from; k < to; ++k) units += QChar::requiresSurrogates(chars[line[k]].code) ? 2 : 1;
  QString text(units, Qt::Uninitialized);
  QChar* out = text.data();
  for (size_t k = from; k < to; ++k) {
    const char32_t c = chars[line[k]].code;
    if (QChar::requiresSurrogates(c)) {
      *out++ = QChar(QChar::highSurrogate(c));
      *out++ = QChar(QChar::lowSurrogate(c));
    } else {
      *out++ = QChar(char16_t(c));
    }
  }
  return text;
}

}  // namespace

std::vector<TextWord> words(const std::vector<Char>& chars, double xtol, double ytol) {
  // Lines: characters sorted by top, a new line where the next top lies more
  // than ytol below the previous one (chained clustering).
  std::vector<size_t> order(chars.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return chars[a].box.top < chars[b].box.top; });

  std::vector<TextWord> out;
  std::vector<size_t> line;
  auto flush_line = [&] {
    std::stable_sort(line.begin(), line.end(), [&](size_t a, size_t b) { return chars[a].box.x0 < chars[b].box.x0; });
    const auto drawn_again = [&](size_t a, size_t b) { return overprints(chars[a], chars[b]); };
    line.erase(std::unique(line.begin(), line.end(), drawn_again), line.end());
    size_t k = 0;
    while (k < line.size()) {
      if (blank(chars[line[k]].code)) {
        ++k;
        continue;
      }
      // A word runs on while its characters are not blank and each starts
      // within xtol of the end of the one before.
      const size_t from = k;
      Box box = chars[line[k]].box;
      for (++k; k < line.size(); ++k) {
        const Char& c = chars[line[k]];
        if (blank(c.code) || c.box.x0 > chars[line[k - 1]].box.x1 + xtol) break;
        box.x0 = std::min(box.x0, c.box.x0);
        box.x1 = std::max(box.x1, c.box.x1);
        box.top = std::min(box.top, c.box.top);
        box.bottom = std::max(box.bottom, c.box.bottom);
      }
      out.push_back(TextWord{text_of(chars, line, from, k), box});
    }
    line.clear();
  };
  double last_top = 0;
  for (size_t i : order) {
    // Drawn as nothing, and no part of the word around it.
    if (format_chars::is_format(chars[i].code)) continue;
    if (!line.empty() && chars[i].box.top - last_top > ytol) flush_line();
    line.push_back(i);
    last_top = chars[i].box.top;
  }
  if (!line.empty()) flush_line();
  return out;
}

}  // namespace zel::textlayer
