#include "zel/extractor/pass/page_accounts.h"

#include "zel/extractor/pass/page_content.h"

namespace zel::extractor {

namespace {

// Fewer words than this tell nothing of how well the engine read a page.
constexpr std::size_t FEWEST_JUDGED_WORDS = 20;
// The engine's mean confidence, in percent, below which its words are no reading.
constexpr double LEGIBLE_CONFIDENCE = 50;
// The share of a page a scan's picture covers, at least.
constexpr double SCANNED_SHARE = 0.5;

}  // namespace

bool _ocr_legible(const std::vector<Word>& words) {
  if (words.size() < FEWEST_JUDGED_WORDS) return true;
  double sum = 0;
  for (const Word& w : words) sum += w.conf;
  return sum >= LEGIBLE_CONFIDENCE * double(words.size());
}

PageSeen _page_seen(const std::vector<Word>& words, const std::vector<Line>& lines, bool ocr, double picture_share,
                    const std::vector<Column>* cols) {
  PageSeen seen;
  seen.ocr = ocr;
  seen.table_figures = table_figures(words, cols);
  seen.picture = picture_share > 0;
  seen.scanned = picture_share >= SCANNED_SHARE;
  seen.ink = seen.picture || !words.empty();
  // OCR reads what the page shows, but a scan it read as junk shows print
  // it could not read (a page the wrong way up): junk from the specks and
  // shades of a page that is not a scan is no print. A text layer can hold
  // characters that are not text.
  seen.reads_like_text = ocr ? !seen.scanned || _ocr_legible(words) : reads_like_text(words);
  seen.dated_lines = dated_lines(lines);
  return seen;
}

std::set<int> _pages_to_ocr_instead(const std::map<int, PageSeen>& seen, const std::set<int>& with_lines,
                                    bool closing_unreached) {
  std::set<int> out;
  if (with_lines.empty()) return out;
  for (const auto& [page, what] : seen) {
    if (what.ocr || !what.ink || what.table_figures > 0 || with_lines.count(page)) continue;
    if (!what.picture && what.reads_like_text) continue;
    const bool between = page > *with_lines.begin() && page < *with_lines.rbegin();
    const bool after = page > *with_lines.rbegin();
    const bool before = page < *with_lines.begin();
    if (between || (after && (closing_unreached || !what.reads_like_text)) || (before && what.scanned))
      out.insert(page);
  }
  return out;
}

QString unread_page_warning(int page) {
  return QStringLiteral("page %1: no lines read - it prints text or a picture, but no statement line was taken "
                        "from it; check this page against the PDF")
      .arg(page);
}

void _account_for_pages(models::Statement& st, const std::map<int, PageSeen>& seen) {
  // A reading without a single line already says so in its own words.
  if (st.txns.empty()) return;
  std::set<int> with_lines;
  for (const auto& t : st.txns) with_lines.insert(t->page);
  for (const auto& [page, what] : seen) {
    if (!what.ink || with_lines.count(page)) continue;
    const bool between = page > *with_lines.begin() && page < *with_lines.rbegin();
    if (!between && what.reads_like_text && what.dated_lines == 0) continue;  // a page without a table
    st.pages_unread.insert(page);
    st.warnings << unread_page_warning(page);
  }
}

}  // namespace zel::extractor
