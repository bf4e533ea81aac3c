#pragma once
// Cleaning a scanned page image before OCR: the steps of their own units
// (grey_image, background, contrast, page_measure, median_filter, deskew) in
// their order. Every step keeps the pixel size.
#include <QImage>
#include <optional>

namespace zel::extractor {

// Flatten shading, stretch contrast (1 % cut-off), darken light print when the
// page has it, median filter (median_size, or OCR_PASS median when absent or
// 0), straighten, turn a page found upside down. strong: binarise at Otsu.
// turn, when given, learns how far the page was turned: degrees
// counter-clockwise about its centre, the straightening plus 180 for a page
// found upside down. Words read from the result stand on the page so turned.
QImage preprocess(const QImage& img, bool strong = false, std::optional<int> median_size = std::nullopt,
                  double* turn = nullptr);
// The two halves of preprocess: the steps that do not depend on the median
// size (grey, flattening, contrast, light print), and the rest (median,
// straightening, turning, binarising), so a page can be stretched once and
// cleaned at several sizes.
QImage _stretched(const QImage& img);
QImage _cleaned(const QImage& stretched, bool strong = false, std::optional<int> median_size = std::nullopt);

// How a page is set level: turned counter-clockwise by angle degrees, then by
// half a turn when it was scanned upside down.
struct PageTurn {
  double angle = 0;
  bool upside_down = false;
};
// The whole turn in degrees counter-clockwise: the straightening plus 180 for
// a page found upside down.
inline double turn_degrees(const PageTurn& turn) { return turn.angle + (turn.upside_down ? 180.0 : 0.0); }
// As _cleaned, with the page's turn: found from the page and set when turn is
// empty, taken as it is otherwise (a page's turn does not depend on the median
// size or the resolution, and finding it costs more than the rest of the
// clean-up).
QImage _cleaned(const QImage& stretched, bool strong, std::optional<int> median_size, std::optional<PageTurn>& turn);
// The median size median_size asks for: OCR_PASS median when absent or 0.
int _median_size(std::optional<int> median_size);

}  // namespace zel::extractor
