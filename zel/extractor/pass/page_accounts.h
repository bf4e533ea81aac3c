#pragma once
// Every page of a PDF ends as one of: read into lines; recognised as a page
// without a statement table (a cover, summary, terms or blank page); or named
// in a warning. A page that prints something and gives no line is never
// skipped without a word.
#include <QString>
#include <map>
#include <set>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// What a page that gave no table row showed the reader.
struct PageSeen {
  bool ink = false;          // words, or a picture
  bool picture = false;
  bool scanned = false;      // a picture covers most of the page, as a scan's does
  // The words read as text: a layer that is not glyph numbers, an OCR reading
  // of a scan the engine was mostly sure of.
  bool reads_like_text = false;
  int dated_lines = 0;       // lines starting with a date and carrying an amount
  bool ocr = false;          // the words are OCR's
  int table_figures = 0;     // dates in the table's date columns, amounts in its amount columns
};

// Judges a page from its words (text layer or OCR) and the share of it its
// pictures cover; cols: the table's columns in force on the page, if any.
PageSeen _page_seen(const std::vector<Word>& words, const std::vector<Line>& lines, bool ocr, double picture_share,
                    const std::vector<Column>* cols);

// The engine's words of a page read as print it knows: few words (a blank
// page's specks), or words it was, on the whole, sure of. A page read the
// wrong way up, or too poor to read, gives many words it was unsure of.
bool _ocr_legible(const std::vector<Word>& words);

// The pages (from 1) to read by OCR instead of their text layer: read from
// the layer, printing something, yet without a date or an amount in the
// table's columns, and lying between pages that gave lines (with_lines), or
// after them while the statement's printed closing balance is not reached
// (closing_unreached) or where the layer does not read like text, or before
// them under a picture of the whole page (a scan's). Such a
// layer is not the page's table (a note laid over a page image, a layer of
// another text, glyph numbers). A page without a picture whose layer reads
// like text is not among them: it shows the text its layer holds, so OCR
// would read the same words (a notice). A page whose layer the reader met
// damage in is read by OCR for that damage, not by this rule.
std::set<int> _pages_to_ocr_instead(const std::map<int, PageSeen>& seen, const std::set<int>& with_lines,
                                    bool closing_unreached);

// The warning for a page that prints something but gave no line.
QString unread_page_warning(int page);

// Fills st.pages_unread and adds a warning for each page (from 1) that gave no
// line and is not recognised as a page without a table: it holds statement
// rows, or text that does not read like text, or it lies between pages that
// gave lines. seen: the pages that gave no table row. A reading without any
// line is left as it is.
void _account_for_pages(models::Statement& st, const std::map<int, PageSeen>& seen);

}  // namespace zel::extractor
