#pragma once
// A cheap look at a scan, so that a scanned form or letter is refused in
// seconds rather than after every attempt at its pages: what a page's words
// show of a statement, a page read whole at a low resolution before it is
// OCR'd in full, and a page whose ink shows it needs no such read.
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"

namespace zel::extractor {

class StretchedPages;

// The resolution of the look: enough for the engine to read a statement's
// dates and amounts, a quarter of a page's pixels at 300 dpi.
inline constexpr int FIRST_LOOK_DPI = 150;

// True when the words, read clearly enough to trust, show nothing a statement
// page holds: no table heading, no line starting with a date and carrying an
// amount, no more than one amount. Words read poorly show, on a statement's
// page, its table heading or dated lines with their dates in one column,
// each beside an amount and the running figure after it: without either they
// look unlike one too. Few words leave it undecided (false): the full
// reading decides then.
bool _looks_unlike_a_statement(const std::vector<Word>& words);

// True when the words of a page's text layer stand in rows that line up in
// columns, as a statement's table does: a layer of junk that no font maps to
// letters still keeps its words in their places, so such a page needs no
// look to be told from a form or letter.
bool _text_layer_shows_a_table(const std::vector<Word>& words);
// The same of a page drawn as shapes (see shape_spelling.h), told by where
// its letters stand; false for a page not so drawn (told once for the
// reading that stretched holds, when given).
bool _drawn_page_shows_a_table(const QString& pdf_path, const std::optional<QString>& password, int page_no,
                               StretchedPages* stretched);

// True when the ink of a grey page drawn at dpi, its rules whited out,
// stands in rows that line up in columns, as a statement's table does (see
// _text_layer_shows_a_table), told before any OCR: a form's labels and a
// letter's prose do not.
bool _ink_shows_a_table(const QImage& grey, int dpi);

// True when every page (0-based indexes), looked at in turn, looks unlike a
// statement; stops at the first page that may be one. Each page is drawn at
// the look's resolution for the look alone. An engine or render failure, or
// a page lying upside down, leaves it undecided (false). table, when given:
// a page whose ink shows a table (see _ink_shows_a_table) ends the look
// undecided without being read, and sets it: the page is worth reading whole
// at once, and its reading then tells what the look would have.
bool _first_look_not_a_statement(StretchedPages& stretched, int dpi, const std::vector<int>& pages,
                                 const std::optional<QString>& tesseract_cmd, const QString& ocr_lang,
                                 bool* table = nullptr);

}  // namespace zel::extractor
