#include "zel/extractor/pass/page_accounts.h"

#include "zel/extractor/pass/page_content.h"

namespace zel::extractor {

PageSeen _page_seen(const std::vector<Word>& words, const std::vector<Line>& lines, bool ocr, bool picture,
                    const std::vector<Column>* cols) {
  PageSeen seen;
  seen.ocr = ocr;
  seen.table_figures = table_figures(words, cols);
  seen.ink = picture || !words.empty();
  seen.picture = picture;
  // OCR reads what the page shows; only a text layer can hold characters that are not text.
  seen.reads_like_text = ocr || reads_like_text(words);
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
    if (between || (after && (closing_unreached || !what.reads_like_text))) out.insert(page);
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
