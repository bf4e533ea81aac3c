#pragma once
// Cleaning a scanned page image before OCR: the steps of their own units
// (grey_image, background, contrast, page_measure, median_filter, deskew) in
// their order. Every step keeps the pixel size.
#include <QImage>
#include <optional>

#include "zel/extractor/basics/events.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// Flatten shading, stretch contrast (1 % cut-off), darken light print when the
// page has it, turn a page placed sideways by a quarter turn, median filter
// (median_size), straighten, turn a page
// found upside down, flatten a page whose rules bend. strong: binarise at Otsu. turn, when given, learns how
// far the page was turned (see turn_degrees). Words read from the result
// stand on the page so turned. as_drawn: the page is drawn from the file's
// own content, not scanned, and lies as drawn: it is turned only where it
// lies sideways.
QImage preprocess(const QImage& img, bool strong = false, int median_size = OCR_PASS::DEFAULT_MEDIAN,
                  double* turn = nullptr, bool as_drawn = false);
// The two halves of preprocess: the steps that do not depend on the median
// size (grey, flattening, contrast, light print), and the rest (median,
// straightening, turning, unbending, binarising), so a page can be stretched once and
// cleaned at several sizes. The stretching is done in img's own pixels when
// no one else holds them.
QImage _stretched(QImage img);
// As _stretched, its light print darkened as light_print says when it is
// set, and as the page is found to carry it otherwise (light_print learns
// which).
QImage _stretched(QImage img, std::optional<bool>& light_print);
QImage _cleaned(const QImage& stretched, bool strong = false, int median_size = OCR_PASS::DEFAULT_MEDIAN);
// The stretched page turned a quarter counter-clockwise when its lines run up
// or down it; quarters learns the quarter turns made (0 or 1) when it is
// empty, and gives them otherwise. The quarter turn that leaves a page upside
// down is made good by the half turn of its clean-up.
QImage _upright(const QImage& stretched, std::optional<int>& quarters);
// Whether a page drawn from the file's own content (as rendered, before any
// clean-up) lies sideways, judged by its print alone: tones paler than print
// (a watermark or a tint drawn behind it, whose strokes may run up the page)
// are taken for paper.
bool _drawn_sideways(const QImage& drawn);

// How a page is set level: turned by whole quarters counter-clockwise when it
// lay sideways (the page's width and height change places, its top-left
// corner stays the corner), then counter-clockwise by angle degrees about its
// centre, then by half a turn when it was upside down.
struct PageTurn {
  int quarters = 0;
  double angle = 0;
  bool upside_down = false;
};
// The whole turn in degrees counter-clockwise: 90 for each quarter, the
// straightening, and 180 for a page found upside down. Whole quarters of it
// (rounded) are made as PageTurn's quarters are, the rest about the centre.
inline double turn_degrees(const PageTurn& turn) {
  return 90.0 * turn.quarters + turn.angle + (turn.upside_down ? 180.0 : 0.0);
}
// As _cleaned, with the page's turn: its straightening and half turn found
// from the page and set when turn is empty, taken as they are otherwise (its
// quarters are the stretched page's, see _upright) (a page's turn does not depend on the median
// size or the resolution, and finding it costs more than the rest of the
// clean-up). bend, when given, learns the rules the page was flattened by,
// in its pixels (see _unbent), when it was. sideways: the stretched page was
// turned a quarter to be read (see _upright), so which way up it lies is
// told by most of its orientation votes (see _upside_down).
QImage _cleaned(const QImage& stretched, bool strong, int median_size, std::optional<PageTurn>& turn,
                models::PageBend* bend = nullptr, bool sideways = false);

}  // namespace zel::extractor
