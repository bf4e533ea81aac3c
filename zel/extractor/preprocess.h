#pragma once
// Cleaning a scanned page image before OCR. Every step keeps the pixel size.
#include <QImage>
#include <array>
#include <optional>

namespace zel::extractor {

// 8-bit grey (ITU-R 601-2 luma for colour input).
QImage _to_grey(const QImage& img);
inline uchar _luma(int r, int g, int b) { return uchar((r * 19595 + g * 38470 + b * 7471 + 0x8000) >> 16); }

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

// The 8-bit grey image brought down to w x h pixels, each the area average
// of the pixels it covers.
QImage _reduced(const QImage& grey, int w, int h);

QImage _flatten_background(const QImage& img);
QImage _autocontrast(const QImage& img, int cutoff_percent);
// Each grey level of an 8-bit grey image mapped through `lut`.
QImage _apply_lut(const QImage& grey, const std::array<uchar, 256>& lut);
QImage _median(const QImage& img, int size);
QImage _deskew(const QImage& img);
// The angle (degrees, counter-clockwise) that _deskew turns the image by; 0 when none.
double _deskew_angle(const QImage& img);
// How sharply the rows of the grey image work, turned counter-clockwise by
// angle degrees about its centre with white corners, step between ink and
// gap: the sum of the squared changes of the dark-pixel count from row to row.
double _deskew_score(const QImage& work, double angle);
// The grey image turned counter-clockwise by angle degrees about its centre,
// same size, white corners; the image itself below a thousandth of a radian.
QImage _turned(const QImage& grey, double angle);
int _otsu(const QImage& img);

}  // namespace zel::extractor
