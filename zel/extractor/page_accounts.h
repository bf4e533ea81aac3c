#pragma once
// Every page of a PDF ends as one of: read into lines; recognised as a page
// without a statement table (a cover, summary, terms or blank page); or named
// in a warning. A page that prints something and gives no line is never
// skipped without a word.
#include <QString>
#include <map>
#include <vector>

#include "zel/extractor/words.h"
#include "zel/models.h"

namespace zel::extractor {

// What a page that gave no table row showed the reader.
struct PageSeen {
  bool ink = false;          // words, or a picture
  bool reads_like_text = false;
  int dated_lines = 0;       // lines starting with a date and carrying an amount
};

// Judges a page from its words (text layer or OCR) and whether it holds a picture.
PageSeen _page_seen(const std::vector<Word>& words, const std::vector<Line>& lines, bool ocr, bool picture);

// The warning for a page that prints something but gave no line.
QString unread_page_warning(int page);

// Fills st.pages_unread and adds a warning for each page (from 1) that gave no
// line and is not recognised as a page without a table: it holds statement
// rows, or text that does not read like text, or it lies between pages that
// gave lines. seen: the pages that gave no table row. A reading without any
// line is left as it is.
void _account_for_pages(models::Statement& st, const std::map<int, PageSeen>& seen);

}  // namespace zel::extractor
