#pragma once
// A page whose text layer the reader met damage in is worth reading by OCR
// only where its drawing shows print the layer lacks: a run of damage that
// the layer's reader gives the rest of the page up at, while the drawing
// steps over it. A stream that does not inflate draws no more than its layer
// holds (often nothing at all), and OCR would read nothing it does not.
#include <QImage>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {

// The resolution the drawing is looked at: a point a pixel.
inline constexpr int DAMAGED_DRAWING_DPI = 72;

// The dark pixels of a page's drawing (grey, at dpi) that lie outside every
// word of its layer, every edge it draws and every picture on it (boxes in
// points, each widened by a little for the two libraries' glyph placing),
// in runs no longer than a glyph's strokes: print, not rules or shapes.
int _ink_beyond_layer(const QImage& grey, int dpi, const std::vector<Word>& words,
                      const std::vector<textlayer::Edge>& edges, const std::vector<textlayer::Box>& pictures);

// True when the page (from 0), drawn, shows about a line's worth of print
// or more beyond what its layer gave (words: the layer's words of the page, none
// when it could not be read). False when the page cannot be drawn: OCR draws
// it the same way.
bool _drawing_shows_more(const QString& pdf_path, const std::optional<QString>& password, textlayer::Document& doc,
                         int pno, const std::vector<Word>& words);

}  // namespace zel::extractor
