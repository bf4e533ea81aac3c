#include "zel/extractor/reading/first_look.h"

#include <algorithm>
#include <cmath>

#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/images/ink_words.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/images/page_measure.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/page_ocr.h"
#include "zel/extractor/ocr/shape_spelling.h"
#include "zel/extractor/ocr/vrules.h"
#include "zel/extractor/pass/page_content.h"

namespace zel::extractor {

namespace {

// Fewer words than this, or a lower mean confidence, is too little to refuse a file on.
constexpr int FEWEST_WORDS = 10;
constexpr double LEAST_MEAN_CONFIDENCE = 70;
// A statement's page shows more amounts than this (an opening balance and a first line at least).
constexpr int FEW_AMOUNTS = 1;
// Read unsure, a statement's table still shows dated lines with their
// dates in one column, within this slack, each beside an amount, or a dated
// line beside an amount and the running figure after it.
constexpr std::size_t DATES_IN_A_COLUMN = 2;
constexpr double DATE_COLUMN_SLACK = 12;  // points

// A table's heading may stand alone at the foot of a page, its rows on the
// next one.
bool has_heading(const std::vector<Line>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (_try_header(lines, i) || _heading_awaiting_its_rows(lines[i])) return true;
  return false;
}

bool shows_table_rows(const std::vector<Line>& lines) {
  const std::vector<DatedLine> dated = dated_line_figures(lines);
  if (std::any_of(dated.begin(), dated.end(), [](const DatedLine& d) { return d.amounts >= 2; })) return true;
  std::vector<double> lefts;
  for (const DatedLine& d : dated) lefts.push_back(d.date_left);
  std::sort(lefts.begin(), lefts.end());
  for (std::size_t i = 0; i + DATES_IN_A_COLUMN <= lefts.size(); ++i)
    if (lefts[i + DATES_IN_A_COLUMN - 1] - lefts[i] <= DATE_COLUMN_SLACK) return true;
  return false;
}

// The whole page drawn at the look's resolution (never above the reading's)
// and stretched as the reading's pages are, with its table rules whited out,
// as the reading's pages are: the engine takes a table boxed in thick rules
// for a picture and reads none of its rows. None for a page lying upside
// down: the look does not turn a page as the clean-up does, and what it would
// read there tells nothing of the page.
struct LookPage {
  QImage erased;
  std::vector<VRule> rules;
  int dpi = 0;
};

std::optional<LookPage> look_page(StretchedPages& stretched, int dpi, int pno) {
  const int look_dpi = std::min(dpi, FIRST_LOOK_DPI);
  const QImage page = stretched.get(pno, look_dpi);
  if (_upside_down(page)) {
    qCDebug(extract_log, "first look: page %d lies upside down", pno + 1);
    return std::nullopt;
  }
  std::vector<VRule> rules = _image_vrules(page, 72.0 / look_dpi);
  QImage erased = _erase_rules(page, _rules_in_pixels(rules, look_dpi));
  return LookPage{std::move(erased), std::move(rules), look_dpi};
}

std::vector<Word> page_words(const LookPage& page, const QString& ocr_lang) {
  const QString options = QStringLiteral("--oem 1 --psm %1").arg(OCR_PSM);
  return _item_words(_engine_words(page.erased, ocr_lang, options), page.dpi, page.rules);
}

// A text layer's rows line up when at least this many in a run (lines of
// fewer cells between them, such as wrapped narrations, aside) each share
// this many cell edges with the row above. A cell is a run of words with
// gaps narrower than a column's: a line of prose is one cell.
constexpr std::size_t TABLE_ROWS = 5;
constexpr std::size_t ROW_CELLS = 4;
constexpr int SHARED_EDGES = 3;
constexpr double CELL_GAP = 6.0;    // points
constexpr double EDGE_SLACK = 2.0;  // points
// Of a page drawn as shapes, a word narrower and lower than this share of most words' height is a point standing alone.
constexpr double LONE_MARK_SHARE = 0.25;

struct Cell {
  double x0, x1;
};

std::vector<Cell> cells_of(Line line) {
  std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
  std::vector<Cell> cells;
  for (const Word& w : line) {
    if (!cells.empty() && w.x0 - cells.back().x1 < CELL_GAP)
      cells.back().x1 = std::max(cells.back().x1, w.x1);
    else
      cells.push_back(Cell{w.x0, w.x1});
  }
  return cells;
}

// Cells of row that start or end where a cell of the row above does: a
// table's dates and narrations start in line, its amounts end in line.
int shared_edges(const std::vector<Cell>& above, const std::vector<Cell>& row) {
  int shared = 0;
  for (const Cell& c : row)
    shared += std::any_of(above.begin(), above.end(), [&](const Cell& a) {
      return std::abs(a.x0 - c.x0) <= EDGE_SLACK || std::abs(a.x1 - c.x1) <= EDGE_SLACK;
    });
  return shared;
}

}  // namespace

bool _text_layer_shows_a_table(const std::vector<Word>& words) {
  std::vector<Cell> above;
  std::size_t run = 0;
  for (const Line& line : _group_lines(words)) {
    std::vector<Cell> row = cells_of(line);
    if (row.size() < ROW_CELLS) continue;
    run = shared_edges(above, row) >= SHARED_EDGES ? run + 1 : 1;
    if (run >= TABLE_ROWS) return true;
    above = std::move(row);
  }
  return false;
}

bool _drawn_page_shows_a_table(const QString& pdf_path, const std::optional<QString>& password, int page_no,
                               StretchedPages* stretched) {
  // The page's OCR, which follows, takes the same letters.
  std::vector<Word> words = _shape_words(_drawn_letters(pdf_path, password, page_no, stretched, true));
  if (words.empty()) return false;
  // Points standing alone (where rules cross) are no cells of a row.
  std::vector<double> heights;
  for (const Word& w : words) heights.push_back(w.bottom - w.top);
  std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
  const double least = LONE_MARK_SHARE * heights[heights.size() / 2];
  std::erase_if(words, [&](const Word& w) { return w.bottom - w.top < least && w.x1 - w.x0 < least; });
  return _text_layer_shows_a_table(words);
}

bool _looks_unlike_a_statement(const std::vector<Word>& words) {
  double confidence = 0;
  for (const Word& w : words) confidence += w.conf;
  const std::vector<Line> lines = _group_lines(words);
  const int amounts = page_content(words).amounts, dated = dated_lines(lines);
  const bool heading = has_heading(lines), rows = shows_table_rows(lines);
  qCDebug(extract_log,
          "first look: %d words, mean confidence %.0f, %d amounts, %d dated lines, heading %d, table rows %d",
          int(words.size()), words.empty() ? 0.0 : confidence / double(words.size()), amounts, dated, int(heading),
          int(rows));
  if (int(words.size()) < FEWEST_WORDS) return false;
  if (confidence / double(words.size()) >= LEAST_MEAN_CONFIDENCE) return amounts <= FEW_AMOUNTS && dated == 0 && !heading;
  // Marks, boxes and stamps read as unsure words wherever they stand: a form
  // filled in by hand reads no surer than a poor statement, and only its
  // content tells them apart.
  return !heading && !rows;
}

bool _ink_shows_a_table(const QImage& grey, int dpi) { return _text_layer_shows_a_table(_ink_words(grey, 72.0 / dpi)); }

bool _first_look_not_a_statement(StretchedPages& stretched, int dpi, const std::vector<int>& pages,
                                 const std::optional<QString>& tesseract_cmd, const QString& ocr_lang,
                                 bool* table) {
  if (pages.empty()) return false;
  try {
    const auto found = _find_tesseract(tesseract_cmd);
    if (!found || found->isEmpty() || !_engine_version(*found)) return false;
    set_engine_cmd(*found);
    _low_priority_tesseract();
    for (int pno : pages) {
      const std::optional<LookPage> page = look_page(stretched, dpi, pno);
      if (!page) return false;
      if (table && _ink_shows_a_table(page->erased, page->dpi)) {
        qCDebug(extract_log, "first look: page %d shows a table's rows, read at once", pno + 1);
        *table = true;
        return false;
      }
      if (!_looks_unlike_a_statement(page_words(*page, ocr_lang))) return false;
    }
    return true;
  } catch (const std::exception& e) {
    qCDebug(extract_log, "first look skipped: %s", e.what());
    return false;
  }
}

}  // namespace zel::extractor
