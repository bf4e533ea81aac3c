#pragma once
// What a page's words say about the page, judged by what a statement page
// holds: dates and amounts in the printed formats, heading words, plain prose.
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

struct PageContent {
  int words = 0;
  int dates = 0;        // words that are a date as banks print them
  int amounts = 0;      // words that are an amount with two decimals, or one
  int heading = 0;      // words of the heading vocabulary
  int plain = 0;        // words of letters only, cased as text is cased
};

PageContent page_content(const std::vector<Word>& words);

// Printed lines that start with a date (after a serial number, perhaps) and
// carry an amount: the lines a statement table is made of.
int dated_lines(const std::vector<Line>& lines);

// The dated lines (as dated_lines counts them): where each one's date
// starts, and how many amounts it carries.
struct DatedLine {
  double date_left = 0;
  int amounts = 0;
};
std::vector<DatedLine> dated_line_figures(const std::vector<Line>& lines);

// Dates in the table's date columns and amounts in its amount columns: what
// a page of the table cannot lack. Without columns, those anywhere on the page.
int table_figures(const std::vector<Word>& words, const std::vector<Column>* cols);

// The words read like a page of text: statement figures in a fair share, or
// mostly plain words. A layer of glyph numbers passed off as characters reads
// like neither, however many of its characters are letters and digits.
bool reads_like_text(const PageContent& content);
// The same judgement on the words themselves, stopping as soon as it is clear.
bool reads_like_text(const std::vector<Word>& words);

}  // namespace zel::extractor
