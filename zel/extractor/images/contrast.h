#pragma once
// The grey levels of a scanned page: stretched over the whole range, and the
// threshold that parts ink from paper.
#include <QImage>

namespace zel::extractor {

// The levels stretched from the darkest to the lightest, after cutting
// cutoff_percent of the pixels off each end; in the page's own pixels when
// no one else holds them.
QImage _autocontrast(QImage img, int cutoff_percent);
// Otsu's threshold of the page's grey levels.
int _otsu(const QImage& img);
// The grey image in black and white, parted at its Otsu threshold.
QImage _binarised(const QImage& grey);

}  // namespace zel::extractor
