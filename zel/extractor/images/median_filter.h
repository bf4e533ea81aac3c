#pragma once
// The median filter that takes the speckle off a scanned page before OCR.
#include <QImage>

namespace zel::extractor {

// Each pixel the median of its size x size neighbourhood, the edges mirrored
// (grey only for size 1 or less).
QImage _median(const QImage& img, int size);

}  // namespace zel::extractor
