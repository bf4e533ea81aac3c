#pragma once
// Page words with their boxes, from the text layer; printed lines of words.
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "zel/pdf/textlayer.h"

namespace zel::extractor {

// One word of a page. Boxes are PDF points from the page's top-left corner.
struct Word {
  QString text;
  double x0 = 0;
  double x1 = 0;
  double top = 0;
  double bottom = 0;
  double conf = 100.0;
  // Spelt wholly from letter shapes that the page's readings confirm (a page
  // drawn as shapes): each of its characters is read so wherever that shape
  // is drawn on the page.
  bool confirmed = false;

  double xc() const { return (x0 + x1) / 2; }
  double yc() const { return (top + bottom) / 2; }
  bool operator==(const Word&) const = default;
};

// Words of one printed line, left to right.
using Line = std::vector<Word>;

// TEXT["xtol"]: horizontal tolerance in points for joining text-layer
// characters into words (1.5; a re-read with wide letter spacing uses 3.5).
namespace TEXT {
double xtol();
void set_xtol(double points);
}  // namespace TEXT

// The text layer's words of a page, a figure a word processor set in pieces
// joined again (spaced_figures.h).
std::vector<Word> _text_page_words(const textlayer::Page& page);

// What was read of a page's text layer: its words, its drawn edges and its
// width in points (each absent when the reader could not give it), the
// damage the reader met in the page's content, if any, and whether OCR must
// read the page in place of those words (see _needs_ocr).
struct PageText {
  std::vector<Word> words;
  std::optional<std::vector<textlayer::Edge>> edges;
  std::optional<double> width;
  std::optional<QString> damage;
  bool needs_ocr = false;
};

// Text-layer readings by 0-based page index.
using PageTexts = std::map<int, PageText>;

std::vector<Line> _group_lines(const std::vector<Word>& words);
double _line_y(const Line& line);
QString _line_text(const Line& line);

}  // namespace zel::extractor
