#pragma once
// Straightening a scanned page: the angle at which its rows of print line up
// best, and the page turned by it.
#include <QImage>

namespace zel::extractor {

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

}  // namespace zel::extractor
