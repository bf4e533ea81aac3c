#include "zel/extractor/pass/damaged_drawing.h"

#include <algorithm>
#include <cmath>

#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/images/render.h"

namespace zel::extractor {

namespace {

// Darker than this is print, not a shaded band or the edge of a glyph.
constexpr int INK_LEVEL = 128;
// Points a layer's word, or a drawn edge, is widened by: the two libraries
// place and size glyphs a little apart.
constexpr double WORD_SLACK = 2.0;
constexpr double EDGE_SLACK = 1.5;
// A statement's line of print (a date, a short narration, two amounts),
// drawn at a point a pixel, is darker than the ink level on about this many
// pixels.
constexpr int LINE_INK = 400;
// A glyph's strokes cross a row of pixels in runs no longer than this, and a
// column in runs no longer than the tallest print of a statement; a longer
// run is a rule, a bar or a shape the damage filled, which OCR reads nothing
// from.
constexpr double LONGEST_STROKE = 5.0;  // points
constexpr double LONGEST_GLYPH = 16.0;  // points

// Marks the box (points, widened by slack) in the covered plane of w x h pixels.
void cover(std::vector<unsigned char>& covered, int w, int h, double scale, const textlayer::Box& box, double slack) {
  const int x0 = std::max(0, int(std::floor((box.x0 - slack) * scale)));
  const int x1 = std::min(w, int(std::ceil((box.x1 + slack) * scale)));
  const int y0 = std::max(0, int(std::floor((box.top - slack) * scale)));
  const int y1 = std::min(h, int(std::ceil((box.bottom + slack) * scale)));
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) {
    const auto row = covered.begin() + std::ptrdiff_t(y) * w;
    std::fill(row + x0, row + x1, 1);
  }
}

}  // namespace

int _ink_beyond_layer(const QImage& grey, int dpi, const std::vector<Word>& words,
                      const std::vector<textlayer::Edge>& edges, const std::vector<textlayer::Box>& pictures) {
  const int w = grey.width(), h = grey.height();
  const double scale = dpi / 72.0;
  std::vector<unsigned char> covered(std::size_t(w) * std::size_t(h), 0);
  for (const Word& word : words) cover(covered, w, h, scale, {word.x0, word.x1, word.top, word.bottom}, WORD_SLACK);
  for (const textlayer::Edge& edge : edges) cover(covered, w, h, scale, edge.box, EDGE_SLACK);
  for (const textlayer::Box& picture : pictures) cover(covered, w, h, scale, picture, 0);
  // Pixels in runs of ink longer than a glyph's strokes, across or down the
  // page, are no print: they are left out with the covered ones. The runs
  // down the page are followed row by row, a column's run ending where its
  // ink does.
  const int longest_across = int(LONGEST_STROKE * scale), longest_down = int(LONGEST_GLYPH * scale);
  std::vector<int> down_from(std::size_t(w), -1);  // the row a column's run of ink started at
  const auto end_run_down = [&](int x, int y) {
    if (y - down_from[std::size_t(x)] > longest_down)
      for (int r = down_from[std::size_t(x)]; r < y; ++r) covered[std::size_t(r) * std::size_t(w) + std::size_t(x)] = 1;
    down_from[std::size_t(x)] = -1;
  };
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    unsigned char* done = covered.data() + std::ptrdiff_t(y) * w;
    for (int x = 0; x < w;) {
      if (row[x] >= INK_LEVEL) {
        if (down_from[std::size_t(x)] >= 0) end_run_down(x, y);
        ++x;
        continue;
      }
      const int from = x;
      for (; x < w && row[x] < INK_LEVEL; ++x)
        if (down_from[std::size_t(x)] < 0) down_from[std::size_t(x)] = y;
      if (x - from > longest_across) std::fill(done + from, done + x, 1);
    }
  }
  for (int x = 0; x < w; ++x)
    if (down_from[std::size_t(x)] >= 0) end_run_down(x, h);
  int ink = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    const unsigned char* done = covered.data() + std::ptrdiff_t(y) * w;
    for (int x = 0; x < w; ++x) ink += row[x] < INK_LEVEL && !done[x];
  }
  return ink;
}

namespace {

// Whether the page (from 0), drawn, shows about a line's worth of print or
// more beyond what its layer gave.
bool drawing_shows_more(PageDrawer& drawer, textlayer::Document& doc, int pno, const std::vector<Word>& words) {
  QImage drawing;
  try {
    drawing = drawer.grey(pno, DAMAGED_DRAWING_DPI);
  } catch (const std::exception& e) {
    qCDebug(extract_log, "page %d cannot be drawn: %s", pno + 1, e.what());
    return false;
  }
  // What the reader cannot give of the page's shapes is looked for in the drawing.
  std::vector<textlayer::Edge> edges;
  std::vector<textlayer::Box> pictures;
  try {
    edges = doc.edges(pno);
    pictures = doc.images(pno);
  } catch (const textlayer::ReaderError&) {
  }
  const int ink = _ink_beyond_layer(drawing, DAMAGED_DRAWING_DPI, words, edges, pictures);
  qCDebug(extract_log, "page %d: its drawing shows %d dark pixels beyond its damaged layer", pno + 1, ink);
  return ink >= LINE_INK;
}

}  // namespace

std::set<int> _pages_drawn_beyond_layer(const QString& pdf_path, const std::optional<QString>& password,
                                        textlayer::Document& doc, const std::map<int, DamagedLayer>& damaged,
                                        const std::set<int>& skip) {
  std::set<int> out;
  std::optional<PageDrawer> drawer;
  for (const auto& [page, layer] : damaged) {
    if (skip.count(page - 1)) continue;
    if (!drawer) {
      try {
        drawer.emplace(pdf_path, password);
      } catch (const std::exception& e) {
        qCDebug(extract_log, "the damaged pages cannot be drawn: %s", e.what());
        return out;
      }
    }
    if (drawing_shows_more(*drawer, doc, page - 1, layer.words)) out.insert(page - 1);
  }
  return out;
}

}  // namespace zel::extractor
