/*
 * Takes a printed page number out of a table row it was drawn over. Each word reading "page" is
 * tried as the start of a run, page_run looks for the other three words to its right, and the run
 * is dropped only if one of its words overlaps, in x, a word outside it. The first such run ends
 * the search, so one call removes at most one.
 */
#include "zel/extractor/layout/page_number_words.h"

#include <algorithm>
#include <array>

namespace zel::extractor {

namespace {

// Words of another run may stand between those of the page number, as its
// words fall among the row's in x order.
constexpr std::size_t MOST_BETWEEN = 3;
constexpr double OVERLAP = 0.5;

bool number(const QString& text) {
  return !text.isEmpty() && text.size() <= 4 &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

bool word_is(const QString& text, QLatin1String word) {
  return text.size() == word.size() && text.compare(word, Qt::CaseInsensitive) == 0;
}

bool overlap(const Word& a, const Word& b) { return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > OVERLAP; }

// The places of "Page", n, "of", m from `at` on, in the line's order.
std::optional<std::array<std::size_t, 4>> page_run(const Line& line, std::size_t at) {
  std::array<std::size_t, 4> run{at};
  const auto is_part = [&line](std::size_t k, std::size_t part) {
    const QString& text = line[k].text;
    return part == 2 ? word_is(text, QLatin1String("of")) : number(text);
  };
  for (std::size_t part = 1; part < run.size(); ++part) {
    // Each part takes the first match among at most four words, with no going back: after "Page"
    // at 0, n is sought at 1 to 4, and a stray number there is taken as n.
    std::size_t k = run[part - 1] + 1;
    const std::size_t last = std::min(line.size(), k + MOST_BETWEEN + 1);
    while (k < last && !is_part(k, part)) ++k;
    if (k == last) return std::nullopt;
    run[part] = k;
  }
  return run;
}

}  // namespace

std::optional<Line> _without_page_number(const Line& line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (!word_is(line[at].text, QLatin1String("page"))) continue;
    const std::optional<std::array<std::size_t, 4>> run = page_run(line, at);
    if (!run) continue;
    const auto in_run = [&run](std::size_t k) { return std::find(run->begin(), run->end(), k) != run->end(); };
    bool laid_over = false;
    for (std::size_t k = 0; k < line.size() && !laid_over; ++k)
      if (!in_run(k))
        for (const std::size_t r : *run) laid_over = laid_over || overlap(line[k], line[r]);
    // This run may be narration, but a later "page" in the line can still be the one drawn over
    // the row.
    if (!laid_over) continue;
    Line kept;
    for (std::size_t k = 0; k < line.size(); ++k)
      if (!in_run(k)) kept.push_back(line[k]);
    return kept;
  }
  return std::nullopt;
}

}  // namespace zel::extractor
