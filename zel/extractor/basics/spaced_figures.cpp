#include "zel/extractor/basics/spaced_figures.h"

#include <QLatin1StringView>
#include <algorithm>

#include "zel/extractor/basics/ascii_case.h"

namespace zel::extractor {

namespace {

using textlayer::TextWord;

// The widest gap between two pieces of one figure, in heights of the piece
// before it: a blank is about half the type's height, the gap between two
// columns a good deal more.
constexpr double BLANK_IN_HEIGHTS = 0.8;

bool separator(QChar c) { return c == u',' || c == u'.'; }

// Digits ending in one separator, a sign or an opening bracket before them
// when `first`.
bool front_piece(QStringView text, bool first) {
  qsizetype at = 0;
  if (first && at < text.size() && (text[at] == u'-' || text[at] == u'+')) ++at;
  if (first && at < text.size() && text[at] == u'(') ++at;
  const qsizetype digits = at;
  while (at < text.size() && text[at].isDigit()) ++at;
  return at > digits && at + 1 == text.size() && separator(text[at]);
}

// Two digits, then at most a closing bracket and a side ("Cr", "(Dr)", "Dr.").
bool decimals_piece(QStringView text) {
  if (text.size() < 2 || !text[0].isDigit() || !text[1].isDigit()) return false;
  qsizetype at = 2;
  if (at < text.size() && text[at] == u')') ++at;
  for (const QLatin1StringView side : {QLatin1StringView("cr"), QLatin1StringView("dr"), QLatin1StringView("(cr)"),
                                       QLatin1StringView("(dr)")})
    if (starts_with_ignoring_case(text, at, side)) {
      at += side.size();
      if (at < text.size() && text[at] == u'.' && side.size() == 2) ++at;
      break;
    }
  return at == text.size();
}

// The next piece stands on the same line, within a blank's width.
bool beside(const TextWord& piece, const TextWord& next) {
  const textlayer::Box &a = piece.box, &b = next.box;
  return a.top < b.bottom && b.top < a.bottom && b.x0 - a.x1 <= BLANK_IN_HEIGHTS * (a.bottom - a.top);
}

// The pieces words[from .. to] as one figure: the last the decimals after the
// point, the groups after a comma of two or three digits, the first before
// one of one to three.
bool one_figure(const std::vector<TextWord>& words, std::size_t from, std::size_t to) {
  if (to == from || words[to - 1].text.back() != u'.' || !decimals_piece(words[to].text)) return false;
  for (std::size_t k = from; k < to; ++k) {
    const QString& piece = words[k].text;
    const qsizetype digits = std::count_if(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); });
    const bool grouped = k > from || piece.back() == u',';
    if (grouped && (digits > 3 || (k > from && digits < 2))) return false;
    if (k + 1 < to && piece.back() != u',') return false;
  }
  return true;
}

}  // namespace

void _join_spaced_figures(std::vector<TextWord>& words) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < words.size();) {
    std::size_t last = i;
    if (front_piece(words[i].text, true)) {
      // The run of pieces, each close beside the one before on its line: a
      // group after each comma, the decimals after the point.
      while (last + 1 < words.size() && beside(words[last], words[last + 1])) {
        const QString& next = words[last + 1].text;
        if (words[last].text.back() == u'.') {
          if (decimals_piece(next)) ++last;
          break;
        }
        if (!front_piece(next, false)) break;
        ++last;
      }
      // A run that makes no figure, or runs on into more digits, stays as printed.
      const bool runs_on = last + 1 < words.size() && beside(words[last], words[last + 1]) &&
                           !words[last + 1].text.isEmpty() && words[last + 1].text.front().isDigit();
      if (!one_figure(words, i, last) || runs_on) {
        for (; i <= last; ++i, ++kept)
          if (kept != i) words[kept] = std::move(words[i]);
        continue;
      }
    }
    TextWord joined = std::move(words[i]);
    for (std::size_t k = i + 1; k <= last; ++k) {
      joined.text += words[k].text;
      joined.box.x1 = std::max(joined.box.x1, words[k].box.x1);
      joined.box.top = std::min(joined.box.top, words[k].box.top);
      joined.box.bottom = std::max(joined.box.bottom, words[k].box.bottom);
    }
    words[kept++] = std::move(joined);
    i = last + 1;
  }
  words.resize(kept);
}

}  // namespace zel::extractor
