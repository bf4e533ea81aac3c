#pragma once
// A page whose text layer the reader met damage in is worth reading by OCR
// only where its drawing shows print the layer lacks: a run of damage that
// the layer's reader gives the rest of the page up at, while the drawing
// steps over it. A stream that does not inflate draws no more than its layer
// holds (often nothing at all), and OCR would read nothing it does not.
#include <QImage>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/pass/pass_state.h"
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

// The damaged pages (from 1, each with what its layer gave of it, none when
// it could not be read) that, drawn, show about a line's worth of print or
// more beyond their layer, as pages from 0; pages in skip are not looked at.
// A page that cannot be drawn shows nothing: OCR draws it the same way.
std::set<int> _pages_drawn_beyond_layer(const QString& pdf_path, const std::optional<QString>& password,
                                        textlayer::Document& doc, const std::map<int, DamagedLayer>& damaged,
                                        const std::set<int>& skip);

}  // namespace zel::extractor
